// readText with a RecordWriter, as import uses them: points that cross the
// input's blocks arrive whole, and a sink that fails stops the reading at
// once, for the command to report.
#include "text_import.h"

#include <gtest/gtest.h>

#include <string>

#include "program_run.h"
#include "record_writer.h"
#include "string_sink.h"

namespace orvidan::num {
namespace {

using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;
using testing::StringSink;

// A text of `lines` lines "i -i", a few hundred kilobytes for 40000.
std::string numberedText(int lines) {
  std::string text = "x y\n";
  for (int i = 1; i <= lines; ++i) text += std::to_string(i) + " -" + std::to_string(i) + "\n";
  return text;
}

TEST(ReadText, WritesEveryRecordAcrossTheInputsBlocks) {
  ScratchDir scratch;
  writeFile(scratch.file("in.txt"), numberedText(40000));
  StringSink sink;
  RecordWriter writer(sink);
  ASSERT_TRUE(readText(scratch.file("in.txt").c_str(), {}, writer));
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(writer.count(), 40000);
  std::vector<orvidan::testing::Point> points;
  for (int i = 1; i <= 40000; ++i) points.emplace_back(i, -i);
  EXPECT_TRUE(sink.text == orvidan::testing::encodePoints(points));
}

TEST(ReadText, StopsWhenTheSinkFails) {
  ScratchDir scratch;
  writeFile(scratch.file("in.txt"), numberedText(40000));
  StringSink sink;
  sink.writesLeft = 1;
  RecordWriter writer(sink);
  EXPECT_FALSE(readText(scratch.file("in.txt").c_str(), {}, writer));
  EXPECT_TRUE(writer.sinkFailed());
  EXPECT_LT(writer.count(), 40000);
}

}  // namespace
}  // namespace orvidan::num
