#include "engine/tolerant_trim.h"

#include <algorithm>
#include <cstring>

#include "engine/tonal_levels.h"

namespace {

constexpr long kNoiseDivisor = 2000;        // a line may hold length / 2000 ink and be blank
constexpr double kMarkDepth = 0.05;         // a mark is at most this deep ...
constexpr double kMarkWidth = 0.25;         // ... this wide ...
constexpr double kMarkGap = 0.01;           // ... and this far from the next run
constexpr int kMinMarkGap = 2;
constexpr int kPaperPeakFloor = 128;
constexpr double kPaperShare = 0.10;
constexpr int kBelowPaper = 64;

// Dark enough to be drawing: at or below the threshold, or well below the
// page's paper, so that a page drawn in mid tones (a colour page's luma)
// keeps its drawing.
unsigned char InkLimit(const VImage& page, int pixel_threshold) {
  const auto threshold = static_cast<unsigned char>(pixel_threshold);
  const GrayHistogram histogram = HistogramOf(page.get_shared_channel(0));
  int paper = 255;
  for (int value = 255; value >= kPaperPeakFloor; --value) {
    if (histogram[value] > histogram[paper]) paper = value;
  }
  const double pixels = static_cast<double>(page.width()) * page.height();
  if (histogram[paper] < kPaperShare / 33 * pixels) return threshold;
  return static_cast<unsigned char>(std::max<int>(threshold, paper - kBelowPaper));
}

// Ink per line, and where along the line its first and last ink lie.
struct LineInk {
  std::vector<long> count;
  std::vector<int> first;
  std::vector<int> last;

  explicit LineInk(int lines) : count(lines, 0), first(lines, -1), last(lines, -1) {}
  void Add(int line, int at) {
    if (count[line]++ == 0) first[line] = at;
    last[line] = at;  // every line is gone through from its start
  }
};

struct PageInk {
  LineInk columns;
  LineInk rows;
  PageInk(int width, int height) : columns(width), rows(height) {}
};

// The ink of rows [top, bottom), each dark pixel with at least two dark
// neighbours. Rows of dark flags are made once each and kept three at a time.
PageInk CountInk(const VImage& page, unsigned char threshold, int top, int bottom) {
  const int width = page.width();
  const int height = page.height();
  PageInk ink(width, height);
  // Padded by one on each side so that neighbours need no bounds checks.
  std::vector<unsigned char> above(width + 2, 0), here(width + 2, 0), below(width + 2, 0);
  auto dark_row = [&](int y, std::vector<unsigned char>& flags) {
    if (y < 0 || y >= height) {
      std::fill(flags.begin(), flags.end(), 0);
      return false;
    }
    const unsigned char* row = page.data(0, y, 0, 0);
    unsigned any = 0;
    for (int x = 0; x < width; ++x) {
      flags[x + 1] = row[x] <= threshold;
      any |= flags[x + 1];
    }
    return any != 0;
  };
  dark_row(top - 1, above);
  bool here_dark = dark_row(top, here);
  for (int y = top; y < bottom; ++y) {
    const bool below_dark = dark_row(y + 1, below);
    if (here_dark) {
      for (int x = 1; x <= width; ++x) {
        if (!here[x]) continue;
        const int neighbours = above[x - 1] + above[x] + above[x + 1] + here[x - 1] + here[x + 1] +
                               below[x - 1] + below[x] + below[x + 1];
        if (neighbours < 2) continue;
        ink.rows.Add(y, x - 1);
        ink.columns.Add(x - 1, y);
      }
    }
    std::swap(above, here);
    std::swap(here, below);
    here_dark = below_dark;
  }
  return ink;
}

std::vector<ContentSpan> RunsOfContent(const std::vector<long>& ink, int line_length,
                                       int tolerance_percent) {
  const long limit = std::max(static_cast<long>(tolerance_percent / 100.0 * line_length),
                              static_cast<long>(line_length) / kNoiseDivisor);
  std::vector<ContentSpan> spans;
  const int lines = static_cast<int>(ink.size());
  for (int k = 0; k < lines;) {
    if (ink[k] <= limit) {
      ++k;
      continue;
    }
    const int begin = k;
    while (k < lines && ink[k] > limit) ++k;
    spans.emplace_back(begin, k);
  }
  return spans;
}

// How far across the page the ink of the span's lines reaches.
int InkWidth(const LineInk& lines, const ContentSpan& span) {
  int first = -1, last = -1;
  for (int k = span.first; k < span.second; ++k) {
    if (lines.count[k] == 0) continue;
    if (first < 0 || lines.first[k] < first) first = lines.first[k];
    last = std::max(last, lines.last[k]);
  }
  return first < 0 ? 0 : last - first + 1;
}

bool IsMark(const LineInk& lines, const ContentSpan& span, int gap, int depth, int across) {
  const int min_gap = std::max(kMinMarkGap, static_cast<int>(kMarkGap * depth));
  return span.second - span.first <= kMarkDepth * depth && gap >= min_gap &&
         InkWidth(lines, span) <= kMarkWidth * across;
}

// Drops the marks at both ends; returns what was dropped.
std::vector<ContentSpan> DropMarks(std::vector<ContentSpan>& spans, const LineInk& lines,
                                   int depth, int across) {
  std::vector<ContentSpan> dropped;
  while (spans.size() > 1 &&
         IsMark(lines, spans.front(), spans[1].first - spans[0].second, depth, across)) {
    dropped.push_back(spans.front());
    spans.erase(spans.begin());
  }
  while (spans.size() > 1 && IsMark(lines, spans.back(),
                                    spans.back().first - spans[spans.size() - 2].second, depth,
                                    across)) {
    dropped.push_back(spans.back());
    spans.pop_back();
  }
  return dropped;
}

// As exact removal does it; spans a negative tightness widens stop at the
// page's edges.
void Tighten(std::vector<ContentSpan>& spans, int tightness, int lines) {
  if (tightness == 0) return;
  const int front = tightness / 2;
  const int back = tightness - front;
  std::vector<ContentSpan> kept;
  for (const ContentSpan& span : spans) {
    if (span.second - span.first <= tightness) continue;
    const ContentSpan tightened(std::max(0, span.first + front), std::min(lines, span.second - back));
    if (!kept.empty() && tightened.first < kept.back().second) {
      kept.back().second = std::max(kept.back().second, tightened.second);
    } else {
      kept.push_back(tightened);
    }
  }
  spans = std::move(kept);
}

long TotalLength(const std::vector<ContentSpan>& spans) {
  long total = 0;
  for (const ContentSpan& span : spans) total += span.second - span.first;
  return total;
}

}  // namespace

TrimSpans FindTolerantSpans(const VImage& page, const ConversionSettings& settings) {
  const int width = page.width();
  const int height = page.height();
  const unsigned char threshold = InkLimit(page, settings.pixelThreshold);
  PageInk ink = CountInk(page, threshold, 0, height);

  TrimSpans spans;
  spans.rows = RunsOfContent(ink.rows.count, width, settings.detectionTolerance);
  for (const ContentSpan& mark : DropMarks(spans.rows, ink.rows, height, width)) {
    const PageInk marked = CountInk(page, threshold, mark.first, mark.second);
    for (int x = 0; x < width; ++x) ink.columns.count[x] -= marked.columns.count[x];
  }
  spans.columns = RunsOfContent(ink.columns.count, height, settings.detectionTolerance);
  DropMarks(spans.columns, ink.columns, width, height);

  Tighten(spans.rows, settings.tightness, height);
  Tighten(spans.columns, settings.tightness, width);
  return spans;
}

void RemoveBlankLinesTolerantly(VImage& page, const ConversionSettings& settings) {
  const TrimSpans spans = FindTolerantSpans(page, settings);
  const long new_width = TotalLength(spans.columns);
  const long new_height = TotalLength(spans.rows);
  if (page.spectrum() > 1) page.channel(0);
  if (new_width <= 0 || new_height <= 0 ||
      (new_width == page.width() && new_height == page.height())) {
    return;
  }
  VImage kept(static_cast<unsigned>(new_width), static_cast<unsigned>(new_height), 1, 1);
  int target_y = 0;
  for (const ContentSpan& rows : spans.rows) {
    for (int y = rows.first; y < rows.second; ++y, ++target_y) {
      const unsigned char* source = page.data(0, y, 0, 0);
      unsigned char* target = kept.data(0, target_y, 0, 0);
      for (const ContentSpan& columns : spans.columns) {
        const auto length = static_cast<std::size_t>(columns.second - columns.first);
        std::memcpy(target, source + columns.first, length);
        target += length;
      }
    }
  }
  kept.move_to(page);
}
