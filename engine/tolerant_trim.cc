#include "engine/tolerant_trim.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/margin_dust.h"
#include "engine/tonal_levels.h"

namespace {

constexpr long kNoiseDivisor = 2000;        // a line may hold length / 2000 ink and be blank
constexpr long kMarginSpecks = 2;           // a margin's line, this much whatever its length
constexpr double kMarkDepth = 0.05;         // a mark is at most this deep ...
constexpr double kMarkWidth = 0.25;         // ... this wide ...
constexpr double kMarkGap = 0.01;           // ... and this far from the next run
constexpr double kMarkJoin = 0.05;          // ink closer than this across is one stretch
constexpr double kScanEdge = 0.02;          // a mark this close to the page's edge may be long
constexpr int kMinMarkGap = 2;
constexpr int kPaperPeakFloor = 128;
constexpr double kPaperShare = 0.10;
constexpr int kBelowPaper = 64;
constexpr int kEdgeReach = 2;   // a mid tone is drawing where it differs from a sample this far off ...
constexpr int kEdgeStep = 24;   // ... by at least this much

// What is dark enough to be drawing: everything at or below the threshold
// (`solid`), and what lies well below the page's paper (up to `mid`) where the
// page changes, so that a page drawn in mid tones (a colour page's luma)
// keeps its drawing while a smooth shadow (a spread's gutter, a page lifting
// off the glass) is no drawing.
struct InkLimits {
  unsigned char solid;
  unsigned char mid;
};

InkLimits InkLimitsOf(const VImage& page, int pixel_threshold) {
  const auto threshold = static_cast<unsigned char>(pixel_threshold);
  const GrayHistogram histogram = HistogramOf(page.get_shared_channel(0));
  int paper = 255;
  for (int value = 255; value >= kPaperPeakFloor; --value) {
    if (histogram[value] > histogram[paper]) paper = value;
  }
  const double pixels = static_cast<double>(page.width()) * page.height();
  if (histogram[paper] < kPaperShare / 33 * pixels) return {threshold, threshold};
  return {threshold, static_cast<unsigned char>(std::max<int>(threshold, paper - kBelowPaper))};
}

// Per pixel, whether it is dark: kEdgeDark for what lies at or below the
// threshold or is a mid tone where the page changes (against a sample
// kEdgeReach away along either axis: a stroke, a dot, the edge of a fill; not
// the inside of a flat fill nor a gradient), kMidDark for any mid tone. Edge
// dark implies mid dark, so a sum of up to 8 flags keeps both counts apart.
constexpr unsigned char kEdgeDark = 1 | 16;
constexpr unsigned char kMidDark = 16;

unsigned char Difference(unsigned char a, unsigned char b) {
  return static_cast<unsigned char>(a > b ? a - b : b - a);
}

unsigned char FlagOf(InkLimits limits, unsigned char value, unsigned char before,
                     unsigned char after, unsigned char up, unsigned char down) {
  const bool changes = Difference(value, before) >= kEdgeStep || Difference(value, after) >= kEdgeStep ||
                       Difference(value, up) >= kEdgeStep || Difference(value, down) >= kEdgeStep;
  const bool mid = value <= limits.mid;
  return static_cast<unsigned char>((value <= limits.solid || (mid && changes) ? kEdgeDark : 0) |
                                    (mid ? kMidDark : 0));
}

// Flags of row y into flags[1 .. width]. Beyond the page a sample is
// compared with itself: no change. The columns away from the sides take no
// bounds checks, so that the compiler can do many at once.
void FlagRow(const VImage& page, InkLimits limits, int y, std::vector<unsigned char>& flags) {
  const int width = page.width();
  const unsigned char* row = page.data(0, y, 0, 0);
  const unsigned char* up = y >= kEdgeReach ? row - kEdgeReach * width : row;
  const unsigned char* down = y + kEdgeReach < page.height() ? row + kEdgeReach * width : row;
  unsigned char* out = flags.data() + 1;
  const auto side = [&](int x) {
    const unsigned char before = x >= kEdgeReach ? row[x - kEdgeReach] : row[x];
    const unsigned char after = x + kEdgeReach < width ? row[x + kEdgeReach] : row[x];
    out[x] = FlagOf(limits, row[x], before, after, up[x], down[x]);
  };
  const int inner_end = std::max(kEdgeReach, width - kEdgeReach);
  for (int x = 0; x < std::min(kEdgeReach, width); ++x) side(x);
  for (int x = kEdgeReach; x < inner_end; ++x) {
    out[x] = FlagOf(limits, row[x], row[x - kEdgeReach], row[x + kEdgeReach], up[x], down[x]);
  }
  for (int x = std::max(inner_end, std::min(kEdgeReach, width)); x < width; ++x) side(x);
}

// Ink per column and per row, of both kinds.
struct PageInk {
  // A line's count is at most its length, an int. Counts of that width keep
  // the per-pixel sums cheap.
  std::vector<int> columns, rows;          // edge-dark ink: finds the drawing's outer edges
  std::vector<int> all_columns, all_rows;  // every dark mid tone too: the drawing inside them
  PageInk(int width, int height)
      : columns(width, 0), rows(height, 0), all_columns(width, 0), all_rows(height, 0) {}

  void Subtract(const PageInk& part) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
      columns[k] -= part.columns[k];
      all_columns[k] -= part.all_columns[k];
    }
    for (std::size_t k = 0; k < rows.size(); ++k) {
      rows[k] -= part.rows[k];
      all_rows[k] -= part.all_rows[k];
    }
  }
};

// A part of the page: columns [left, right), rows [top, bottom).
struct Window {
  int left, top, right, bottom;
};

// Per pixel, what of it is ink: kEdgeInk when it is edge dark with at least
// two edge-dark neighbours of its eight, kAllInk when it is mid dark with at
// least two mid-dark neighbours. Made in one pass over the page, so that the
// ink of any part of it is a sum, with neighbours from the whole page.
constexpr unsigned char kEdgeInk = 1;
constexpr unsigned char kAllInk = 2;

class InkMap {
 public:
  InkMap(const VImage& page, InkLimits limits)
      : width_(page.width()), height_(page.height()),
        ink_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    // Rows of flags, padded by one on each side so that neighbours need no
    // bounds checks; three kept at a time, and beyond the page all clear.
    const std::size_t padded = static_cast<std::size_t>(width_) + 2;
    std::vector<unsigned char> above(padded, 0), here(padded, 0), below(padded, 0);
    std::vector<unsigned char> column_sums(padded, 0);
    if (height_ > 0) FlagRow(page, limits, 0, here);
    for (int y = 0; y < height_; ++y) {
      if (y + 1 < height_) {
        FlagRow(page, limits, y + 1, below);
      } else {
        std::fill(below.begin(), below.end(), 0);
      }
      for (std::size_t x = 0; x < padded; ++x) {
        column_sums[x] = static_cast<unsigned char>(above[x] + here[x] + below[x]);
      }
      unsigned char* out = ink_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      for (int x = 1; x <= width_; ++x) {
        const unsigned char flag = here[x];
        const auto sum =
            static_cast<unsigned char>(column_sums[x - 1] + column_sums[x] + column_sums[x + 1] - flag);
        const bool edge = (flag & 1) != 0 && (sum & 15) >= 2;
        const bool all = flag != 0 && (sum >> 4) >= 2;
        out[x - 1] = static_cast<unsigned char>((edge ? kEdgeInk : 0) | (all ? kAllInk : 0));
      }
      std::swap(above, here);
      std::swap(here, below);
    }
  }

  // Dust holds no margin: its edge ink goes, and the pixels it held are
  // returned. The drawing's own small marks lie close together and stay, as
  // does every mid tone inside the drawing.
  std::vector<DustRun> ClearDustSpecks(DustLimits limits, PageArea alone) {
    return ClearDust(ink_, width_, height_, kEdgeInk, limits, alone);
  }

  // The ink inside the window, counted into page-wide lines.
  PageInk Count(Window window) const {
    PageInk ink(width_, height_);
    for (int y = window.top; y < window.bottom; ++y) {
      const unsigned char* row = ink_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
      int edge = 0, all = 0;
      for (int x = window.left; x < window.right; ++x) {
        const int value = row[x];
        edge += value & kEdgeInk;
        all += value >> 1;
        ink.columns[x] += value & kEdgeInk;
        ink.all_columns[x] += value >> 1;
      }
      ink.rows[y] = edge;
      ink.all_rows[y] = all;
    }
    return ink;
  }

 private:
  int width_, height_;
  std::vector<unsigned char> ink_;
};

// The widest stretch of places holding ink, places less than `join` apart
// taken as one stretch: the words of a line of text are one stretch, the
// numbers in the two bottom corners of a spread two.
int WidestStretch(const std::vector<int>& ink, int join) {
  int widest = 0, first = -1, last = -1;
  for (int at = 0; at < static_cast<int>(ink.size()); ++at) {
    if (ink[at] == 0) continue;
    if (first < 0 || at - last > join) first = at;
    last = at;
    widest = std::max(widest, last - first + 1);
  }
  return widest;
}

// `floor`: ink a line may hold and be blank whatever its length.
std::vector<ContentSpan> RunsOfContent(const std::vector<int>& ink, int line_length,
                                       int tolerance_percent, long floor) {
  const long limit = std::max({static_cast<long>(tolerance_percent / 100.0 * line_length),
                               static_cast<long>(line_length) / kNoiseDivisor, floor});
  return RunsAbove(ink, limit);
}

// Whether a group of runs at an end of an axis is a mark: shallow and
// narrow, or anything at all in the outermost 2 % of the page (the line or
// shadow a scanner leaves along the page's cut edge, as long as the page).
// `across_of` gives the widest stretch of ink across a part of the axis.
template <typename AcrossOf>
bool IsMark(const ContentSpan& group, int depth, int across, const AcrossOf& across_of) {
  const double edge = kScanEdge * depth;
  if (group.second <= edge || group.first >= depth - edge) return true;
  return group.second - group.first <= kMarkDepth * depth && across_of(group) <= kMarkWidth * across;
}

// Drops the marks at both ends; returns the runs dropped. The outermost run
// is taken together with the runs closer to it than the gap a mark needs (a
// page number and a speck just below it are one mark); the group is a mark
// when a run lies at least that gap further inward.
template <typename AcrossOf>
std::vector<ContentSpan> DropMarks(std::vector<ContentSpan>& spans, int depth, int across,
                                   const AcrossOf& across_of) {
  const int min_gap = std::max(kMinMarkGap, static_cast<int>(kMarkGap * depth));
  const auto gap = [&](std::size_t outer, std::size_t inner) {
    return outer < inner ? spans[inner].first - spans[outer].second
                         : spans[outer].first - spans[inner].second;
  };
  std::vector<ContentSpan> dropped;
  for (;;) {
    std::size_t runs = 1;
    while (runs < spans.size() && gap(runs - 1, runs) < min_gap) ++runs;
    if (runs >= spans.size() ||
        !IsMark({spans.front().first, spans[runs - 1].second}, depth, across, across_of)) {
      break;
    }
    dropped.insert(dropped.end(), spans.begin(), spans.begin() + static_cast<long>(runs));
    spans.erase(spans.begin(), spans.begin() + static_cast<long>(runs));
  }
  for (;;) {
    const std::size_t last = spans.size() - 1;
    std::size_t runs = 1;
    while (runs < spans.size() && gap(last - runs + 1, last - runs) < min_gap) ++runs;
    if (runs >= spans.size() ||
        !IsMark({spans[last - runs + 1].first, spans.back().second}, depth, across, across_of)) {
      break;
    }
    dropped.insert(dropped.end(), spans.end() - static_cast<long>(runs), spans.end());
    spans.erase(spans.end() - static_cast<long>(runs), spans.end());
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

// The lines kept, before tightness, judged on the map; `ink` is its count.
TrimSpans SpansOf(const InkMap& map, PageInk ink, int width, int height,
                  const PageSettings& settings) {
  TrimSpans spans;
  spans.rows = RunsOfContent(ink.rows, width, settings.detectionTolerance, kMarginSpecks);
  const auto join = [](int across) { return std::max(kMinMarkGap, static_cast<int>(kMarkJoin * across)); };
  const auto widest_across_rows = [&](const ContentSpan& rows) {
    return WidestStretch(map.Count({0, rows.first, width, rows.second}).columns, join(width));
  };
  for (const ContentSpan& mark : DropMarks(spans.rows, height, width, widest_across_rows)) {
    ink.Subtract(map.Count({0, mark.first, width, mark.second}));
  }
  spans.columns = RunsOfContent(ink.columns, height, settings.detectionTolerance, kMarginSpecks);
  const auto widest_across_columns = [&](const ContentSpan& columns) {
    return WidestStretch(map.Count({columns.first, 0, columns.second, height}).rows, join(height));
  };
  DropMarks(spans.columns, width, height, widest_across_columns);

  // The gutters inside the drawing's outer edges, judged on what lies
  // within them: every dark mid tone is drawing there (a sky or a flat fill
  // across a row is no gutter to cut), and a line of the drawing crossing a
  // gutter holds it, however thin.
  if (!spans.rows.empty() && !spans.columns.empty()) {
    const Window drawing{spans.columns.front().first, spans.rows.front().first,
                         spans.columns.back().second, spans.rows.back().second};
    const PageInk inside = map.Count(drawing);
    spans.rows = RunsOfContent(inside.all_rows, drawing.right - drawing.left, settings.detectionTolerance, 0);
    spans.columns =
        RunsOfContent(inside.all_columns, drawing.bottom - drawing.top, settings.detectionTolerance, 0);
  }

  return spans;
}

// The box of the lines holding a quarter of their length in ink (a
// panel's border, a fill): when the edges kept lie on or outside it, it
// frames the drawing, and dust inside it (less the sight of dust's
// judgement) holds no margin. Empty when no such lines frame anything.
PageArea FramingBox(const PageInk& ink, int width, int height) {
  const auto framing = [](const std::vector<int>& counts, int length) {
    const int heavy = std::max(1, length / 4);
    int first = -1, last = -1;
    for (int k = 0; k < static_cast<int>(counts.size()); ++k) {
      if (counts[k] < heavy) continue;
      if (first < 0) first = k;
      last = k;
    }
    return std::pair{first, last + 1};
  };
  const auto [left, right] = framing(ink.columns, height);
  const auto [top, bottom] = framing(ink.rows, width);
  if (left < 0 || top < 0) return {0, 0, 0, 0};
  return {left, top, right, bottom};
}

PageArea Inside(PageArea box, int by) {
  const PageArea inside{box.left + by, box.top + by, box.right - by, box.bottom - by};
  if (inside.left >= inside.right || inside.top >= inside.bottom) return {0, 0, 0, 0};
  return inside;
}

bool Encloses(const TrimSpans& spans, PageArea area) {
  return !spans.columns.empty() && !spans.rows.empty() && spans.columns.front().first <= area.left &&
         spans.columns.back().second >= area.right && spans.rows.front().first <= area.top &&
         spans.rows.back().second >= area.bottom;
}

}  // namespace

TrimSpans FindTolerantSpans(const VImage& page, const PageSettings& settings) {
  const int width = page.width();
  const int height = page.height();
  const InkLimits limits = InkLimitsOf(page, settings.pixelThreshold);
  DustLimits dust = DustLimitsFor(width, height);
  // What lies in the outermost 2 % goes as a mark (below) and holds no dust.
  const int edge_columns = static_cast<int>(kScanEdge * width);
  const int edge_rows = static_cast<int>(kScanEdge * height);
  dust.holding = {edge_columns, edge_rows, width - edge_columns, height - edge_rows};
  InkMap map(page, limits);
  PageInk ink = map.Count({0, 0, width, height});
  // Dust is judged in the margins and along the drawing's edges only.
  const PageArea framing = FramingBox(ink, width, height);
  const PageArea alone = Inside(framing, DustSight(dust));
  for (const DustRun& run : map.ClearDustSpecks(dust, alone)) {
    ink.rows[run.y] -= run.end - run.first;
    for (int x = run.first; x < run.end; ++x) --ink.columns[x];
  }
  TrimSpans spans = SpansOf(map, std::move(ink), width, height, settings);
  if (alone.left < alone.right && !Encloses(spans, framing)) {
    // The framing lines frame no drawing (a scanner's shadow along the
    // page's edge, dropped as a mark): no part of the page can be left
    // alone.
    InkMap whole(page, limits);
    whole.ClearDustSpecks(dust, {0, 0, 0, 0});
    spans = SpansOf(whole, whole.Count({0, 0, width, height}), width, height, settings);
  }
  Tighten(spans.rows, settings.tightness, height);
  Tighten(spans.columns, settings.tightness, width);
  return spans;
}

void RemoveBlankLinesTolerantly(VImage& page, const PageSettings& settings) {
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
