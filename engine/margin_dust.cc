#include "engine/margin_dust.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace {

constexpr int kMinSpeck = 4;
constexpr int kSpeckDivisor = 500;  // a speck: the longer side / 500 across
constexpr int kMinReach = 6;
constexpr int kReachDivisor = 250;  // alone: nothing within the longer side / 250
constexpr int kCluster = 3;
constexpr int kLineReach = 3;  // specks in line: three times the reach apart ...
constexpr int kLineDots = 6;   // ... this many of them are a dotted line
// A page of more runs than an eighth of its pixels (and a million) is
// noise or texture through and through, no scan with dust in its margins;
// its map stays as it is rather than costing many times its size.
constexpr std::size_t kMinMaxRuns = std::size_t{1} << 20;
constexpr std::size_t kPixelsPerRun = 8;

using Index = std::uint32_t;

// Marked pixels [first, end) of one row.
struct Run {
  int first, end;
};

// The marked runs of every row; the runs of row y are
// runs[row_begin[y] .. row_begin[y + 1]), from left to right.
struct Runs {
  std::vector<Run> runs;
  std::vector<Index> row_begin;
  bool complete = true;
};

// The first byte in memory of the word that is not 0.
int FirstByteSet(std::uint64_t word) {
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_clzll(word) / 8;
#else
  return __builtin_ctzll(word) / 8;
#endif
}

Runs RunsOf(const std::vector<unsigned char>& map, int width, int height, unsigned char bit,
           PageArea alone) {
  Runs found;
  found.row_begin.reserve(static_cast<std::size_t>(height) + 1);
  std::uint64_t word_mask = 0;
  for (int k = 0; k < 8; ++k) word_mask = (word_mask << 8) | bit;
  const std::size_t most =
      std::max(kMinMaxRuns, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / kPixelsPerRun);
  // Eight pixels at a time: paper is most of a page, and the inside of a
  // fill is long.
  const auto scan = [&](const unsigned char* row, int x, int end) {
    const auto next = [&](bool marked) {
      for (; x + 8 <= end; x += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, row + x, sizeof word);
        const std::uint64_t found_here = (marked ? word : ~word) & word_mask;
        if (found_here != 0) {
          x += FirstByteSet(found_here);
          return;
        }
      }
      while (x < end && ((row[x] & bit) != 0) != marked) ++x;
    };
    while (x < end) {
      next(true);
      if (x >= end) break;
      const int first = x;
      next(false);
      found.runs.push_back({first, x});
    }
  };
  for (int y = 0; y < height; ++y) {
    found.row_begin.push_back(static_cast<Index>(found.runs.size()));
    const unsigned char* row = map.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (y >= alone.top && y < alone.bottom && alone.left < alone.right) {
      scan(row, 0, alone.left);
      scan(row, alone.right, width);
    } else {
      scan(row, 0, width);
    }
    if (found.runs.size() > most) {
      found.complete = false;
      return found;
    }
  }
  found.row_begin.push_back(static_cast<Index>(found.runs.size()));
  return found;
}

class Forest {
 public:
  explicit Forest(std::size_t size) : parent_(size) { std::iota(parent_.begin(), parent_.end(), Index{0}); }
  Index Find(Index at) {
    while (parent_[at] != at) {
      parent_[at] = parent_[parent_[at]];
      at = parent_[at];
    }
    return at;
  }
  // The lower index becomes the root, so that a part's root is its first run.
  void Join(Index a, Index b) {
    a = Find(a);
    b = Find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<Index> parent_;
};

// Joins the runs of each row with those of the row above that touch them,
// along a side or at a corner.
void JoinTouchingRuns(const Runs& runs, Forest& parts) {
  for (std::size_t y = 1; y + 1 < runs.row_begin.size(); ++y) {
    Index above = runs.row_begin[y - 1];
    const Index above_end = runs.row_begin[y];
    Index here = runs.row_begin[y];
    const Index here_end = runs.row_begin[y + 1];
    while (above < above_end && here < here_end) {
      const Run& a = runs.runs[above];
      const Run& h = runs.runs[here];
      if (a.first <= h.end && h.first <= a.end) parts.Join(above, here);
      if (a.end < h.end) {
        ++above;
      } else {
        ++here;
      }
    }
  }
}

struct Box {
  int left, top, right, bottom;  // inclusive
  int area;
};

bool IsSpeck(const Box& b, const DustLimits& limits) {
  return b.right - b.left < limits.across && b.bottom - b.top < limits.across && b.area <= limits.area;
}

bool Holds(const Box& b, const PageArea& area) {
  return b.right >= area.left && b.left < area.right && b.bottom >= area.top && b.top < area.bottom;
}

// Each part's box, kept at its root; root[k] is the root of run k.
void BoxParts(const Runs& runs, int height, Forest& parts, std::vector<Index>& root, std::vector<Box>& box) {
  for (int y = 0; y < height; ++y) {
    for (Index k = runs.row_begin[y]; k < runs.row_begin[y + 1]; ++k) {
      root[k] = parts.Find(k);
      const Run& run = runs.runs[k];
      if (root[k] == k) {
        box[k] = {run.first, y, run.end - 1, y, run.end - run.first};
      } else {
        Box& b = box[root[k]];
        b.left = std::min(b.left, run.first);
        b.right = std::max(b.right, run.end - 1);
        b.bottom = y;  // rows come in order
        b.area += run.end - run.first;
      }
    }
  }
}

// How the specks lie to each other: the clusters and lines they make, and
// which of them a larger part holds.
struct SpeckGroups {
  explicit SpeckGroups(Index count) : clusters(count), lines(count), held(count, 0) {}
  Forest clusters, lines;
  std::vector<char> held;
};

// Specks within reach of each other make clusters; a speck within reach
// of a larger part is held by it. Specks in line (sharing a row or a
// column) within three times that reach make lines: the dots of a dotted
// line. A speck that has found more neighbours than dust may have needs
// to look no further.
SpeckGroups GroupSpecks(const Runs& runs, int height, const std::vector<Index>& root, const std::vector<Box>& box,
                        const DustLimits& limits) {
  const auto count = static_cast<Index>(runs.runs.size());
  SpeckGroups groups(count);
  std::vector<char>& held = groups.held;
  std::vector<Index> neighbours;
  const int line_reach = kLineReach * limits.reach;
  for (Index speck = 0; speck < count; ++speck) {
    if (root[speck] != speck || !IsSpeck(box[speck], limits)) continue;
    const Box b = box[speck];
    // Joins the specks with pixels in [top, bottom] x [left, right] to this
    // one in `joined`, up to `most` of them; with `larger_holds`, a larger
    // part there holds this speck.
    const auto look = [&](int top, int bottom, int left, int right, Forest& joined, int most,
                          bool larger_holds) {
      neighbours.clear();
      const auto done = [&] { return held[speck] || static_cast<int>(neighbours.size()) >= most; };
      for (int y = std::max(0, top); y <= std::min(height - 1, bottom) && !done(); ++y) {
        const auto row_end = runs.runs.begin() + runs.row_begin[y + 1];
        auto at = std::partition_point(runs.runs.begin() + runs.row_begin[y], row_end,
                                       [&](const Run& run) { return run.end <= left; });
        for (; at != row_end && at->first <= right && !done(); ++at) {
          const Index other = root[static_cast<Index>(at - runs.runs.begin())];
          if (other == speck) continue;
          if (!IsSpeck(box[other], limits)) {
            if (larger_holds && Holds(box[other], limits.holding)) held[speck] = 1;
            continue;
          }
          if (std::find(neighbours.begin(), neighbours.end(), other) == neighbours.end()) {
            neighbours.push_back(other);
            joined.Join(speck, other);
          }
        }
      }
    };
    look(b.top - limits.reach, b.bottom + limits.reach, b.left - limits.reach, b.right + limits.reach,
         groups.clusters, limits.cluster, true);
    // Two in line are enough: each dot of a line joins those before it.
    look(b.top, b.bottom, b.left - line_reach, b.right + line_reach, groups.lines, 2, false);
    look(b.top - line_reach, b.bottom + line_reach, b.left, b.right, groups.lines, 2, false);
  }
  return groups;
}

}  // namespace

DustLimits DustLimitsFor(int width, int height) {
  const int longer = std::max(width, height);
  const int side = std::max(kMinSpeck, longer / kSpeckDivisor);
  return {2 * side, side * side * 3 / 2, std::max(kMinReach, longer / kReachDivisor), kCluster,
          {0, 0, width, height}};
}

int DustSight(DustLimits limits) { return kLineDots * kLineReach * limits.reach + limits.across; }

std::vector<DustRun> ClearDust(std::vector<unsigned char>& map, int width, int height, unsigned char bit,
                               DustLimits limits, PageArea alone) {
  const Runs runs = RunsOf(map, width, height, bit, alone);
  if (!runs.complete || runs.runs.empty()) return {};
  const auto count = static_cast<Index>(runs.runs.size());
  Forest parts(count);
  JoinTouchingRuns(runs, parts);
  std::vector<Index> root(count);
  std::vector<Box> box(count);
  BoxParts(runs, height, parts, root, box);
  const auto is_speck = [&](Index part) { return IsSpeck(box[part], limits); };
  SpeckGroups groups = GroupSpecks(runs, height, root, box, limits);

  std::vector<int> specks_in(count, 0), in_line(count, 0);
  for (Index speck = 0; speck < count; ++speck) {
    if (root[speck] != speck || !is_speck(speck)) continue;
    ++specks_in[groups.clusters.Find(speck)];
    ++in_line[groups.lines.Find(speck)];
  }
  const auto is_dust = [&](Index part) {
    return is_speck(part) && !groups.held[part] && specks_in[groups.clusters.Find(part)] <= limits.cluster &&
           in_line[groups.lines.Find(part)] < kLineDots;
  };
  const auto keep = static_cast<unsigned char>(~bit);
  std::vector<DustRun> cleared;
  for (int y = 0; y < height; ++y) {
    unsigned char* row = map.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (Index k = runs.row_begin[y]; k < runs.row_begin[y + 1]; ++k) {
      if (!is_dust(root[k])) continue;
      for (int x = runs.runs[k].first; x < runs.runs[k].end; ++x) row[x] &= keep;
      cleared.push_back({y, runs.runs[k].first, runs.runs[k].end});
    }
  }
  return cleared;
}
