#ifndef VELLORA_ENGINE_TONAL_LEVELS_H
#define VELLORA_ENGINE_TONAL_LEVELS_H

#include <array>
#include <optional>

#include "engine/cimg_config.h"
#include "engine/tone_table.h"

// Automatic levels: a scanned page's paper is rarely white (yellowed
// newsprint lies around 190..220) nor its ink black, and e-ink shows both as
// grays. The rule, from the histogram of the page's one gray channel:
//
// Paper. The paper peak is the most frequent value from 168 up (the
// brighter one on a tie). It is paper-like when the values within 16 of it
// hold at least 10 % of the page and at least 60 % of the values within 48
// of it: paper stands out of its surroundings, a fog, a gradient or mid-gray
// art does not.
// A page without a paper-like peak (a uniform mid gray, a dark or flat cover)
// is left as it is. The white point is the paper peak's lower foot: from the
// peak down, as long as each value is at least an eighth as frequent as the
// peak, at most 16 values below it and never below 160. Everything from the
// white point up becomes 255, so the noise of the paper goes too.
//
// Ink. Ink is the darkest cluster of the page, not its most frequent dark
// value (a dark screentone may well outnumber the line art). The search
// starts where the darkest 0.5 % of the page ends, so specks decide nothing:
// the ink peak is the most frequent value from there to 16 above, climbed
// on while the counts keep rising, never above 104 (old newsprint prints its
// black at 80..100). It is taken when the values within 16 of it hold at
// least 0.5 % of the page; otherwise the black point is 0. The black point
// is the ink peak's upper foot, found as the white point is, at most 16
// above the peak; a cluster that has no foot that close runs on into the
// dark colours of the art, and then the black point is the peak itself, so
// that those colours stay gray.
//
// Stretch. Values at or below the black point become 0, at or above the
// white point 255, and those between are spread linearly (rounded). The
// stretch is bounded: when the white and black points are closer than 85
// the black point is lowered until they are 85 apart, so no gray is
// stretched by more than a factor 3 and mid-gray art stays gray.
//
// Single specks decide nothing: peaks are modes and feet are found from the
// peak's own height, not from the darkest or brightest sample.

struct LevelPoints {
  int black = 0;  // values at or below become 0
  int white = 255;  // values at or above become 255
};

using GrayHistogram = std::array<unsigned long, 256>;

GrayHistogram HistogramOf(const VImage& gray);

// The points of the rule above, or nothing for a page to leave as it is:
// the paper from `page`, the ink from `shown`, the same page as the screen
// shows it (scaled; its margins may be trimmed), on which thin strokes are
// lighter than in the scan.
std::optional<LevelPoints> FindLevelPoints(const GrayHistogram& page, const GrayHistogram& shown);

// Paper and ink from the one histogram.
inline std::optional<LevelPoints> FindLevelPoints(const GrayHistogram& histogram) {
  return FindLevelPoints(histogram, histogram);
}

// The linear stretch between the points.
ToneTable LevelsToneTable(const LevelPoints& points);

#endif
