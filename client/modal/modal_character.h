#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "client/modal/modal_window.h"
#include "client/modal/records.h"
#include "proto/world_parameter.pb.h"

namespace velorin::modal {

// Asks for the character's name and colour: a name field and one button per
// colour of the game rules, painted in that colour. A colour is chosen only
// once a name has been typed.
class ModalCharacter : public ModalWindow {
  public:
    // Sets record.color to the first colour; colors must not be empty.
    // record must outlive the dialog.
    ModalCharacter(const std::string& name, CharacterRecord& record,
                   const std::vector<proto::ColorParameter>& colors);

    // A line above the name field saying why the dialog is asking again
    // (a refused name, a server that did not answer); none when empty.
    void SetNotice(std::string notice) { notice_ = std::move(notice); }

    bool DrawCallback() override;

  private:
    std::array<char, 64> buffer_{};
    CharacterRecord* record_;
    std::vector<proto::ColorParameter> colors_;
    std::string notice_;
};

}  // namespace velorin::modal
