/*
 * Checks how parseTextPoints turns a whole text into points, and where and why it stops, with
 * tables of small named texts. One parameterized test covers separators, skipped lines, number
 * formats and bad lines with the default columns. A second one adds column choices, which go
 * through parseColumnChoice first, and expects a status, a column problem and a line number as
 * well. Points are compared through bitsOf, so that -0.0 and 0.0 can be told apart. The points
 * read before a stop are part of the expected result in both. The single tests at the end cover
 * header names, the choice parser and NaN.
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
  // Becomes part of the test's name through caseName, so it must be unique within its suite and
  // hold just letters, digits and underscores, as GoogleTest demands.
  const char* name;
  std::string text;
  std::vector<std::pair<double, double>> points;  // every point, or those before the bad line
  std::int64_t badLine = 0;                        // 0: the text is read whole
  std::string shownLine = "";                      // the bad line as reported
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of the raw bytes of the struct.
void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

std::string caseName(const ::testing::TestParamInfo<ImportCase>& c) { return c.param.name; }

class ParseText : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ParseText, GivesThePointsOrTheFirstBadLine) {
  const ImportCase& c = GetParam();
  const TextPoints result = parseTextPoints(c.text);
  EXPECT_EQ(bitsOf(result.points), bitsOf(c.points));
  // Lines are numbered from one, so zero is free to mean that nothing was refused.
  if (c.badLine == 0) {
    EXPECT_EQ(result.status, TextStatus::ok);
  } else {
    EXPECT_EQ(result.status, TextStatus::badLine);
    EXPECT_EQ(result.badLineNumber, c.badLine);
    EXPECT_EQ(result.badLine, c.shownLine);
  }
}

// A comma is a decimal mark only where semicolons separate the fields: "1.5;-2,25e1" gives 1.5 and
// -2.25 times 10, that is -22.5, while "1,2" is two fields. Blanks and tabs may surround either
// separator, or separate by themselves in runs of any mix. The last line counts with or without
// its newline.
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

// Blank lines and lines whose first visible character is # are passed over wherever they stand. A
// header is accepted as the first line that remains, so comments and blank lines may come before
// it. A text that yields no points at all is still read with status ok.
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
        ImportCase{"OnlyAHeader", "x y\n", {}}),
    caseName);

// Numbers out of range are not errors: 1e400 becomes infinity and 1e-400 becomes zero, each with
// its sign kept. Both spellings in Subnormal round to the smallest subnormal, 2^-1074. A leading
// plus sign is accepted, also before a decimal comma.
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

// Without a semicolon "1,5 2,5" splits at its commas into "1", "5 2" and "5", and the middle field
// is no number. A line of words is a header once at most and not after a point, and a line that
// mixes a word with a number is none either. In LineNumberCountsSkippedLines the comments, blank
// lines and header count too, which makes "1 y 3" the seventh line. The reported line leaves out
// its carriage return but keeps a NUL byte, so those strings are built with explicit lengths.
INSTANTIATE_TEST_SUITE_P(
    BadLines, ParseText,
    ::testing::Values(
        ImportCase{"OneNumber", "1 2\n3\n4 5\n", {{1, 2}}, 2, "3"},
        ImportCase{"EmptyField", "1;\n", {}, 1, "1;"},
        ImportCase{"EmptyY", "1,,3\n", {}, 1, "1,,3"},
        ImportCase{"EmptyX", ";1;2\n", {}, 1, ";1;2"},
        ImportCase{"DecimalCommaWithoutSemicolon", "1,5 2,5\n", {}, 1, "1,5 2,5"},
        ImportCase{"TwoDecimalCommas", "1,5,5;2\n", {}, 1, "1,5,5;2"},
        ImportCase{"Word", "1 2\nx y\n", {{1, 2}}, 2, "x y"},
        ImportCase{"SecondHeader", "x y\nu v\n", {}, 2, "u v"},
        ImportCase{"HeaderWithANumber", "x 5\n1 2\n", {}, 1, "x 5"},
        ImportCase{"TrailingJunk", "1 2\n3 4m\n", {{1, 2}}, 2, "3 4m"},
        ImportCase{"Hexadecimal", "0x1 2\n", {}, 1, "0x1 2"},
        ImportCase{"KeepsCarriageReturnOut", "1 2\r\n1 a\r\n", {{1, 2}}, 2, "1 a"},
        ImportCase{"LineNumberCountsSkippedLines", "# c\n\nx y\n1 2\n\n#\n1 y 3\n", {{1, 2}}, 7,
                   "1 y 3"},
        ImportCase{"NulByte", std::string("1 2\n1\0 2\n", 9), {{1, 2}}, 2,
                   std::string("1\0 2", 4)}),
    caseName);

// Texts as surveyors and GIS tools write them: named and numbered columns,
// quoting, separators and marks around the numbers.
struct ColumnCase {
  const char* name;
  std::string text;
  std::vector<std::pair<double, double>> points;  // every point, or those before the stop
  std::string x = "";                              // --x, --y ("" : not given)
  std::string y = "";
  // The defaults describe a text read to its end, so successful cases can leave out the last
  // fields. The order of the fields matters because the cases are initialized by position.
  TextStatus status = TextStatus::ok;
  ColumnProblem problem = ColumnProblem::none;
  std::int64_t line = 0;                           // the line of a bad line or column problem
};

void PrintTo(const ColumnCase& c, std::ostream* out) { *out << c.name; }

std::string columnCaseName(const ::testing::TestParamInfo<ColumnCase>& c) { return c.param.name; }

class ParseColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ParseColumns, FindsXAndYOrSaysWhyNot) {
  const ColumnCase& c = GetParam();
  TextColumns columns;
  // An empty choice stays unparsed because parseColumnChoice refuses an empty string. The column
  // then keeps its default and is found by the header's spelling or by position.
  if (!c.x.empty()) {
    ASSERT_TRUE(parseColumnChoice(c.x, columns.x));
  }
  if (!c.y.empty()) {
    ASSERT_TRUE(parseColumnChoice(c.y, columns.y));
  }
  const TextPoints result = parseTextPoints(c.text, columns);
  EXPECT_EQ(bitsOf(result.points), bitsOf(c.points));
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.problem, c.problem);
  // The same field carries the line of a column problem, and it stays zero when the text was read
  // whole.
  EXPECT_EQ(result.badLineNumber, c.line);
}

// Names match in any case, and a unit in brackets or parentheses does not hinder the match. The
// header decides which column is x, so "lat,lon" over "50,14" gives the point (14, 50). If several
// spellings fit, the leftmost wins: "e,n,x,y" over "1,2,3,4" gives (1, 2). Columns that are not
// used may hold text, such as "TREE 2" in an id column, without making the line bad.
INSTANTIATE_TEST_SUITE_P(
    HeaderSpellings, ParseColumns,
    ::testing::Values(
        ColumnCase{"LowerXY", "x,y\n1,2\n", {{1, 2}}},
        ColumnCase{"UpperXY", "X Y\n1 2\n", {{1, 2}}},
        ColumnCase{"SwappedYX", "y,x\n1,2\n3,4\n", {{2, 1}, {4, 3}}},
        ColumnCase{"IdXY", "id,x,y\n7,1,2\n", {{1, 2}}},
        ColumnCase{"TextIds", "id,x,y\nP1,1,2\nTREE 2,3,4\n", {{1, 2}, {3, 4}}},
        ColumnCase{"EN", "E N\n1 2\n", {{1, 2}}},
        ColumnCase{"NE", "n;e\n1;2\n", {{2, 1}}},
        ColumnCase{"EastNorth", "North;East;Height\n1;2;3\n", {{2, 1}}},
        ColumnCase{"EastingNorthing", "Point,Easting,Northing\nA,500000.5,5500000.25\n",
                   {{500000.5, 5500000.25}}},
        ColumnCase{"LonLat", "lat,lon\n50,14\n", {{14, 50}}},
        ColumnCase{"LongLat", "LONG LAT\n14 50\n", {{14, 50}}},
        ColumnCase{"LongitudeLatitude", "Latitude\tLongitude\n50\t14\n", {{14, 50}}},
        ColumnCase{"Lng", "lng,lat\n14,50\n", {{14, 50}}},
        ColumnCase{"UnitsInBrackets", "X [m];Y [m]\n1,5;2\n", {{1.5, 2}}},
        ColumnCase{"UnitsInParentheses", "Easting (m),Northing (m)\n1,2\n", {{1, 2}}},
        ColumnCase{"ZFirst", "z x y\n9 1 2\n", {{1, 2}}},
        ColumnCase{"LeftmostSpellingWins", "e,n,x,y\n1,2,3,4\n", {{1, 2}}},
        ColumnCase{"QuotedNames", "\"x\",\"y\"\n1,2\n", {{1, 2}}},
        ColumnCase{"QuotedNameWithQuotes", "\"a \"\"b\"\"\",x,y\n0,1,2\n", {{1, 2}}},
        ColumnCase{"HeaderAfterByteOrderMark", "\xEF\xBB\xBFx,y\r\n1,2\r\n", {{1, 2}}},
        ColumnCase{"Tabs", "x\ty\tz\n1\t2\t3\n", {{1, 2}}},
        ColumnCase{"CrLf", "id;y;x\r\n1;2;3\r\n", {{3, 2}}},
        ColumnCase{"OnlyAHeader", "e n\n", {}}),
    columnCaseName);

// Separators inside quotes do not count, so "1,5" in quotes is a single number and blanks can
// separate two of them. The byte order mark is dropped at the start of the text alone. Its literal
// is split before the digit because a hexadecimal escape would otherwise swallow the 1.
// BinaryWithoutNewline is the 16-byte record of the point (1.5, 2), which must be refused as a bad
// line and not pass for a header. Under "id,x,y" the line "1,2" is too short, since y is the third
// field.
INSTANTIATE_TEST_SUITE_P(
    Fields, ParseColumns,
    ::testing::Values(
        ColumnCase{"QuotedDecimalCommas", "\"1,5\",\"2,5\"\n", {{1.5, 2.5}}},
        ColumnCase{"QuotedWithBlanks", "x,y\n \" 1 \" , \"2\" \n", {{1, 2}}},
        ColumnCase{"QuotedBetweenBlanks", "\"1,5\" \"2\"\n", {{1.5, 2}}},
        ColumnCase{"QuotedSemicolons", "\"1\";\"2,5\"\n", {{1, 2.5}}},
        ColumnCase{"EmptyQuotedIgnored", "x,y,note\n1,2,\"\"\n", {{1, 2}}},
        ColumnCase{"TrailingComma", "x,y,\n1,2,\n", {{1, 2}}},
        ColumnCase{"TrailingSemicolon", "1;2;\n", {{1, 2}}},
        ColumnCase{"XYZWithoutHeader", "1 2 3\n4 5 6\n", {{1, 2}, {4, 5}}},
        ColumnCase{"ManyColumnsWithoutHeader", "1,2,3,4,5\n", {{1, 2}}},
        ColumnCase{"ByteOrderMarkBeforeNumbers", "\xEF\xBB\xBF" "1 2\n3 4\n", {{1, 2}, {3, 4}}},
        ColumnCase{"ByteOrderMarkOnlyOnTheFirstLine", "1 2\n\xEF\xBB\xBF" "3 4\n", {{1, 2}},
                   "", "", TextStatus::badLine, ColumnProblem::none, 2},
        ColumnCase{"ControlBytesAreNoHeader", std::string("\x01\x02pq\0rs\x7f\n1 2\n", 12), {},
                   "", "", TextStatus::badLine, ColumnProblem::none, 1},
        ColumnCase{"BinaryWithoutNewline", std::string("\0\0\0\0\0\0\xf8?\0\0\0\0\0\0\0@", 16),
                   {}, "", "", TextStatus::badLine, ColumnProblem::none, 1},
        ColumnCase{"UnclosedQuote", "\"1,2\n", {}, "", "", TextStatus::badLine,
                   ColumnProblem::none, 1},
        ColumnCase{"TextAfterQuote", "x,y\n\"1\"5,2\n", {}, "", "", TextStatus::badLine,
                   ColumnProblem::none, 2},
        ColumnCase{"QuoteInsideNumber", "x,y\n\"1\"\"\",2\n", {}, "", "", TextStatus::badLine,
                   ColumnProblem::none, 2},
        ColumnCase{"ShortLineUnderAHeader", "id,x,y\n1,2\n", {}, "", "", TextStatus::badLine,
                   ColumnProblem::none, 2}),
    columnCaseName);

INSTANTIATE_TEST_SUITE_P(
    Choices, ParseColumns,
    ::testing::Values(
        ColumnCase{"ByName", "a,b,c\n1,2,3\n", {{3, 1}}, "c", "a"},
        ColumnCase{"ByNameAnyCase", "Station,Rechts,Hoch\nA,1,2\n", {{1, 2}}, "RECHTS", "hoch"},
        ColumnCase{"ByNumber", "1 2 3 4\n", {{4, 2}}, "4", "2"},
        ColumnCase{"ByNumberUnderAHeader", "a b c\n1 2 3\n", {{2, 3}}, "2", "3"},
        ColumnCase{"ChoiceWinsOverSpelling", "x,y\n1,2\n", {{2, 1}}, "y", "x"},
        ColumnCase{"OnlyXChosen", "a,b,y\n1,2,3\n", {{2, 3}}, "b"},
        ColumnCase{"NoSpelling", "a,b\n1,2\n", {}, "", "", TextStatus::columns,
                   ColumnProblem::notNamed, 1},
        ColumnCase{"NoY", "# made by hand\nx,b\n1,2\n", {}, "", "", TextStatus::columns,
                   ColumnProblem::notNamed, 2},
        ColumnCase{"SingleWordHeader", "points\n1 2\n", {}, "", "", TextStatus::columns,
                   ColumnProblem::notNamed, 1},
        ColumnCase{"UnknownName", "a,b\n1,2\n", {}, "a", "nope", TextStatus::columns,
                   ColumnProblem::unknownName, 1},
        ColumnCase{"NameWithoutHeader", "1,2\n", {}, "east", "", TextStatus::columns,
                   ColumnProblem::nameWithoutHeader, 1},
        ColumnCase{"SameColumn", "1 2 3\n", {}, "2", "", TextStatus::columns,
                   ColumnProblem::sameColumn, 1},
        ColumnCase{"ChosenColumnMissing", "1 2\n", {}, "1", "3", TextStatus::badLine,
                   ColumnProblem::none, 1}),
    columnCaseName);

TEST(ParseColumns, GivesTheHeadersNamesUnquoted) {
  const TextPoints result = parseTextPoints(" \"a \"\"b\"\"\" , x,,Y [m] \n1,2,3,4\n");
  EXPECT_EQ(result.status, TextStatus::ok);
  // Outer blanks and quotes go and a doubled quote becomes one, but the unit stays in the name.
  // The empty third name keeps its place, so Y remains the fourth column and the point is (2, 4).
  EXPECT_EQ(result.names, (std::vector<std::string>{"a \"b\"", "x", "", "Y [m]"}));
  EXPECT_EQ(bitsOf(result.points), bitsOf({{2, 4}}));
}

TEST(ParseColumnChoice, TakesNamesAndNumbersFromOne) {
  ColumnChoice choice;
  ASSERT_TRUE(parseColumnChoice("12", choice));
  EXPECT_EQ(choice.number, 12);
  ASSERT_TRUE(parseColumnChoice("x2", choice));
  // The same choice object is used again, so parsing a name must also clear the 12 left from the
  // number before.
  EXPECT_EQ(choice.number, 0);
  EXPECT_EQ(choice.name, "x2");
  // Zero in any spelling is refused because columns count from one. The last string exceeds the
  // range of a 32-bit integer.
  for (const char* refused : {"", "0", "00", "99999999999"}) {
    EXPECT_FALSE(parseColumnChoice(refused, choice)) << refused;
  }
}

TEST(ParseText, ReadsNanCoordinates) {
  const TextPoints result = parseTextPoints("nan;-nan\n");
  ASSERT_EQ(result.status, TextStatus::ok);
  // The assertion guards the access to the first slot below, which needs a point to be there.
  ASSERT_EQ(result.points.count, 1);
  EXPECT_TRUE(std::isnan(result.points.slots[0].x));
  EXPECT_TRUE(std::isnan(result.points.slots[0].y));
  EXPECT_TRUE(std::signbit(result.points.slots[0].y));
}

}  // namespace
}  // namespace orvidan::num
