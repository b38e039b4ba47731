/*
 * Checks how command-line words become trace settings, which messages are printed and what verdict
 * is returned. Most cases are rows of one table: the test builds an argv from a row, runs
 * parseOptions on fresh settings and compares all four settings, the output and the verdict.
 * Separate tests cover NaN, the longest file name and the rule that tells labels from values.
 */
#include "parse_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "trace_settings.h"

namespace orvidan {
namespace {

// Rows fill the members in order and may stop early. The defaults equal those of TraceSettings, so
// an omitted member means that the setting must stay untouched.
struct ParseCase {
  std::vector<std::string> words;  // after the program name
  std::string messages;
  std::string fic = "in.num";
  std::string foc = "out.num";
  double rd = 0.02;
  double cyd = 0.2;
  int verdict = 0;
};

// Expected when a label is the last word or is followed by another label. "-rd -.5" prints it
// twice, since "-.5" counts as a label and has nothing after it.
const std::string kNoArgument = "Chyba: navesti nema argument\n";
// Expected when a number converts to zero without being written as plain "0", as with "0.0", "abc"
// or the underflowing "1e-999". The zero is stored all the same.
std::string refusal(const std::string& text) {
  return "Chyba: nespravny typ argumentu >" + text + "<, ocekavan typ double\n";
}

// Brackets keep empty words and blanks visible in a failure.
void PrintTo(const ParseCase& c, std::ostream* os) {
  for (const std::string& w : c.words) *os << '[' << w << ']';
}

class ParseOptionsTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseOptionsTable, StoresSettingsPrintsMessagesAndReturnsVerdict) {
  const ParseCase& c = GetParam();
  // No null pointer ends this array, so the parser has to stop by the count.
  std::vector<const char*> argv{"orvidan"};
  for (const std::string& w : c.words) argv.push_back(w.c_str());
  TraceSettings s;
  ::testing::internal::CaptureStdout();
  const int verdict =
      parseOptions(static_cast<int>(argv.size()), argv.data(), s.fic, s.foc, s.rd, s.cyd);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.messages);
  EXPECT_EQ(verdict, c.verdict);
  EXPECT_EQ(s.fic, c.fic);
  EXPECT_EQ(s.foc, c.foc);
  EXPECT_EQ(s.rd, c.rd);
  EXPECT_EQ(s.cyd, c.cyd);
}

// An error does not end the parse: after "-rd abc" the following "-cyd 0.5" is still stored, and
// the verdict is -1. Of repeated options the last one wins.
INSTANTIATE_TEST_SUITE_P(
    Words, ParseOptionsTable,
    ::testing::Values(
        ParseCase{{}, ""},
        ParseCase{{"-fic", "a.txt", "-rd", "0.01"}, "", "a.txt", "out.num", 0.01},
        ParseCase{{"-rd", "0.05", "-rd", "0.1"}, "", "in.num", "out.num", 0.1},
        ParseCase{{"-rd", "-0.5"}, "", "in.num", "out.num", -0.5},
        ParseCase{{"-rd", "-.5"}, kNoArgument + kNoArgument, "in.num", "out.num", 0.02, 0.2, -1},
        ParseCase{{"-rd", "0"}, "", "in.num", "out.num", 0.0},
        ParseCase{{"-rd", "0.0"}, refusal("0.0"), "in.num", "out.num", 0.0, 0.2, -1},
        ParseCase{{"-rd", "00"}, refusal("00"), "in.num", "out.num", 0.0, 0.2, -1},
        ParseCase{{"-rd", "-0"}, refusal("-0"), "in.num", "out.num", 0.0, 0.2, -1},
        ParseCase{{"-rd", ""}, refusal(""), "in.num", "out.num", 0.0, 0.2, -1},
        ParseCase{{"-cyd", "2x"}, "", "in.num", "out.num", 0.02, 2.0},
        ParseCase{{"-rd", "0.5abc"}, "", "in.num", "out.num", 0.5},
        ParseCase{{"-rd", " \t7"}, "", "in.num", "out.num", 7.0},
        ParseCase{{"-rd", "1e-999"}, refusal("1e-999"), "in.num", "out.num", 0.0, 0.2, -1},
        ParseCase{{"-rd", "1e999"}, "", "in.num", "out.num", HUGE_VAL},
        ParseCase{{"-rd", "0x10"}, "", "in.num", "out.num", 16.0},
        ParseCase{{"-rd", "abc", "-cyd", "0.5"}, refusal("abc"), "in.num", "out.num", 0.0, 0.5,
                  -1},
        ParseCase{{"-rd", "-cyd", "0.5"}, kNoArgument, "in.num", "out.num", 0.02, 0.5, -1},
        ParseCase{{"-fic", "-foc", "b.num"}, kNoArgument, "in.num", "b.num", 0.02, 0.2, -1},
        ParseCase{{"-fic", "c.num", "-"}, kNoArgument, "c.num", "out.num", 0.02, 0.2, -1},
        ParseCase{{"-RD", "0.5", "-rdx", "0.5", "-fi", "x"}, ""},
        ParseCase{{"-", "5"}, ""},
        ParseCase{{"extra", "-rd", "0.3", "more"}, "", "in.num", "out.num", 0.3},
        ParseCase{{"-foc", "-5"}, "", "in.num", "-5"},
        ParseCase{{"-fic", ""}, "", ""},
        ParseCase{{"-zz"}, kNoArgument, "in.num", "out.num", 0.02, 0.2, -1}));

TEST(ParseOptions, NanIsAcceptedAsNotEqualToZero) {
  double value = 0.0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(parseDoubleArgument(value, "nan"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::isnan(value));
}

// The refused name leaves foc at its default instead of a cut copy, and the valid -fic before it
// stays stored.
TEST(ParseOptions, FileNameOf127CharactersIsStoredWholeAndLongerIsRefused) {
  const std::string fits(127, 'a');
  const std::string tooLong(128, 'b');
  std::vector<const char*> argv{"orvidan", "-fic", fits.c_str(), "-foc", tooLong.c_str()};
  TraceSettings s;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(parseOptions(5, argv.data(), s.fic, s.foc, s.rd, s.cyd), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Chyba: prilis dlouhe jmeno souboru >" + tooLong + "<\n");
  EXPECT_EQ(std::string(s.fic), fits);
  EXPECT_EQ(std::string(s.foc), "out.num");
}

// A label starts with a minus that no digit follows, so "-" and "--5" are labels but "-9x" is a
// value.
TEST(IsLabel, TellsLabelsFromValues) {
  const struct {
    const char* word;
    int label;
  } cases[] = {{"-fic", 1}, {"-", 1}, {"-.5", 1}, {"--5", 1}, {"-5", 0},
               {"-0.02", 0}, {"-9x", 0}, {"", 0},  {"a-b", 0}, {"5", 0}};
  for (const auto& c : cases) EXPECT_EQ(isLabel(c.word), c.label) << c.word;
}

}  // namespace
}  // namespace orvidan
