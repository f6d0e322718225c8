/*
 * Checks the sentence the player reads when the server turns a character down.
 * CharacterRefusalText gets a gRPC status, and the table below pairs a status code and server
 * message with the exact text expected back. One parameterised test builds the status from each
 * row and compares. The rows show that the code alone does not settle the answer: under several
 * codes the message picks a more precise sentence, and a message that is not recognised falls back
 * to a general one.
 */
#include "client/state/character_refusal.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace velorin::state {
namespace {

// One row of the table: code and message go in, text must come out. PrintTo lets googletest name
// the row in a failure instead of printing the bytes of the struct.
struct RefusalCase {
    std::string name;
    grpc::StatusCode code;
    // As the game server words it.
    std::string message;
    // The whole sentence, compared character by character, so a change of wording in the client
    // needs the same change here.
    std::string text;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class CharacterRefusalTest : public testing::TestWithParam<RefusalCase> {};

// INVALID_ARGUMENT alone leads to six sentences, chosen by the message: "character names must be
// UTF-8 text" gives the one about characters not allowed, while the unknown "no" gives the general
// refusal of the name. RESOURCE_EXHAUSTED works alike, with an empty message as its fallback row.
// UNAVAILABLE splits into a stopping server and one that did not answer, and the latter text is
// shared with DEADLINE_EXCEEDED and CANCELLED. INTERNAL stands for the codes without a sentence of
// their own. Rewording a server message can therefore move a refusal to its fallback.
INSTANTIATE_TEST_SUITE_P(
    Answers, CharacterRefusalTest,
    testing::Values(RefusalCase{"TooLong", grpc::StatusCode::INVALID_ARGUMENT,
                                "character names are at most 32 bytes",
                                "That name is too long. Try a shorter one."},
                    RefusalCase{"AlreadyPlaying", grpc::StatusCode::ALREADY_EXISTS,
                                "ann is already playing",
                                "That name is already taken. Try another."},
                    RefusalCase{"AWorldElementsName", grpc::StatusCode::ALREADY_EXISTS,
                                "earth is the name of a world element",
                                "That name is already taken. Try another."},
                    RefusalCase{"ControlCharacters", grpc::StatusCode::INVALID_ARGUMENT,
                                "character names may not contain control characters",
                                "That name has characters the server does not allow. Try another."},
                    RefusalCase{"InvisibleCharacters", grpc::StatusCode::INVALID_ARGUMENT,
                                "character names may not contain invisible or "
                                "direction-changing characters",
                                "That name has characters the server does not allow. Try another."},
                    RefusalCase{"Symbols", grpc::StatusCode::INVALID_ARGUMENT,
                                "character names may contain only letters, marks, digits, "
                                "punctuation and spaces",
                                "That name has characters the server does not allow. Try another."},
                    RefusalCase{"NotUtf8", grpc::StatusCode::INVALID_ARGUMENT,
                                "character names must be UTF-8 text",
                                "That name has characters the server does not allow. Try another."},
                    RefusalCase{"SpaceAtAnEnd", grpc::StatusCode::INVALID_ARGUMENT,
                                "character names may not start or end with a space",
                                "A name may not start or end with a space."},
                    RefusalCase{"NoName", grpc::StatusCode::INVALID_ARGUMENT,
                                "a character needs a name", "A character needs a name."},
                    RefusalCase{"BadColour", grpc::StatusCode::INVALID_ARGUMENT,
                                "colour components must be between 0 and 1",
                                "The server refused that colour. Try another."},
                    RefusalCase{"OtherInvalidName", grpc::StatusCode::INVALID_ARGUMENT, "no",
                                "The server refused that name. Try another."},
                    RefusalCase{"WorldFull", grpc::StatusCode::RESOURCE_EXHAUSTED,
                                "the world is full (200 characters)",
                                "The world is full. Try again later."},
                    RefusalCase{"ConnectionHasItsCharacters", grpc::StatusCode::RESOURCE_EXHAUSTED,
                                "this connection has 4 characters already",
                                "This connection already has all the characters it may have."},
                    RefusalCase{"AddressHasItsCharacters", grpc::StatusCode::RESOURCE_EXHAUSTED,
                                "this address has 8 characters already",
                                "Your address already has all the characters it may have."},
                    RefusalCase{"OtherExhaustion", grpc::StatusCode::RESOURCE_EXHAUSTED, "",
                                "The server has no room for another character. Try again later."},
                    RefusalCase{"ServerStopping", grpc::StatusCode::UNAVAILABLE,
                                "the server is stopping", "The server is stopping."},
                    RefusalCase{"ConnectionLost", grpc::StatusCode::UNAVAILABLE,
                                "the play stream ended", "The server did not answer. Try again."},
                    RefusalCase{"NoAnswerInTime", grpc::StatusCode::DEADLINE_EXCEEDED,
                                "Deadline Exceeded", "The server did not answer. Try again."},
                    RefusalCase{"Cancelled", grpc::StatusCode::CANCELLED, "",
                                "The server did not answer. Try again."},
                    RefusalCase{"AnythingElse", grpc::StatusCode::INTERNAL, "oops",
                                "The server refused the character. Try again."}),
    velorin::test::CaseName());

// Runs once for each row. The status is made locally from the row, so no server or connection
// takes part.
TEST_P(CharacterRefusalTest, SaysWhy) {
    // The code and the message are all that the function gets to decide by.
    EXPECT_EQ(CharacterRefusalText(grpc::Status(GetParam().code, GetParam().message)),
              GetParam().text);
}

}  // namespace
}  // namespace velorin::state
