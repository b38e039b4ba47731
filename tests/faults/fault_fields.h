// The fields the fault tests trace, with what a faultless run makes of them.
#pragma once

#include <vector>

#include "program_run.h"

namespace orvidan::testing {

// The worked example: traced with rd 1 and cyd 0.5 it gives the records
// (0.25, 0.5) and (3.5, 0), leaves point 3 untraced and meets 1 islet.
inline const std::vector<Point> kWorkedExample = {{0, 0}, {0.5, 1}, {3, 0}, {3.5, 4}, {4, 0}};
inline const std::vector<Point> kWorkedExampleRecords = {{0.25, 0.5}, {3.5, 0}};

// 5000 points 1 apart: with rd 0.5 and cyd 1 every point is a record of its
// own and every record but the first follows an islet, so record i is made
// with i + 1 points absorbed and i islets met. More records than the writer
// buffers at once.
inline std::vector<Point> row() {
  std::vector<Point> points;
  for (int i = 0; i < 5000; ++i) points.emplace_back(i, 0);
  return points;
}

}  // namespace orvidan::testing
