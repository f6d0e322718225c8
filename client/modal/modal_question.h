#pragma once

#include <cstdint>
#include <string>

#include "client/modal/modal_window.h"

namespace velorin::modal {

// A line of text over two buttons side by side: the first answers
// MODAL_RESULT_CONFIRM, the second MODAL_RESULT_CANCEL.
class ModalQuestion : public ModalWindow {
  public:
    bool DrawCallback() override;

  protected:
    // result must outlive the dialog.
    ModalQuestion(const std::string& name, std::int32_t& result, std::string text,
                  std::string confirm_label, std::string cancel_label);

  private:
    std::int32_t* result_;
    std::string text_;
    std::string confirm_label_;
    std::string cancel_label_;
};

}  // namespace velorin::modal
