/*
 * Turns the texts and expressions of a page into finished strings and numbers. Evaluate puts in
 * the list index, looks for a numeric variable of that name, and otherwise passes the text through
 * Replace to muParser. Replaced and evaluated texts are cached by their input and setting a
 * variable does not drop them, so variables must be set before the texts that use them are read.
 */
#include "client/overlay/page_variables.h"

#include <utility>

#include <fmt/format.h>
#include <muParser.h>

namespace velorin::overlay {

namespace {

// Replaces the first occurrence of name in text; an empty name is nowhere.
void ReplaceFirst(std::string& text, const std::string& name, const std::string& value) {
    if (name.empty()) return;
    const std::size_t at = text.find(name);
    if (at != std::string::npos) text.replace(at, name.size(), value);
}

}  // namespace

ExpressionError::ExpressionError(const std::string& parser_message, std::string expression,
                                 std::string read)
    : std::runtime_error(parser_message),
      expression_(std::move(expression)),
      read_(std::move(read)) {}

void PageVariables::SetText(const std::string& name, const std::string& value) {
    texts_[name] = value;
}

void PageVariables::SetNumber(const std::string& name, double value) {
    numbers_[name] = value;
}

void PageVariables::SetIndex(const std::string& placeholder, int index) {
    placeholder_ = placeholder;
    index_ = index;
}

void PageVariables::EndList() {
    index_ = -1;
}

std::string PageVariables::ReplaceIndex(const std::string& s) const {
    std::string result = s;
    // An index of -1 means no list is being drawn. With "<index>" at 2, "row.<index>.name" becomes
    // "row.2.name".
    if (index_ != -1) ReplaceFirst(result, placeholder_, std::to_string(index_));
    return result;
}

const std::string& PageVariables::Replace(const std::string& s) {
    if (const auto it = texts_.find(s); it != texts_.end()) return it->second;
    if (const auto it = replaced_.find(s); it != replaced_.end()) return it->second;
    std::string result = s;
    // Each name searches the result so far, so a value put in earlier can itself be matched by a
    // later name.
    for (const auto& [name, value] : texts_) ReplaceFirst(result, name, value);
    for (const auto& [name, value] : numbers_) {
        ReplaceFirst(result, name, fmt::format("{:.2f}", value));
    }
    // The reference stays good until Clear: an unordered_map does not move its elements when it
    // grows.
    return replaced_.emplace(s, std::move(result)).first->second;
}

double PageVariables::Evaluate(const std::string& expression) {
    const std::string indexed = ReplaceIndex(expression);
    // Found directly, a number keeps its full precision: 0.126 alone gives 0.126, but inside a
    // longer expression it is read as 0.13.
    if (const auto it = numbers_.find(indexed); it != numbers_.end()) return it->second;
    const std::string& read = Replace(indexed);
    if (const auto it = evaluated_.find(read); it != evaluated_.end()) return it->second;
    double value = 0.0;
    try {
        // A fresh parser: its own operators, functions and constants only.
        mu::Parser parser;
        parser.SetExpr(read);
        value = parser.Eval();
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg(), expression, read);
    }
    // Reached only on success, so a refused expression is parsed and thrown again at each call.
    evaluated_.emplace(read, value);
    return value;
}

void PageVariables::Clear() {
    texts_.clear();
    numbers_.clear();
    replaced_.clear();
    evaluated_.clear();
}

}  // namespace velorin::overlay
