#include "client/overlay/page_variables.h"

#include <utility>

#include <fmt/format.h>
#include <muParser.h>

namespace velorin::overlay {

namespace {

// How many parsed texts are remembered; a page shows far fewer, but the values
// of changing variables make new texts every frame.
constexpr std::size_t kRememberedValues = 4096;

// Where name first occurs in text; an empty name is nowhere.
std::size_t Find(const std::string& text, const std::string& name) {
    return name.empty() ? std::string::npos : text.find(name);
}

}  // namespace

ExpressionError::ExpressionError(const std::string& parser_message, std::string expression,
                                 std::string read)
    : std::runtime_error(parser_message),
      expression_(std::move(expression)),
      read_(std::move(read)) {}

PageVariables::PageVariables() : parser_(std::make_unique<mu::Parser>()) {}
PageVariables::~PageVariables() = default;
PageVariables::PageVariables(PageVariables&&) noexcept = default;
PageVariables& PageVariables::operator=(PageVariables&&) noexcept = default;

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
    if (index_ == -1) return result;
    if (const std::size_t at = Find(result, placeholder_); at != std::string::npos) {
        result.replace(at, placeholder_.size(), std::to_string(index_));
    }
    return result;
}

const std::string& PageVariables::Replace(const std::string& s) {
    if (const auto it = texts_.find(s); it != texts_.end()) return it->second;
    if (const auto it = replaced_.find(s); it != replaced_.end()) return it->second;
    std::string result = s;
    for (const auto& [name, value] : texts_) {
        if (const std::size_t at = Find(result, name); at != std::string::npos) {
            result.replace(at, name.size(), value);
        }
    }
    for (const auto& [name, value] : numbers_) {
        if (const std::size_t at = Find(result, name); at != std::string::npos) {
            result.replace(at, name.size(), fmt::format("{:.2f}", value));
        }
    }
    return replaced_.emplace(s, std::move(result)).first->second;
}

double PageVariables::Evaluate(const std::string& expression) {
    const std::string indexed = ReplaceIndex(expression);
    if (const auto it = numbers_.find(indexed); it != numbers_.end()) return it->second;
    const std::string& read = Replace(indexed);
    if (const auto it = values_.find(read); it != values_.end()) return it->second;
    double value = 0.0;
    try {
        parser_->SetExpr(read);
        value = parser_->Eval();
    } catch (const mu::Parser::exception_type& error) {
        throw ExpressionError(error.GetMsg(), expression, read);
    }
    if (values_.size() >= kRememberedValues) values_.clear();
    values_.emplace(read, value);
    return value;
}

void PageVariables::Clear() {
    texts_.clear();
    numbers_.clear();
    replaced_.clear();
}

}  // namespace velorin::overlay
