#ifndef VELLORA_ENGINE_TOLERANT_TRIM_H
#define VELLORA_ENGINE_TOLERANT_TRIM_H

#include <vector>

#include "engine/cimg_config.h"
#include "engine/page_settings.h"
#include "engine/remove_blank_lines.h"

// Blank removal that sees through scanner noise. Exact removal keeps every
// line holding one dark pixel, so dust, JPEG noise or a page number keeps a
// whole margin. Here:
//
// Ink. A pixel is dark at or below pixelThreshold. A mid tone, at or below
// the paper's value less 64, is dark where the page changes: where it
// differs by at least 24 from the sample 2 pixels off along either axis (a
// stroke, a dot, the edge of a fill; not a smooth shadow nor the inside of a
// flat fill). The paper is the most frequent value from 128 up, when it
// holds at least 0.3 % of the page (one value in 33 of a tenth). A colour
// page's luma or a page drawn in mid tones keeps its drawing this way, where
// the threshold alone would see nothing, while the shadow of a spread's
// gutter or of a page lifting off the glass, which crosses the margins, does
// not hold them. A dark pixel counts as ink when at
// least two of its eight neighbours are dark too. A speck of one or two
// pixels counts for nothing, while a line one pixel thin (a panel border,
// straight or slanted) still counts in full. No blur or median is used: both
// would erase such a border.
//
// Dust. An old or dirty scan strews specks evenly over its margins, too
// close together for marks set apart (below); they are no ink when the
// edges are sought. A speck is a connected part of the ink a few pixels
// across (twice 0.2 % of the page's longer side, 8 pixels at least); it is
// dust unless it lies within 0.4 % of the longer side (6 pixels at least)
// of a larger part (the dot of an i, a speck hugging a panel; not a line in
// the outermost 2 %, which goes as a mark below), belongs to
// a cluster of more than three specks so close (a screentone), or to a
// line of six specks or more sharing a row or a column within three times
// that reach (a dotted line); see engine/margin_dust.h. Only the margins and
// the drawing's edges are looked at: the inside of what the lines holding a
// quarter of their length in ink frame, less that look's reach, is not.
//
// Blank lines. A line is blank when its ink is at most 1/2000 of its length
// or the detectionTolerance share, whichever allows more; a line of the
// margins also when it holds two ink pixels or fewer (the specks of JPEG
// noise that hug a drawing's side, too close to it to be marks apart).
//
// Margin marks. At each end of an axis, the outermost run of content lines,
// taken together with the runs less than the gap below from it (a page
// number and a speck just under it), is a mark, and is dropped with the
// margin, when it is at most 5 % of the page deep, no stretch of its ink is
// wider than 25 % of the page across (ink less than 5 % of the page apart
// across is one stretch: the words of a caption are one, the numbers in the
// two bottom corners of a spread two), and a gap of at least 1 % of the page
// (2 lines at least)
// parts it from the next run inward: a page number, a dust speck, a small
// stamp. So is such a group, however long, that lies in the outermost 2 % of
// the page: the line or shadow a scanner leaves along the page's cut edge. Marks are dropped one after the other while the next one
// qualifies; the last run of an axis always stays. Rows are judged first;
// the ink of dropped rows is then taken out of the column counts, so a page
// number in a corner does not hold a side margin.
//
// Inner gutters are judged on the ink inside the drawing's outer edges
// (every dark mid tone counts there) by the blank-line rule alone: no mark is
// looked for between panels, and one pixel of a line crossing a gutter holds
// it. Tightness trims the runs as in exact removal. The
// drawing's panels are never cut: every line with a panel's border in it
// holds ink.
struct TrimSpans {
  std::vector<ContentSpan> columns;
  std::vector<ContentSpan> rows;
};

// The lines the rule above keeps, judged on channel 0.
TrimSpans FindTolerantSpans(const VImage& page, const PageSettings& settings);

// Cuts the lines FindTolerantSpans does not keep and closes the gaps; the
// page keeps channel 0 only, and its full size when nothing is kept along
// an axis.
void RemoveBlankLinesTolerantly(VImage& page, const PageSettings& settings);

#endif
