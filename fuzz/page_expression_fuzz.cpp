// libFuzzer entry for the variables and expressions of pages: the input is a
// script for one PageVariables, a command a line:
//   text NAME=VALUE      SetText          number NAME=VALUE   SetNumber (strtod)
//   index PLACEHOLDER=N  SetIndex (strtol) end                 EndList
//   replace_index TEXT   ReplaceIndex     replace TEXT        Replace
//   evaluate EXPRESSION  Evaluate         clear               Clear
// Other lines do nothing. Evaluate may refuse an expression with an
// ExpressionError that keeps it as written; anything else (another exception,
// a sanitizer report, a hang) is a fault.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "client/overlay/page_variables.h"

namespace {

using velorin::overlay::ExpressionError;
using velorin::overlay::PageVariables;

// The part of line after the command word and its space, if line starts so.
bool Argument(std::string_view line, std::string_view command, std::string& argument) {
    if (line.size() <= command.size() || !line.starts_with(command) ||
        line[command.size()] != ' ') {
        return false;
    }
    argument = line.substr(command.size() + 1);
    return true;
}

// NAME=VALUE split at the first '=' (a name without one has an empty value).
std::pair<std::string, std::string> Assignment(const std::string& argument) {
    const std::size_t at = argument.find('=');
    if (at == std::string::npos) return {argument, ""};
    return {argument.substr(0, at), argument.substr(at + 1)};
}

int Index(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

void Run(PageVariables& variables, std::string_view line) {
    std::string argument;
    if (line == "end") {
        variables.EndList();
    } else if (line == "clear") {
        variables.Clear();
    } else if (Argument(line, "text", argument)) {
        const auto [name, value] = Assignment(argument);
        variables.SetText(name, value);
    } else if (Argument(line, "number", argument)) {
        const auto [name, value] = Assignment(argument);
        variables.SetNumber(name, std::strtod(value.c_str(), nullptr));
    } else if (Argument(line, "index", argument)) {
        const auto [placeholder, value] = Assignment(argument);
        variables.SetIndex(placeholder, Index(value));
    } else if (Argument(line, "replace_index", argument)) {
        variables.ReplaceIndex(argument);
    } else if (Argument(line, "replace", argument)) {
        variables.Replace(argument);
    } else if (Argument(line, "evaluate", argument)) {
        try {
            variables.Evaluate(argument);
        } catch (const ExpressionError& error) {
            if (error.Expression() != argument) {
                fmt::print(stderr, "The error names \"{}\", not the expression \"{}\"\n",
                           error.Expression(), argument);
                std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    PageVariables variables;
    std::size_t begin = 0;
    while (begin <= script.size()) {
        std::size_t end = script.find('\n', begin);
        if (end == std::string_view::npos) end = script.size();
        Run(variables, script.substr(begin, end - begin));
        begin = end + 1;
    }
    return 0;
}
