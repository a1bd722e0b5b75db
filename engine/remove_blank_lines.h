#ifndef VELLORA_ENGINE_REMOVE_BLANK_LINES_H
#define VELLORA_ENGINE_REMOVE_BLANK_LINES_H

#include <utility>
#include <vector>

#include "engine/cimg_config.h"
#include "engine/page_settings.h"

// A run of content lines [first, second): the lines first .. second - 1.
using ContentSpan = std::pair<int, int>;

// The runs of lines whose count (of dark pixels, of ink) is above `limit`.
template <typename Count>
std::vector<ContentSpan> RunsAbove(const std::vector<Count>& counts, long limit) {
  std::vector<ContentSpan> spans;
  const int lines = static_cast<int>(counts.size());
  for (int k = 0; k < lines;) {
    if (counts[k] <= limit) {
      ++k;
      continue;
    }
    const int begin = k;
    while (k < lines && counts[k] > limit) ++k;
    spans.emplace_back(begin, k);
  }
  return spans;
}

// Cuts every blank column and row out of the page's channel 0 and closes the
// gaps; the page keeps channel 0 only. A page with nothing to keep along an
// axis keeps its full size.
void RemoveBlankLines(VImage& page, const PageSettings& settings);

// Every sample becomes 1 when brighter than threshold, else 0 (dark).
void BinarizeImage(VImage& image, unsigned char threshold);

// The runs of content lines of the mask's channel 0 along one axis (0:
// columns, 1: rows), trimmed by the settings' tightness.
std::vector<ContentSpan> FindContentSpans(const PageSettings& settings, const VImage& mask,
                                          int axis);

#endif
