// NumRunTest: the fixture of orvidan-num's whole-program tests: a fresh
// scratch folder for each test, and the built program run in it. The test
// target defines ORVIDAN_NUM_PROGRAM as the program's path.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"

namespace orvidan::num {

class NumRunTest : public ::testing::Test {
 protected:
  orvidan::testing::ProgramResult run(const std::vector<std::string>& args) {
    return orvidan::testing::runProgram(ORVIDAN_NUM_PROGRAM, args, scratch.path());
  }
  // As run(), with `input` on standard input.
  orvidan::testing::ProgramResult runWithInput(const std::vector<std::string>& args,
                                               const std::string& input) {
    return orvidan::testing::runProgram(ORVIDAN_NUM_PROGRAM, args, scratch.path(), 0, input);
  }

  orvidan::testing::ScratchDir scratch;
};

}  // namespace orvidan::num
