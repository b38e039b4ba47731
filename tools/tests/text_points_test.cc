/*
 * Runs parseTextPoints over a table of short texts and checks the points it gives and, for a text
 * it rejects, the number and contents of the first bad line. One parameterised test serves the
 * four groups of ImportCase rows: separators, skipped lines, number values and bad lines. NaN has
 * a test of its own, because it cannot be checked by comparing with an expected value in the
 * table.
 */
#include "text_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bits.h"

namespace orvidan::num {
namespace {

using testing::bitsOf;

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ImportCase {
  const char* name;
  // A std::string and not a pointer, so that a text may hold a NUL byte. It also outlives the
  // parse result, whose badLine points into it.
  std::string text;
  std::vector<std::pair<double, double>> points;  // every point, or those before the bad line
  std::int64_t badLine = 0;                        // 0: the text is read whole
  std::string shownLine = "";                      // the bad line as reported
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages in place
// of the raw bytes of the struct.
void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

// GoogleTest wants names that are unique within a group and made of letters and digits, hence the
// CamelCase names in the rows.
std::string caseName(const ::testing::TestParamInfo<ImportCase>& c) { return c.param.name; }

class ParseText : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ParseText, GivesThePointsOrTheFirstBadLine) {
  const ImportCase& c = GetParam();
  const TextPoints result = parseTextPoints(c.text);
  // Checked for rejected texts too, as the points before the bad line must be kept. Comparing with
  // == would not do: it takes -0.0 and 0.0 as equal, which NegativeZero and TinyExponents are
  // there to tell apart.
  EXPECT_EQ(bitsOf(result.points), bitsOf(c.points));
  if (c.badLine == 0) {
    EXPECT_EQ(result.status, TextStatus::ok);
  } else {
    EXPECT_EQ(result.status, TextStatus::badLine);
    EXPECT_EQ(result.badLineNumber, c.badLine);
    EXPECT_EQ(result.badLine, c.shownLine);
  }
}

// A semicolon anywhere in the line turns its commas into decimal commas: "1.5;-2,25e1" splits into
// 1.5 and -2,25e1, and the second is read as -2.25e1, which is -22.5. A point stays valid beside
// it.
INSTANTIATE_TEST_SUITE_P(
    Separators, ParseText,
    ::testing::Values(
        ImportCase{"Blank", "1 2\n", {{1, 2}}},
        ImportCase{"Blanks", "1    2\n", {{1, 2}}},
        ImportCase{"Tab", "1\t2\n", {{1, 2}}},
        ImportCase{"MixedBlanksAndTabs", " \t1 \t 2\t \n", {{1, 2}}},
        ImportCase{"Comma", "1,2\n", {{1, 2}}},
        ImportCase{"CommaWithBlanks", "1 , 2\n", {{1, 2}}},
        ImportCase{"Semicolon", "1;2\n", {{1, 2}}},
        ImportCase{"SemicolonWithBlanks", "1 ;\t2\n", {{1, 2}}},
        ImportCase{"DecimalCommaWithSemicolon", "1,5;2,25\n", {{1.5, 2.25}}},
        ImportCase{"DecimalPointWithSemicolon", "1.5;-2,25e1\n", {{1.5, -22.5}}},
        ImportCase{"CrLf", "1,2\r\n3,4\r\n", {{1, 2}, {3, 4}}},
        ImportCase{"NoFinalNewline", "1 2\n3 4", {{1, 2}, {3, 4}}},
        ImportCase{"ManyLines", "0 0\n1 -1\n2 -2\n3 -3\n", {{0, 0}, {1, -1}, {2, -2}, {3, -3}}}),
    caseName);

// Comments and blank lines do not use up the one header allowed, so HeaderAfterComments still
// skips "x y". A header need not split into two fields either: "points" is skipped because no word
// in it is a number.
INSTANTIATE_TEST_SUITE_P(
    SkippedLines, ParseText,
    ::testing::Values(
        ImportCase{"Empty", "", {}},
        ImportCase{"OnlyNewlines", "\n\n\r\n", {}},
        ImportCase{"BlankLines", "\n1 2\n   \n\t\n3 4\n", {{1, 2}, {3, 4}}},
        ImportCase{"Comments", "# field\n1 2\n  # indented\n3 4\n#last", {{1, 2}, {3, 4}}},
        ImportCase{"Header", "x,y\n1,2\n", {{1, 2}}},
        ImportCase{"SemicolonHeader", "X [m];Y [m]\n1,5;2\n", {{1.5, 2}}},
        ImportCase{"HeaderAfterComments", "# made by hand\n\nx y\n1 2\n", {{1, 2}}},
        ImportCase{"SingleWordHeader", "points\n1 2\n", {{1, 2}}},
        ImportCase{"OnlyAHeader", "x y\n", {}}),
    caseName);

// Numbers out of range are no errors: 1e400 becomes infinity and -1e-400 becomes -0.0, each
// keeping its sign. -5e-324 rounds to the smallest subnormal.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseText,
    ::testing::Values(
        ImportCase{"Exponents", "1e3 -2.5E-3\n", {{1000, -0.0025}}},
        ImportCase{"HugeExponents", "1e400 -1e400\n", {{kInf, -kInf}}},
        ImportCase{"TinyExponents", "1e-400 -1e-400\n", {{0.0, -0.0}}},
        ImportCase{"Subnormal", "4.9406564584124654e-324 -5e-324\n",
                   {{std::numeric_limits<double>::denorm_min(),
                     -std::numeric_limits<double>::denorm_min()}}},
        ImportCase{"Infinities", "inf,-Infinity\n", {{kInf, -kInf}}},
        ImportCase{"NegativeZero", "-0 0\n", {{-0.0, 0.0}}},
        ImportCase{"PlusSign", "+1;+2,5\n", {{1, 2.5}}}),
    caseName);

// A bad first line here holds at least one number, or it would pass as a header: "0x1 2" is
// rejected because 2 is one. In "1,2," the split at the first comma leaves "2,", whose second
// comma makes the line bad. NulByte gives its lengths, 9 and 4, because a string built from the
// bare literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    BadLines, ParseText,
    ::testing::Values(
        ImportCase{"OneNumber", "1 2\n3\n4 5\n", {{1, 2}}, 2, "3"},
        ImportCase{"ThreeNumbers", "1 2 3\n", {}, 1, "1 2 3"},
        ImportCase{"ThreeCommaFields", "1,2,3\n", {}, 1, "1,2,3"},
        ImportCase{"TrailingComma", "1,2,\n", {}, 1, "1,2,"},
        ImportCase{"EmptyField", "1;\n", {}, 1, "1;"},
        ImportCase{"TwoSemicolons", "1;2;3\n", {}, 1, "1;2;3"},
        ImportCase{"DecimalCommaWithoutSemicolon", "1,5 2,5\n", {}, 1, "1,5 2,5"},
        ImportCase{"TwoDecimalCommas", "1,5,5;2\n", {}, 1, "1,5,5;2"},
        ImportCase{"Word", "1 2\nx y\n", {{1, 2}}, 2, "x y"},
        ImportCase{"SecondHeader", "x y\nu v\n", {}, 2, "u v"},
        ImportCase{"HeaderWithANumber", "x 5\n1 2\n", {}, 1, "x 5"},
        ImportCase{"TrailingJunk", "1 2\n3 4m\n", {{1, 2}}, 2, "3 4m"},
        ImportCase{"Hexadecimal", "0x1 2\n", {}, 1, "0x1 2"},
        ImportCase{"KeepsCarriageReturnOut", "1 2\r\n1 a\r\n", {{1, 2}}, 2, "1 a"},
        ImportCase{"LineNumberCountsSkippedLines", "# c\n\nx y\n1 2\n\n#\n1 2 3\n", {{1, 2}}, 7,
                   "1 2 3"},
        ImportCase{"NulByte", std::string("1 2\n1\0 2\n", 9), {{1, 2}}, 2,
                   std::string("1\0 2", 4)}),
    caseName);

TEST(ParseText, ReadsNanCoordinates) {
  const TextPoints result = parseTextPoints("nan;-nan\n");
  ASSERT_EQ(result.status, TextStatus::ok);
  ASSERT_EQ(result.points.count, 1);
  EXPECT_TRUE(std::isnan(result.points.slots[0].x));
  EXPECT_TRUE(std::isnan(result.points.slots[0].y));
  // A NaN compares unequal to everything, so its sign can only be seen through signbit.
  EXPECT_TRUE(std::signbit(result.points.slots[0].y));
}

}  // namespace
}  // namespace orvidan::num
