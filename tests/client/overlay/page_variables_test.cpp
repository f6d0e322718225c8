/*
 * Checks how named texts and numbers are put into page texts and expressions. A test sets
 * variables, then asks Replace for a text or Evaluate for a number; Evaluate substitutes names and
 * the list index before the parser reads the expression. Answers are remembered until Clear, so
 * the order of setting, asking and clearing decides what a test sees. ParserMessage and
 * PlayVariables supply expected error messages and a common set of variables.
 */
#include "client/overlay/page_variables.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <muParser.h>

#include "tests/support/case_name.h"

namespace velorin::overlay {
namespace {

// The parser's own message for text.
std::string ParserMessage(const std::string& text) {
    // A fresh muParser supplies the expected message, so the tests do not depend on its wording.
    // It parses only when evaluated, hence the Eval call.
    try {
        mu::Parser parser;
        parser.SetExpr(text);
        parser.Eval();
    } catch (const mu::Parser::exception_type& error) {
        return error.GetMsg();
    }
    return "(parsed)";
}

// The head-up display's variables for one frame.
PageVariables PlayVariables() {
    // No name here is part of another, so the order of replacement cannot change the results.
    PageVariables variables;
    variables.SetText("character_name", "Ada");
    variables.SetText("character[0].name", "Ada");
    variables.SetText("character[1].name", "Bo");
    variables.SetNumber("player_character.mass", 12.3);
    variables.SetNumber("character[0].mass", 12.3);
    variables.SetNumber("character[1].mass", 3.0);
    variables.SetNumber("character_count", 2.0);
    variables.SetNumber("timer_s", 2.345);
    return variables;
}

struct ReplaceCase {
    std::string name;
    std::string text;
    std::string expected;
};

class ReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTest, GivesTheExpectedText) {
    // Made anew per case, so a remembered text cannot carry over to the next.
    PageVariables variables = PlayVariables();
    EXPECT_EQ(variables.Replace(GetParam().text), GetParam().expected);
}

// A variable is replaced at most once per text, but different variables all get their turn: in
// TextsThenNumbers the name becomes Ada, the mass 12.30 and the count 2.00.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceTest,
    testing::Values(
        ReplaceCase{"NumberWithTwoDecimals", "Mass: player_character.mass", "Mass: 12.30"},
        ReplaceCase{"WholeNumberWithTwoDecimals", "character[1].mass kg", "3.00 kg"},
        ReplaceCase{"RoundedToTwoDecimals", "for timer_s s", "for 2.35 s"},
        ReplaceCase{"OnlyTheFirstOccurrence", "character_name and character_name",
                    "Ada and character_name"},
        ReplaceCase{"ExactlyATextVariable", "character[1].name", "Bo"},
        ReplaceCase{"TextsThenNumbers", "character_name: character[0].mass of character_count",
                    "Ada: 12.30 of 2.00"},
        ReplaceCase{"NoVariable", "Nearby", "Nearby"}),
    test::CaseName());

TEST(PageVariablesTest, NamesAreReplacedInAscendingOrderAsPlainSubstrings) {
    PageVariables variables;
    // Set before "a" on purpose: replacement goes by name, not by the order of setting.
    variables.SetText("ab", "X");
    variables.SetText("a", "Y");
    // "a" comes first and takes the first "ab" apart; "ab" then finds the second.
    EXPECT_EQ(variables.Replace("ab ab"), "Yb X");
    // Exactly a variable's name: its value, nothing else replaced.
    EXPECT_EQ(variables.Replace("ab"), "X");
}

TEST(PageVariablesTest, AnEmptyNameIsNowhere) {
    PageVariables variables;
    // A plain search finds an empty string at position 0 of any text, so without a special case
    // the value would be put in front of "text".
    variables.SetText("", "empty");
    variables.SetNumber("", 1.0);
    EXPECT_EQ(variables.Replace("text"), "text");
}

TEST(PageVariablesTest, AStringIsReplacedOncePerFrame) {
    PageVariables variables;
    variables.SetText("music_name", "Quiet Orbit");
    EXPECT_EQ(variables.Replace("Music: music_name"), "Music: Quiet Orbit");
    variables.SetText("music_name", "Gravity Run");
    EXPECT_EQ(variables.Replace("Music: music_name"), "Music: Quiet Orbit");
    // Drops the remembered text together with the variables, so music_name must be set again
    // before the next Replace.
    variables.Clear();
    variables.SetText("music_name", "Gravity Run");
    EXPECT_EQ(variables.Replace("Music: music_name"), "Music: Gravity Run");
}

TEST(PageVariablesTest, ClearForgetsTheVariables) {
    PageVariables variables = PlayVariables();
    variables.Clear();
    EXPECT_EQ(variables.Replace("character_name"), "character_name");
    EXPECT_EQ(variables.Replace("Mass: player_character.mass"), "Mass: player_character.mass");
    // With the variable gone, the bare name reaches the parser, which does not know it.
    EXPECT_THROW(variables.Evaluate("timer_s"), ExpressionError);
}

// The shortcut keeps full precision: "timer_s" alone gives 2.345, while "timer_s * 2" is read as
// "2.35 * 2" and gives 4.7, not 4.69.
TEST(PageVariablesTest, AnExpressionThatIsAVariableIsNotParsed) {
    PageVariables variables = PlayVariables();
    variables.SetNumber("player_character.color[0]", 0.25);
    // Not rounded to two decimals: the value itself.
    EXPECT_EQ(variables.Evaluate("timer_s"), 2.345);
    // The parser cannot read this name.
    EXPECT_EQ(variables.Evaluate("player_character.color[0]"), 0.25);
    // Inside a longer expression the variable is replaced as text first.
    EXPECT_DOUBLE_EQ(variables.Evaluate("timer_s * 2"), 4.7);
}

TEST(PageVariablesTest, EvaluatesWithTheParsersFunctions) {
    PageVariables variables = PlayVariables();
    EXPECT_DOUBLE_EQ(variables.Evaluate("0.55 + 0.45 * sin(0)"), 0.55);
    EXPECT_DOUBLE_EQ(variables.Evaluate("character_count * 0.5"), 1.0);
    // A comparison yields a number, 1 when true, so a condition can be evaluated like any other
    // expression.
    EXPECT_DOUBLE_EQ(variables.Evaluate("character[1].mass > 0"), 1.0);
    EXPECT_DOUBLE_EQ(variables.Evaluate("max(character[1].mass, 4) + _pi - _pi"), 4.0);
}

TEST(PageVariablesTest, AnExpressionIsEvaluatedOncePerFrame) {
    PageVariables variables;
    variables.SetNumber("x", 1.0);
    EXPECT_DOUBLE_EQ(variables.Evaluate("x + 1"), 2.0);
    // The replaced text "x + 1" was already read this frame.
    variables.SetNumber("x", 5.0);
    EXPECT_DOUBLE_EQ(variables.Evaluate("x + 1"), 2.0);
    variables.Clear();
    variables.SetNumber("x", 5.0);
    EXPECT_DOUBLE_EQ(variables.Evaluate("x + 1"), 6.0);
}

// What was evaluated is not a variable of later texts: "1" evaluated first
// must not turn the 1 in "0.815" into "1.00".
TEST(PageVariablesTest, EvaluatedTextsAreNotReplacedIntoLaterOnes) {
    PageVariables variables;
    EXPECT_EQ(variables.Evaluate("1"), 1.0);
    EXPECT_EQ(variables.Evaluate("0.8"), 0.8);
    // Contains both texts evaluated before it, "0.8" and "1".
    EXPECT_EQ(variables.Evaluate("0.815"), 0.815);
    EXPECT_EQ(variables.Evaluate("0.06 + 0.03 * 1"), 0.06 + 0.03 * 1);
    EXPECT_EQ(variables.Replace("Mass: 1"), "Mass: 1");
    EXPECT_EQ(variables.Replace("Mass: 1 and 0.8"), "Mass: 1 and 0.8");
}

TEST(PageVariablesTest, TheIndexReplacesTheFirstPlaceholderInsideAList) {
    PageVariables variables = PlayVariables();
    EXPECT_EQ(variables.ReplaceIndex("character[<index>].name"), "character[<index>].name");
    variables.SetIndex("<index>", 3);
    EXPECT_EQ(variables.ReplaceIndex("<index> and <index>"), "3 and <index>");
    EXPECT_DOUBLE_EQ(variables.Evaluate("0.1 + 0.05 * <index>"), 0.25);
    variables.SetIndex("<index>", 1);
    // The index has to go in before names are looked up: "character[<index>].name" becomes
    // "character[1].name", and only that is a variable. Evaluate, below, does both steps itself.
    EXPECT_EQ(variables.Replace(variables.ReplaceIndex("character[<index>].name")), "Bo");
    EXPECT_DOUBLE_EQ(variables.Evaluate("character[<index>].mass"), 3.0);
    variables.SetIndex("#", 2);
    // One placeholder is in effect at a time: setting "#" leaves "<index>" as plain text.
    EXPECT_EQ(variables.ReplaceIndex("entry # of <index>"), "entry 2 of <index>");
    // No placeholder at all matches nothing.
    variables.SetIndex("", 2);
    EXPECT_EQ(variables.ReplaceIndex("entry"), "entry");
    variables.EndList();
    EXPECT_EQ(variables.ReplaceIndex("#"), "#");
}

TEST(PageVariablesTest, OutsideAListThePlaceholderFailsToParse) {
    PageVariables variables;
    const std::string expression = "0.1 + 0.05 * <index>";
    try {
        variables.Evaluate(expression);
        FAIL() << "parsed";
    } catch (const ExpressionError& error) {
        EXPECT_EQ(std::string(error.what()), ParserMessage(expression));
        EXPECT_EQ(error.Expression(), expression);
        EXPECT_EQ(error.Read(), expression);
    }
}

TEST(PageVariablesTest, AnErrorTellsWhatTheParserRead) {
    PageVariables variables;
    variables.SetNumber("timer_s", 1.5);
    variables.SetIndex("<index>", 4);
    try {
        // The closing parenthesis is left out so that parsing fails after both replacements.
        // Expression then still holds the text as written, while Read holds 1.50 for the timer and
        // 4 for the index.
        variables.Evaluate("sin(timer_s * <index>");
        FAIL() << "parsed";
    } catch (const ExpressionError& error) {
        EXPECT_EQ(std::string(error.what()), ParserMessage("sin(1.50 * 4"));
        EXPECT_EQ(error.Expression(), "sin(timer_s * <index>");
        EXPECT_EQ(error.Read(), "sin(1.50 * 4");
    }
}

}  // namespace
}  // namespace velorin::overlay
