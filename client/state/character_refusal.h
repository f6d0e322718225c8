#pragma once

#include <string>

#include <grpcpp/support/status.h>

namespace velorin::state {

// What the character dialog tells the player when the server did not make the
// character: why the name or the request was refused (told apart by the
// server's code and message), or that the server did not answer.
std::string CharacterRefusalText(const grpc::Status& status);

}  // namespace velorin::state
