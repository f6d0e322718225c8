#pragma once

#include <string>

#include <muParser.h>

namespace velorin::test {

// The expression parser's own message for text, or "(parsed)" when it reads it.
inline std::string ParserMessage(const std::string& text) {
    try {
        mu::Parser parser;
        parser.SetExpr(text);
        parser.Eval();
    } catch (const mu::Parser::exception_type& error) {
        return error.GetMsg();
    }
    return "(parsed)";
}

}  // namespace velorin::test
