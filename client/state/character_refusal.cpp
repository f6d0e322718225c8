/*
 * Turns a failed gRPC status into one sentence for the player. The status code picks the kind of
 * refusal, and for some codes fixed fragments of the server's message pick the exact reason, so a
 * change of wording on the server silently falls back to a general sentence. The result is never
 * empty, which the character state relies on: its dialog callback returns an empty string for
 * success.
 */
#include "client/state/character_refusal.h"

#include <string_view>

namespace velorin::state {

namespace {

bool Says(const grpc::Status& status, std::string_view words) {
    return status.error_message().find(words) != std::string::npos;
}

}  // namespace

std::string CharacterRefusalText(const grpc::Status& status) {
    switch (status.error_code()) {
        case grpc::StatusCode::ALREADY_EXISTS:
            return "That name is already taken. Try another.";
        case grpc::StatusCode::INVALID_ARGUMENT:
            // The first match wins, so order matters: a message holding both "at most" and
            // "colour" is answered as a name that is too long.
            if (Says(status, "at most")) return "That name is too long. Try a shorter one.";
            if (Says(status, "start or end with a space")) {
                return "A name may not start or end with a space.";
            }
            if (Says(status, "character names may") || Says(status, "UTF-8")) {
                return "That name has characters the server does not allow. Try another.";
            }
            if (Says(status, "needs a name")) return "A character needs a name.";
            if (Says(status, "colour")) return "The server refused that colour. Try another.";
            return "The server refused that name. Try another.";
        case grpc::StatusCode::RESOURCE_EXHAUSTED:
            if (Says(status, "world is full")) return "The world is full. Try again later.";
            if (Says(status, "this connection")) {
                return "This connection already has all the characters it may have.";
            }
            if (Says(status, "this address")) {
                return "Your address already has all the characters it may have.";
            }
            return "The server has no room for another character. Try again later.";
        case grpc::StatusCode::UNAVAILABLE:
            if (Says(status, "server is stopping")) return "The server is stopping.";
            return "The server did not answer. Try again.";
        case grpc::StatusCode::DEADLINE_EXCEEDED:
        case grpc::StatusCode::CANCELLED:
            return "The server did not answer. Try again.";
        // An OK status would land here too, so the caller checks ok() first.
        default:
            return "The server refused the character. Try again.";
    }
}

}  // namespace velorin::state
