#include "source/natural_order.h"

#include <algorithm>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A run: [begin, end) of the name, all digits or free of digits.
struct Run {
  std::string::const_iterator begin;
  std::string::const_iterator end;
  bool digits;
};

Run NextRun(std::string::const_iterator from, std::string::const_iterator end) {
  const bool digits = IsDigit(*from);
  auto stop = std::find_if(from, end, [digits](char c) { return IsDigit(c) != digits; });
  return {from, stop, digits};
}

// Numeric value order of two digit runs of any length: leading zeros do not
// count, then the longer number is the larger, then the digits decide.
int CompareNumbers(const Run& left, const Run& right) {
  auto skipZeros = [](const Run& run) {
    return std::find_if(run.begin, run.end, [](char c) { return c != '0'; });
  };
  const auto leftStart = skipZeros(left);
  const auto rightStart = skipZeros(right);
  const auto leftLength = left.end - leftStart;
  const auto rightLength = right.end - rightStart;
  if (leftLength != rightLength) return leftLength < rightLength ? -1 : 1;
  const auto mismatch = std::mismatch(leftStart, left.end, rightStart);
  if (mismatch.first == left.end) return 0;
  return *mismatch.first < *mismatch.second ? -1 : 1;
}

int CompareTexts(const Run& left, const Run& right) {
  auto l = left.begin;
  auto r = right.begin;
  for (; l != left.end && r != right.end; ++l, ++r) {
    const auto a = static_cast<unsigned char>(FoldCase(*l));
    const auto b = static_cast<unsigned char>(FoldCase(*r));
    if (a != b) return a < b ? -1 : 1;
  }
  if (l == left.end && r == right.end) return 0;
  return l == left.end ? -1 : 1;
}

int CompareRuns(const Run& left, const Run& right) {
  if (left.digits != right.digits) return left.digits ? -1 : 1;
  return left.digits ? CompareNumbers(left, right) : CompareTexts(left, right);
}

}  // namespace

bool NaturalLess(const std::string& left, const std::string& right) {
  auto l = left.begin();
  auto r = right.begin();
  while (l != left.end() && r != right.end()) {
    const Run leftRun = NextRun(l, left.end());
    const Run rightRun = NextRun(r, right.end());
    if (const int order = CompareRuns(leftRun, rightRun)) return order < 0;
    l = leftRun.end;
    r = rightRun.end;
  }
  if (l != left.end() || r != right.end()) return l == left.end();
  return left < right;
}
