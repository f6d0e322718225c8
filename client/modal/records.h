#pragma once

#include <cstdint>
#include <string>

#include "proto/vector_math.pb.h"

namespace velorin::modal {

// A dialog's answer, written into a record owned by the state that opened it.
// The records hold it as a plain int32.
enum ModalResult : std::int32_t {
    // Not decided yet: states start their records so.
    MODAL_RESULT_NONE = 0,
    // The first (affirmative) button, or the ping answered.
    MODAL_RESULT_CONFIRM = 1,
    // The second button, or the ping failed or was cancelled.
    MODAL_RESULT_CANCEL = 2,
};

// The server dialog's record: the address to connect to and whether to use TLS.
struct ServerRecord {
    std::string server;
    bool ssl_enable = true;
    std::int32_t result = MODAL_RESULT_NONE;
};

// The ping dialog's record, and what its ping task returns.
struct ModalPingParams {
    std::int32_t value = 45233;
    std::int32_t result = MODAL_RESULT_NONE;
};

// The character dialog's record: the chosen name and colour.
struct CharacterRecord {
    std::string name;
    proto::Vector3 color;
    std::int32_t result = MODAL_RESULT_NONE;
};

// The statistics window's record.
struct StatisticsRecord {
    std::int32_t result = MODAL_RESULT_NONE;
    // Whether the window offers a "Close" button.
    bool show_close = false;
};

}  // namespace velorin::modal
