#include "server/logs/client_text.h"

#include <ostream>

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace velorin::server {
namespace {

struct EscapeCase {
    const char* name;
    friend void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::string logged;
};

class ClientTextTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(ClientTextTest, IsLoggedAsTheOperatorShouldReadIt) {
    EXPECT_EQ(EscapeClientText(GetParam().text), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ClientTextTest,
    testing::Values(EscapeCase{"PlainText", "Zoë the 2nd, ok?", "Zoë the 2nd, ok?"},
                    EscapeCase{"OtherScripts", "Ἀθηνᾶ 東京", "Ἀθηνᾶ 東京"},
                    EscapeCase{"NewlineForgesALine", "amy\n[warn] fake", "amy\\u{000a}[warn] fake"},
                    EscapeCase{"TerminalEscape", "\x1b[2Jx", "\\u{001b}[2Jx"},
                    EscapeCase{"C1Control",
                               "a\xc2\x9b"
                               "b",
                               "a\\u{009b}b"},
                    EscapeCase{"RightToLeftOverride",
                               "abc\xe2\x80\xae"
                               "fed",
                               "abc\\u{202e}fed"},
                    EscapeCase{"ZeroWidthSpace", "zoe\xe2\x80\x8b", "zoe\\u{200b}"},
                    EscapeCase{"PrivateUse", "\xee\x80\x80", "\\u{e000}"},
                    EscapeCase{"NotUtf8", "a\xff\xc3", "a\\xff\\xc3"},
                    EscapeCase{"BackslashCannotForgeAnEscape", "\\u{202e}", "\\\\u{202e}"}),
    test::CaseName());

}  // namespace
}  // namespace velorin::server
