// Whole-program tests of plot's pictures: a window draws only what lies in
// it, and a .png name gets a PNG, the same picture as the SVG rendered by
// rsvg-convert and read back by libpng.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "num_run.h"
#include "png_picture.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::Point;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;
using orvidan::num::testing::decodePng;

// A number attribute="..." of the first element `element` of `svg`.
double attributeOf(const std::string& svg, const std::string& element, const std::string& name) {
  const std::size_t at = svg.find("<" + element + " ");
  const std::size_t value = svg.find(name + "=\"", at) + name.size() + 2;
  return std::stod(svg.substr(value));
}

// Points outside --window are not drawn: with more centroids than the plot
// draws one by one, its density cells once held every point outside at the
// window's edge (a dark red top row).
TEST_F(NumRunTest, PointsOutsideTheWindowAreNotDrawn) {
  std::vector<Point> field;
  for (int i = 0; i < 120000; ++i) field.emplace_back(i * 0.0001, 20.0);        // above it
  for (int i = 0; i < 120000; ++i) field.emplace_back(4 + (i % 400) * 0.005, 4 + (i / 400) * 0.005);
  writeFile(scratch.file("f.num"), encodePoints(field));
  const ProgramResult result =
      run({"plot", "f.num", "--rd", "0", "--window", "0,0,10,10", "-o", "w.svg"});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string svg = readFile(scratch.file("w.svg"));
  const std::string area = svg.substr(svg.find("<clipPath"));
  const double top = attributeOf(area, "rect", "y");
  const double height = attributeOf(area, "rect", "height");
  int edge = 0;
  int cells = 0;
  for (std::size_t at = svg.find("<rect x=", svg.find("</defs>")); at != std::string::npos;
       at = svg.find("<rect x=", at + 1)) {
    const double y = std::stod(svg.substr(svg.find("y=\"", at) + 3));
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    // The legend's swatches and the frame of the axes are no cells.
    if (y >= top + height || element.find("fill=\"#") == std::string::npos) continue;
    ++cells;
    if (y <= top + 0.5 || y >= top + height - 6) ++edge;
  }
  EXPECT_GT(cells, 0);
  EXPECT_EQ(edge, 0) << svg.substr(0, 2000);
}

// -o NAME.png writes a PNG: the SVG of the same plot as rsvg-convert renders
// it, pixel for pixel; a name of another format gets SVG and a warning.
TEST_F(NumRunTest, APngNameGetsAPng) {
  if (std::string(RSVG_CONVERT).empty()) GTEST_SKIP() << "no rsvg-convert";
  std::vector<Point> field;
  for (int i = 0; i < 200; ++i) field.emplace_back(i * 0.1, (i % 7) * 0.05);
  writeFile(scratch.file("f.num"), encodePoints(field));
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"--rd", "0.3"}}) {
    std::vector<std::string> png = {"plot", "f.num", "-o", "p.PNG"};
    std::vector<std::string> svg = {"plot", "f.num", "-o", "p.svg"};
    png.insert(png.end(), extra.begin(), extra.end());
    svg.insert(svg.end(), extra.begin(), extra.end());
    const ProgramResult drawn = run(png);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_EQ(drawn.err.find("Varovani"), std::string::npos) << drawn.err;
    EXPECT_EQ(readFile(scratch.file("p.PNG")).substr(0, 8), "\x89PNG\r\n\x1a\n");
    ASSERT_EQ(run(svg).status, 0);
    ASSERT_EQ(runProgram(RSVG_CONVERT, {"-o", "ref.png", "p.svg"}, scratch.path()).status, 0);
    const auto ours = decodePng(scratch.file("p.PNG"));
    const auto theirs = decodePng(scratch.file("ref.png"));
    EXPECT_GT(ours.width, 0u);
    EXPECT_EQ(ours.width, theirs.width);
    EXPECT_EQ(ours.height, theirs.height);
    EXPECT_TRUE(ours.rgb == theirs.rgb);
  }
  const ProgramResult other = run({"plot", "f.num", "-o", "p.jpg"});
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.err, "orvidan-num: Varovani: obrazek 'p.jpg' se zapise ve formatu SVG, jeho "
                       "jmeno ale nekonci .svg ani .png\n");
}

// Without librsvg a .png name is refused before anything is read or written.
TEST_F(NumRunTest, APngNameWithoutTheRendererIsRefused) {
  writeFile(scratch.file("f.num"), encodePoints({{0, 0}, {1, 1}}));
  const ProgramResult result = runProgram(
      "/usr/bin/env", {"ORVIDAN_NUM_RSVG_LIBRARY=/nonexistent/librsvg-2.so.2", ORVIDAN_NUM_PROGRAM,
                       "plot", "f.num", "-o", "p.png"},
      scratch.path());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "orvidan-num: Chyba: obrazek 'p.png' nelze zapsat jako PNG: knihovnu "
                        "librsvg nelze nacist (/nonexistent/librsvg-2.so.2: cannot open shared "
                        "object file: No such file or directory); zvolte jmeno .svg\n");
  EXPECT_FALSE(fileExists(scratch.file("p.png")));
}

}  // namespace
}  // namespace orvidan::num
