#include "source/natural_order.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct OrderCase {
  const char* smaller;
  const char* larger;
};

TEST(NaturalOrder, OrdersEachPairAsExpectedAndNeverBothWays) {
  const OrderCase cases[] = {
      {"page2.png", "page10.png"},        // numbers by value
      {"Vol 9", "Vol 10"},
      {"a99999999999999999999999", "a100000000000000000000000"},  // any length
      {"x7", "x08"},                      // 7 < 8 despite the leading zero
      {"007", "7"},                       // equal in value: byte order decides
      {"Page10.png", "page.png"},         // "page" is a prefix of "page.png"
      {"apple", "Banana"},                // case folded
      {"ab", "abc"},                      // a prefix run first
      {"a1", "ab"},                       // "a" is a prefix of "ab"
      {"1abc", "abc"},                    // a digit run before any other run
      {"a", "a1"},                        // fewer runs first
      {"ABC", "abc"},                     // all runs equal: byte order
      {"_x", "ax"},                       // '_' sorts after 'Z' but before 'a' when folded to lower
      {"file 2 b", "file 10 a"},
      {"", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(NaturalLess(c.smaller, c.larger)) << c.smaller << " < " << c.larger;
    EXPECT_FALSE(NaturalLess(c.larger, c.smaller)) << c.larger << " !< " << c.smaller;
  }
}

TEST(NaturalOrder, IsIrreflexiveAndSortsAListOfScans) {
  EXPECT_FALSE(NaturalLess("page10.png", "page10.png"));
  std::vector<std::string> names = {"page10.png", "Page1.png", "page2.png",
                                    "cover.jpg",  "page01a.png", "page1.png"};
  std::sort(names.begin(), names.end(), NaturalLess);
  const std::vector<std::string> expected = {"cover.jpg", "Page1.png",  "page1.png",
                                             "page01a.png", "page2.png", "page10.png"};
  EXPECT_EQ(names, expected);
}

}  // namespace
