/*
 * Loads the client parameter JSON file and checks that a client could run on it: first the server
 * name, the TLS flag and the fonts, then the pages of the three overlays. A PageChecker is given
 * the names one overlay may use, walks its page element by element and gathers the names it meets
 * in used, which the test then searches for those a player has to see. Each overlay gets a checker
 * of its own, so a name known to one page is still unknown on another. Single findings are
 * expectations, so one run can report several faults of the file.
 */
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/file.h"
#include "proto/client_parameter.pb.h"

namespace velorin {
namespace {

proto::ClientParameter LoadShippedParameter() {
    return vessa::file::LoadProtoFromJsonFile<proto::ClientParameter>(
        vessa::file::FindFile("asset/json/client_parameter.json"));
}

TEST(ClientParameterFileTest, NamesALocalTlsServerAndAFontForEveryTextSize) {
    const auto parameter = LoadShippedParameter();
    // regex_match has to cover the whole string, so the name is exactly localhost, a colon and two
    // to five digits without a leading zero: localhost:443 passes, localhost:0443 or a trailing
    // slash does not.
    EXPECT_TRUE(
        std::regex_match(parameter.server_name(), std::regex(R"(localhost:[1-9][0-9]{1,4})")))
        << parameter.server_name();
    EXPECT_TRUE(parameter.is_ssl_enable());
    EXPECT_TRUE(std::regex_match(parameter.font_file(), std::regex(R"(asset/font/.+\.(ttf|otf))")))
        << parameter.font_file();
    // The set serves two checks: insert reports false in second for a size listed twice, and the
    // comparison after the loop finds sizes that are missing or not expected.
    std::set<int> sizes;
    for (const auto& font : parameter.font_sizes()) {
        EXPECT_GT(font.size(), 0.0);
        EXPECT_TRUE(sizes.insert(font.text_size_enum()).second)
            << "twice: " << proto::TextSizeEnum_Name(font.text_size_enum());
    }
    EXPECT_EQ(sizes, (std::set<int>{proto::TEXT_SIZE_SMALL, proto::TEXT_SIZE_MEDIUM,
                                    proto::TEXT_SIZE_LARGE, proto::TEXT_SIZE_TITLE,
                                    proto::TEXT_SIZE_LARGER}));
}

// Collects what drawing a page would need: every element has the position, size
// and colour its kind requires (a missing one fails at draw time), and every
// expression and text refers only to the variables its overlay sets.
class PageChecker {
  public:
    // Names must be spelled as they read after Indexed has put 0 for the placeholder, for example
    // character[0].name.
    explicit PageChecker(std::set<std::string> variables) : variables_(std::move(variables)) {}

    // A failed ASSERT leaves only this function, not the calling test. For an empty page used then
    // stays empty, so the checks for shown names fail as well.
    void Check(const proto::PageDescription& page) {
        ASSERT_FALSE(page.page_elements().empty()) << page.name();
        for (const auto& element : page.page_elements()) Check(element, false);
    }

    // Grows over all calls of Check. Expression adds exact words, Words adds variables found
    // anywhere in a text.
    std::set<std::string> used;

  private:
    // in_list is true only for elements reached through a list; it decides whether the placeholder
    // may appear in their strings.
    void Check(const proto::PageElement& element, bool in_list) {
        switch (element.PageElementOneof_case()) {
            case proto::PageElement::kText: {
                const auto& text = element.text();
                EXPECT_NE(text.ColorOneof_case(), proto::PageElementText::COLORONEOF_NOT_SET);
                EXPECT_NE(text.PositionOneof_case(), proto::PageElementText::POSITIONONEOF_NOT_SET);
                // If the colour or position is given in another form, these getters return an
                // empty default message, which Expressions skips.
                Expressions(text.color_string(), in_list);
                Expressions(text.position_string(), in_list);
                // A text marked no_replace is not searched, so a variable name standing in it does
                // not count as shown.
                if (!text.no_replace()) Words(text.text(), in_list);
                for (const auto& decoration : text.decorations()) {
                    EXPECT_NE(decoration.decoration_enum(), proto::DECORATION_NONE);
                    EXPECT_NE(decoration.OffsetOneof_case(),
                              proto::PageElementDecoration::OFFSETONEOF_NOT_SET);
                    EXPECT_NE(decoration.ColorOneof_case(),
                              proto::PageElementDecoration::COLORONEOF_NOT_SET);
                }
                break;
            }
            case proto::PageElement::kRectFilled: {
                const auto& rect = element.rect_filled();
                EXPECT_NE(rect.ColorOneof_case(), proto::PageElementRectFilled::COLORONEOF_NOT_SET);
                EXPECT_NE(rect.PositionOneof_case(),
                          proto::PageElementRectFilled::POSITIONONEOF_NOT_SET);
                EXPECT_NE(rect.SizeOneof_case(), proto::PageElementRectFilled::SIZEONEOF_NOT_SET);
                Expressions(rect.color_string(), in_list);
                Expressions(rect.position_string(), in_list);
                break;
            }
            case proto::PageElement::kLine: {
                const auto& line = element.line();
                EXPECT_NE(line.ColorOneof_case(), proto::PageElementLine::COLORONEOF_NOT_SET);
                EXPECT_NE(line.StartOneof_case(), proto::PageElementLine::STARTONEOF_NOT_SET);
                EXPECT_NE(line.EndOneof_case(), proto::PageElementLine::ENDONEOF_NOT_SET);
                break;
            }
            case proto::PageElement::kList:
                // The recursion therefore goes one level deep at most, which is why one
                // placeholder name is enough.
                ASSERT_FALSE(in_list) << "a list inside a list cannot be drawn";
                // The count is checked as an expression outside the list, since it cannot depend
                // on the index of an element.
                Expression(element.list().element_count(), false);
                // Indexed looks for this exact text, so another placeholder name would stay
                // unreplaced in the inner elements.
                EXPECT_EQ(element.list().element_index(), "<index>");
                for (const auto& inner : element.list().page_elements()) Check(inner, true);
                break;
            default:
                ADD_FAILURE() << "element without a drawable kind";
        }
    }

    void Expressions(const proto::ColorString& color, bool in_list) {
        // A message with nothing set has size zero. Once one component is set all four are
        // checked, so a colour that gives red, green and blue but no alpha fails on the empty
        // string.
        if (color.ByteSizeLong() == 0) return;
        for (const auto* e : {&color.red(), &color.green(), &color.blue(), &color.alpha()}) {
            Expression(*e, in_list);
        }
    }
    void Expressions(const proto::Vector2String& v, bool in_list) {
        if (v.ByteSizeLong() == 0) return;
        Expression(v.x(), in_list);
        Expression(v.y(), in_list);
    }

    // Every name in an expression is a variable or one of the parser's functions.
    void Expression(const std::string& expression, bool in_list) {
        EXPECT_FALSE(expression.empty());
        const std::string text = Indexed(expression, in_list);
        // Takes a whole indexed path as one word: in character[0].color[2] the parts are
        // character, [0], .color and [2]. Numbers and operators are passed over, so 2 *
        // sin(timer_s) gives sin and timer_s.
        static const std::regex name(
            R"([A-Za-z_][A-Za-z0-9_.]*(\[[0-9]+\])?(\.[A-Za-z_]+)?(\[[0-9]+\])?)");
        static const std::set<std::string> functions{"sin", "cos", "abs", "min", "max", "sqrt"};
        for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
            const std::string word = it->str();
            // Functions are left out before the lookup, so they are neither reported as unknown
            // nor added to used.
            if (functions.count(word)) continue;
            EXPECT_TRUE(variables_.count(word))
                << "unknown variable " << word << " in " << expression;
            used.insert(word);
        }
    }

    // Texts may contain any words; count which variables they show.
    void Words(const std::string& text, bool in_list) {
        // A plain substring search, after the placeholder is filled in: leader[<index>].rank
        // counts as leader[0].rank. Unknown names cannot be told from ordinary words here and are
        // not reported.
        const std::string replaced = Indexed(text, in_list);
        for (const auto& variable : variables_) {
            if (replaced.find(variable) != std::string::npos) used.insert(variable);
        }
    }

    static std::string Indexed(const std::string& text, bool in_list) {
        const auto at = text.find("<index>");
        EXPECT_TRUE(in_list || at == std::string::npos) << "placeholder outside a list: " << text;
        if (at == std::string::npos) return text;
        // The search starts one character past the first hit, so it finds only a second
        // placeholder.
        EXPECT_EQ(text.find("<index>", at + 1), std::string::npos)
            << "only the first placeholder is replaced: " << text;
        // Works on a copy because the caller's string is const; 7 is the length of <index>. For
        // example, character[<index>].mass becomes character[0].mass.
        return std::string(text).replace(at, 7, "0");
    }

    std::set<std::string> variables_;
};

TEST(ClientParameterFileTest, PagesDrawWithTheVariablesOfTheirOverlays) {
    const auto parameter = LoadShippedParameter();

    PageChecker title({"timer_s"});
    title.Check(parameter.overlay_title());
    EXPECT_TRUE(title.used.count("timer_s"));

    PageChecker state({"timer_s", "music_name", "authors_name", "state_text"});
    state.Check(parameter.overlay_state());
    EXPECT_TRUE(state.used.count("music_name"));
    EXPECT_TRUE(state.used.count("authors_name"));
    EXPECT_TRUE(state.used.count("state_text"));
    // The states' own texts are internal names: the page says what each means
    // to a player instead.
    for (const char* internal : {"state title", "state server", "state play", "state death",
                                 "state victory", "state disconnected"}) {
        // These keys must be in the map, or the page would have no wording for that state.
        EXPECT_TRUE(parameter.overlay_state().display_texts().contains(internal)) << internal;
    }

    PageChecker play({"character_name",
                      "player_character.name",
                      "player_character.mass",
                      "player_character.color[0]",
                      "player_character.color[1]",
                      "player_character.color[2]",
                      "character[0].name",
                      "character[0].mass",
                      "character[0].color[0]",
                      "character[0].color[1]",
                      "character[0].color[2]",
                      "character_count",
                      "leader[0].name",
                      "leader[0].rank",
                      "leader[0].mass",
                      "leader[0].own",
                      "leader[0].color[0]",
                      "leader[0].color[1]",
                      "leader[0].color[2]",
                      "leader_count",
                      "player_rank",
                      "render_percent",
                      "frames_per_second"});
    play.Check(parameter.overlay_play());
    // Only these must appear. The remaining names above, such as leader[0].own or
    // player_character.name, are allowed on the page but not required.
    for (const char* shown :
         {"character_name", "player_character.mass", "player_character.color[0]", "character_count",
          "character[0].name", "character[0].mass", "leader_count", "leader[0].name",
          "leader[0].rank", "leader[0].mass", "player_rank", "render_percent",
          "frames_per_second"}) {
        EXPECT_TRUE(play.used.count(shown)) << shown;
    }
}

}  // namespace
}  // namespace velorin
