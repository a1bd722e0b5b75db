#include "batch/work_split.h"

#include <algorithm>

std::vector<FileRange> SplitFileRanges(int count, int numberOfThreads) {
  std::vector<FileRange> ranges;
  int chunk = count / std::max(numberOfThreads, 1);
  if (chunk == 0) chunk = count;
  int start = 0;
  int remaining = count;
  while (remaining > 0) {
    const int end = remaining > chunk ? start + chunk : count;
    ranges.push_back({start, end});
    remaining -= end - start;
    start = end;
  }
  return ranges;
}
