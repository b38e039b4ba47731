/*
 * Checks which Czech word form countForm picks for a count, by running one table of counts through
 * two word sets and spot-checking two more.
 */
#include "count_words.h"

#include <gtest/gtest.h>

#include <string>

namespace orvidan::num {
namespace {

TEST(CountWords, TheFormFollowsTheCountAsInCzech) {
  struct Case {
    long long count;
    const char* points;
    const char* layers;
  };
  // 21 and 22 take the form of 5, so the last digit does not decide; -1 and -3 take the forms of 1
  // and 3, so the sign does not matter.
  const Case cases[] = {
      {0, "bodu", "vrstev"},   {1, "bod", "vrstva"},    {2, "body", "vrstvy"},
      {4, "body", "vrstvy"},   {5, "bodu", "vrstev"},   {11, "bodu", "vrstev"},
      {12, "bodu", "vrstev"},  {21, "bodu", "vrstev"},  {22, "bodu", "vrstev"},
      {-1, "bod", "vrstva"},   {-3, "body", "vrstvy"},  {-5, "bodu", "vrstev"},
      {9007199254740993LL, "bodu", "vrstev"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(countForm(c.count, kPointWords)), c.points) << c.count;
    EXPECT_EQ(std::string(countForm(c.count, kLayerWords)), c.layers) << c.count;
  }
  EXPECT_EQ(std::string(countForm(1, kByteWords)), "byte");
  EXPECT_EQ(std::string(countForm(3, kFeatureWords)), "prvky");
}

}  // namespace
}  // namespace orvidan::num
