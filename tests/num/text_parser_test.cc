// The streaming text parser: blocks of any size, attributes, long lines and
// a consumer that stops it.
#include "text_parser.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "point_stream.h"

namespace orvidan::num {
namespace {

// The outcome and the table of a text fed in blocks of `block` bytes.
TextOutcome parse(const std::string& text, std::size_t block, const TextColumns& columns,
                  PointTable& table) {
  TextParser parser(columns, table);
  bool going = true;
  // substr shortens the last block to what is left. Once feed returns false no further block is
  // offered.
  for (std::size_t at = 0; going && at < text.size(); at += block) {
    going = parser.feed(std::string_view(text).substr(at, block));
  }
  // finish handles a last line that has no newline, such as "C;5;6" below. It is skipped after a
  // refusal, whose outcome already stands.
  if (going) parser.finish();
  return parser.outcome();
}

// Values are compared as bit patterns because an absent attribute is NaN, and NaN is unequal to
// itself, so comparing the vectors directly would fail on equal tables.
std::vector<std::uint64_t> bitsOf(const std::vector<double>& values) {
  std::vector<std::uint64_t> bits;
  for (const double value : values) bits.push_back(std::bit_cast<std::uint64_t>(value));
  return bits;
}

TEST(TextParser, GivesTheSameForBlocksOfAnySize) {
  // The first text mixes a byte order mark, a comment, CRLF ends, quotes, decimal commas and an
  // empty last field. The second stops at its fourth line, "9 x", and the third has a header that
  // names neither x nor y, so failures too must not depend on the blocks.
  const std::string texts[] = {
      "\xEF\xBB\xBF# made by hand\r\nid;\"x\";y;z\r\nA;1,5;2;3\r\n\r\nB;\"-4,25\";1e3;\r\nC;5;6",
      "1 2 3\n4 5 6\n7 8\n9 x\n10 11\n",
      "a,b\n1,2\n",
  };
  for (const std::string& text : texts) {
    TextColumns columns;
    columns.keepAttributes = true;
    PointTable whole;
    const TextOutcome expected = parse(text, text.size(), columns, whole);
    // Blocks of one byte cut at each possible place, inside the byte order mark, between CR and LF
    // and within quotes. The longer ones shift the cuts about.
    for (std::size_t block = 1; block < 12; ++block) {
      PointTable parts;
      const TextOutcome outcome = parse(text, block, columns, parts);
      EXPECT_EQ(outcome.status, expected.status) << block;
      EXPECT_EQ(outcome.lineNumber, expected.lineNumber) << block;
      // The offset counts from the start of the text, so it must not restart with a block.
      EXPECT_EQ(outcome.lineOffset, expected.lineOffset) << block;
      EXPECT_EQ(outcome.lineStart, expected.lineStart) << block;
      EXPECT_EQ(bitsOf(parts.xs), bitsOf(whole.xs)) << block;
      EXPECT_EQ(bitsOf(parts.ys), bitsOf(whole.ys)) << block;
      EXPECT_EQ(parts.info.attributes, whole.info.attributes) << block;
      ASSERT_EQ(parts.values.size(), whole.values.size());
      for (std::size_t a = 0; a < whole.values.size(); ++a) {
        EXPECT_EQ(bitsOf(parts.values[a]), bitsOf(whole.values[a])) << block;
      }
    }
  }
}

TEST(TextParser, KeepsTheOtherColumnsAsAttributesWhenAsked) {
  TextColumns columns;
  columns.keepAttributes = true;
  PointTable table;
  const TextOutcome outcome =
      parse("id,intensity,Y,X,Elevation,\nA,7,2,1,300\nB,n/a,4,3\n", 4096, columns, table);
  ASSERT_EQ(outcome.status, TextStatus::ok);
  EXPECT_EQ(outcome.points, 2);
  // Elevation is recognised as z and comes first although it is the fifth column. The others
  // follow in column order, and the empty name after the trailing comma adds nothing.
  EXPECT_EQ(table.info.attributes, (std::vector<std::string>{"z", "id", "intensity"}));
  EXPECT_EQ(table.xs, (std::vector<double>{1, 3}));
  EXPECT_EQ(table.ys, (std::vector<double>{2, 4}));
  ASSERT_EQ(table.values.size(), 3u);
  EXPECT_EQ(table.values[0][0], 300);
  EXPECT_TRUE(std::isnan(table.values[0][1]));  // the column is missing
  // "A" is no number: the column holds texts; intensity, a measure, numbers.
  ASSERT_TRUE(table.isText(1));
  EXPECT_EQ(table.texts[1].text(0), "A");
  EXPECT_EQ(table.texts[1].text(1), "B");
  EXPECT_EQ(table.values[2][0], 7);
  EXPECT_TRUE(std::isnan(table.values[2][1]));  // "n/a"

  PointTable plain;
  ASSERT_EQ(parse("1 2 3 4\n5 6\n", 4096, columns, plain).status, TextStatus::ok);
  // Without a header the third column is taken as z and the fourth is named by its position,
  // counted from one.
  EXPECT_EQ(plain.info.attributes, (std::vector<std::string>{"z", "column4"}));
  EXPECT_EQ(plain.values[0][0], 3);
  EXPECT_EQ(plain.values[1][0], 4);

  PointTable units;
  ASSERT_EQ(parse("(m) Y [m] X (ft) H [ft] [x]\n1 2 3 4\n", 4096, columns, units).status,
            TextStatus::ok);
  // Between blanks a bracketed unit belongs to the name before it, so the header has four columns:
  // "(m)", "Y [m]", "X (ft)" and "H [ft] [x]". The leading "(m)" has no name before it and stands
  // alone. X is therefore the third column, with the value 3.
  EXPECT_EQ(units.info.attributes, (std::vector<std::string>{"(m)", "H [ft] [x]"}));
  EXPECT_EQ(units.xs, (std::vector<double>{3}));

  columns.x.number = 2;
  columns.y.number = 1;
  PointTable chosen;
  ASSERT_EQ(parse("1 2 3\n", 4096, columns, chosen).status, TextStatus::ok);
  // With x and y chosen by number the third column is named by position, not taken as z as it was
  // above.
  EXPECT_EQ(chosen.info.attributes, (std::vector<std::string>{"column3"}));
  EXPECT_EQ(chosen.xs, (std::vector<double>{2}));
}

TEST(TextParser, ALineTooLongIsRefusedBeforeItsEnd) {
  PointTable table;
  TextParser parser({}, table);
  ASSERT_TRUE(parser.feed("1 2\n"));
  const std::string block(1 << 16, '7');
  bool going = true;
  std::int64_t fed = 0;
  // The bound at twice the limit ends the loop even if the parser should accept everything.
  while (going && fed <= 2 * kLongestLine) {
    going = parser.feed(block);
    fed += static_cast<std::int64_t>(block.size());
  }
  EXPECT_FALSE(going);
  // The refusal must come no later than the block that crosses the limit, so an endless line
  // cannot pile up in memory.
  EXPECT_LE(fed, kLongestLine + static_cast<std::int64_t>(block.size()));
  const TextOutcome& outcome = parser.outcome();
  EXPECT_EQ(outcome.status, TextStatus::badLine);
  EXPECT_EQ(outcome.lineNumber, 2);
  // The bad line starts right after the four bytes of "1 2\n".
  EXPECT_EQ(outcome.lineOffset, 4);
  EXPECT_GT(outcome.lineLength, kLongestLine);
  EXPECT_EQ(outcome.lineStart, std::string(kKeptLineBytes, '7'));
  EXPECT_EQ(table.xs.size(), 1u);
}

// Takes two points, then stops.
class TwoPoints final : public PointConsumer {
 public:
  bool begin(const SourceInfo&) override { return true; }
  bool point(double, double, std::span<const double>, std::span<const std::string_view>) override {
    // The first point returns true and the second false, so the consumer has seen a point that it
    // refuses.
    return ++taken < 2;
  }
  int taken = 0;
};

TEST(TextParser, StopsWhenTheConsumerDoes) {
  TwoPoints consumer;
  TextParser parser({}, consumer);
  EXPECT_FALSE(parser.feed("1 2\n3 4\n5 6\n"));
  EXPECT_FALSE(parser.finish());
  EXPECT_EQ(parser.outcome().status, TextStatus::stopped);
  // The refused second point is not counted, though the consumer was handed it. The third is not
  // offered at all.
  EXPECT_EQ(parser.outcome().points, 1);
  EXPECT_EQ(consumer.taken, 2);
}

TEST(TextParser, BeginsTheConsumerOfATextWithoutPoints) {
  PointTable table;
  // The stale value shows that the table is begun, and thereby emptied, even when no point
  // arrives.
  table.xs.push_back(1);
  TextParser parser({}, table);
  ASSERT_TRUE(parser.feed("# nothing\n"));
  ASSERT_TRUE(parser.finish());
  EXPECT_TRUE(table.xs.empty());
}

}  // namespace
}  // namespace orvidan::num
