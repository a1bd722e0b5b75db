#ifndef VELLORA_BATCH_WORK_SPLIT_H
#define VELLORA_BATCH_WORK_SPLIT_H

#include <vector>

// Positions [first, last) of a folder's file list that one worker converts.
struct FileRange {
  int first;
  int last;
  bool operator==(const FileRange& other) const {
    return first == other.first && last == other.last;
  }
};

// How a folder's `count` files are shared among workers: ranges of
// count / numberOfThreads files (all of them when that is 0), the last range
// taking what is left once no more than one range's worth remains. So 10
// files and 4 threads give five workers of 2, and 7 files and 4 threads seven
// workers of 1. A thread count below 1 counts as 1; no files, no ranges.
std::vector<FileRange> SplitFileRanges(int count, int numberOfThreads);

#endif
