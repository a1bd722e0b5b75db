#include "batch/work_split.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  int count;
  int threads;
  std::vector<FileRange> ranges;
};

TEST(SplitFileRanges, SharesAFoldersFilesAsTheWorkersTableSays) {
  const SplitCase cases[] = {
      {0, 4, {}},
      {3, 4, {{0, 3}}},
      {8, 4, {{0, 2}, {2, 4}, {4, 6}, {6, 8}}},
      {10, 4, {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}}},
      {11, 4, {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 11}}},
      {7, 4, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},
      {9, 1, {{0, 9}}},
      // A thread count that only a hand-edited settings file can give.
      {5, 0, {{0, 5}}},
      {5, -3, {{0, 5}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFileRanges(c.count, c.threads), c.ranges)
        << c.count << " files, " << c.threads << " threads";
  }
}

}  // namespace
