#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velorin::server {

// Walks a program's arguments: each Next() gives an option, Value() the argument
// after it. Errors are std::invalid_argument with a message for the user.
class CommandLine {
  public:
    explicit CommandLine(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
    // A program's own: the arguments after its name.
    CommandLine(int argc, char** argv) : arguments_(argv + 1, argv + argc) {}

    // False when every argument has been read.
    bool Next() {
        if (next_ >= arguments_.size()) {
            return false;
        }
        option_ = arguments_[next_++];
        return true;
    }
    const std::string& Option() const { return option_; }
    // The value of the current option.
    const std::string& Value() {
        if (next_ >= arguments_.size()) {
            throw std::invalid_argument(option_ + " needs a value");
        }
        return arguments_[next_++];
    }
    [[noreturn]] void Unknown() const { throw std::invalid_argument("unknown option " + option_); }

  private:
    const std::vector<std::string> arguments_;
    std::size_t next_ = 0;
    std::string option_;
};

// The finite number that is the whole of text, or nothing ("5s", "", "nan").
inline std::optional<double> ParseNumber(const std::string& text) {
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
    if (used != text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace velorin::server
