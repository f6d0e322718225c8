#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace velorin::overlay {

// An expression of a page that the parser refused: the parser's message, the
// expression as written and the text the parser read (after replacement).
class ExpressionError : public std::runtime_error {
  public:
    ExpressionError(const std::string& parser_message, std::string expression, std::string read);
    const std::string& Expression() const { return expression_; }
    const std::string& Read() const { return read_; }

  private:
    std::string expression_;
    std::string read_;
};

// The live values of one page frame and the rules that put them into texts and
// expressions: the text and numeric variables the overlay sets, the index of
// the list being drawn, and what this frame has already replaced or evaluated.
//
// Names are plain substrings, replaced at their first occurrence: with
// "player_character.mass" at 12.3, "Mass: player_character.mass" reads
// "Mass: 12.30" (numbers always with two decimals).
class PageVariables {
  public:
    void SetText(const std::string& name, const std::string& value);
    void SetNumber(const std::string& name, double value);

    // The list being drawn: its placeholder (an empty one matches nothing)
    // stands for index until EndList.
    void SetIndex(const std::string& placeholder, int index);
    void EndList();

    // The first occurrence of the placeholder replaced by the index, inside a
    // list; s unchanged outside.
    std::string ReplaceIndex(const std::string& s) const;
    // Variable replacement of s (already index-replaced): s itself when it is
    // a text variable's name gives that variable's value; otherwise every
    // text variable, then every numeric variable, in ascending name order,
    // replaced at its first occurrence. Done once per frame for each s.
    const std::string& Replace(const std::string& s);
    // The value of an expression: index replacement, then a numeric variable
    // of that name, else the parser's value of its variable replacement
    // (evaluated once per frame for each replaced text). Throws
    // ExpressionError when the parser refuses it.
    double Evaluate(const std::string& expression);

    // Forgets the variables and what this frame replaced and evaluated.
    void Clear();

  private:
    std::map<std::string, std::string> texts_;
    std::map<std::string, double> numbers_;
    // What this frame has already replaced or evaluated. Kept apart from the
    // variables: as variables they would themselves be replaced into later
    // texts (an expression "1" evaluated once would turn every later "0.815"
    // into "0.81.005").
    std::unordered_map<std::string, std::string> replaced_;
    std::unordered_map<std::string, double> evaluated_;
    std::string placeholder_ = "<index>";
    int index_ = -1;
};

}  // namespace velorin::overlay
