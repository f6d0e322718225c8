#pragma once

#include <string>
#include <vector>

#include "client/modal/modal_window.h"
#include "client/modal/records.h"
#include "proto/velorin_service.pb.h"

namespace velorin::modal {

// The statistics window: one table row per character of the world with its
// name, colour, mass, status, position and speed. A sub-window, not a modal
// dialog; the play state feeds it every frame.
class ModalStats : public ModalWindow {
  public:
    // record must outlive the window.
    ModalStats(const std::string& name, StatisticsRecord& record);

    // The characters the next frames show, in this order.
    void SetCharacters(std::vector<proto::Character> characters);

    // The table's columns are as wide as their widest cell, numbers are
    // right-aligned, and each colour mark is drawn on the background (the
    // window's, or a light one) it stands out best from. A "Close" button
    // follows only when the record asks for one.
    bool DrawCallback() override;

  private:
    StatisticsRecord* record_;
    std::vector<proto::Character> characters_;
};

}  // namespace velorin::modal
