#pragma once

#include <exception>
#include <string>

namespace velorin::test {

// The message of the Exception that call throws, or "(no error)" when it
// returns; any other exception escapes and fails the test.
template <typename Exception = std::exception, typename Call>
std::string ErrorOf(Call&& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace velorin::test
