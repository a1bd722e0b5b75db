#ifndef VELLORA_ENGINE_WEBTOON_CUTS_H
#define VELLORA_ENGINE_WEBTOON_CUTS_H

#include <vector>

#include "engine/cimg_config.h"

// Where a long vertical strip (a webtoon's pages joined) is cut into pages.

// A sample may differ this much from the others of its row and the row
// still counts as a gap between panels: JPEG ringing on a flat gutter.
constexpr int kGapRowTolerance = 8;

// For each row of `piece`, whether it is one uniform colour: in every
// channel, max - min <= kGapRowTolerance. Appended to `gaps`.
void AppendGapRows(const VImage& piece, std::vector<bool>& gaps);

// Rows [top, bottom) of the strip make one page.
struct StripSpan {
  int top = 0;
  int bottom = 0;
};

// Cuts a strip whose rows are `gaps` (true: a gap row) into spans of at
// most `pageHeight` rows. Each cut falls in a run of gap rows (its first
// row, the next span's top, is a gap row): the run nearest above the full
// page height, as long as the page keeps at least 60 % of that height, else
// the nearest run above it that has drawing before it (a shorter page rather
// than a panel cut that would fit the next page); the cut goes in the middle
// of the part of the run that fits. Where no gap is in reach at all a panel
// is taller than a page: it is cut at the full height, and
// the next span repeats the last 5 % of this one so no line of a drawing is
// lost at the cut. A last span of nothing but gap rows is left out, unless
// it would be the only one.
std::vector<StripSpan> PlanStripSpans(const std::vector<bool>& gaps, int pageHeight);

// The rows of the next span repeated after a cut through a panel.
int StripOverlap(int pageHeight);

#endif
