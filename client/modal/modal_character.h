#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "client/modal/modal_window.h"
#include "client/modal/records.h"
#include "proto/world_parameter.pb.h"

namespace velorin::modal {

// The longest name, in bytes, the game server takes (its world file's
// max_name_length); the name field takes no more.
inline constexpr std::size_t kCharacterNameBytes = 32;

// Makes the character on the server: "" when it was made, otherwise what the
// dialog tells the player about why not. It may block for as long as the
// server takes to answer.
using CreateCharacterFunction =
    std::function<std::string(const std::string& name, const proto::Vector3& color)>;

// Asks for the character's name and colour: a name field and one button per
// colour of the game rules, painted in that colour. A colour clicked once a name
// has been typed makes the character on a thread of its own; meanwhile the
// dialog says it is waiting and takes no input, and the frames go on. A made
// character confirms the record and ends the dialog; a refusal is shown above
// the name field, which keeps the typed name so that the player can mend it.
//
// The creating thread owns a copy of the function and nothing of the dialog:
// destroying the dialog never waits for the server, and a late answer is
// dropped. Whatever the function uses must stay valid until it returns (the
// network client's DetachedCreate sees to that).
class ModalCharacter : public ModalWindow {
  public:
    // An empty name field; sets record.color to the first colour. colors must
    // not be empty; record must outlive the dialog.
    ModalCharacter(const std::string& name, CharacterRecord& record,
                   const std::vector<proto::ColorParameter>& colors,
                   CreateCharacterFunction create);

    // An exception thrown by the create function is rethrown here once; the
    // dialog then asks again.
    bool DrawCallback() override;

  private:
    // Takes the creation's answer once it has come; true when the character
    // was made.
    bool TakeAnswer();
    void StartCreating(const proto::Vector3& color);

    std::array<char, kCharacterNameBytes + 1> buffer_{};
    CharacterRecord* record_;
    std::vector<proto::ColorParameter> colors_;
    CreateCharacterFunction create_;
    // Why the last creation failed; empty before the first.
    std::string notice_;
    // Valid while a creation is under way.
    std::future<std::string> creating_;
};

}  // namespace velorin::modal
