#include "engine/remove_blank_lines.h"

#include <stdexcept>
#include <string>

#include "engine/page_limits.h"

namespace {

// Dark pixels (zeros of channel 0) per column (axis 0) or per row (axis 1).
std::vector<long> CountDarkPixels(const VImage& mask, int axis) {
  const int width = mask.width();
  const int height = mask.height();
  std::vector<long> counts(axis == 0 ? width : height, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = mask.data(0, y, 0, 0);
    if (axis == 0) {
      for (int x = 0; x < width; ++x) counts[x] += row[x] == 0;
    } else {
      long dark = 0;
      for (int x = 0; x < width; ++x) dark += row[x] == 0;
      counts[y] = dark;
    }
  }
  return counts;
}

void ApplyTightness(std::vector<ContentSpan>& spans, int tightness) {
  if (tightness == 0) return;
  const int front = tightness / 2;
  const int back = tightness - front;
  std::vector<ContentSpan> kept;
  for (const ContentSpan& span : spans) {
    if (span.second - span.first > tightness) kept.emplace_back(span.first + front, span.second - back);
  }
  spans = std::move(kept);
}

long long TotalLength(const std::vector<ContentSpan>& spans) {
  long long total = 0;
  for (const ContentSpan& span : spans) total += static_cast<long long>(span.second) - span.first;
  return total;
}

}  // namespace

void BinarizeImage(VImage& image, unsigned char threshold) {
  for (unsigned char& sample : image) sample = sample > threshold ? 1 : 0;
}

std::vector<ContentSpan> FindContentSpans(const ConversionSettings& settings, const VImage& mask,
                                          int axis) {
  const int line_length = axis == 0 ? mask.height() : mask.width();
  const long limit = static_cast<long>(settings.detectionTolerance / 100.0 * line_length);
  const std::vector<long> dark = CountDarkPixels(mask, axis);

  std::vector<ContentSpan> spans;
  const int lines = static_cast<int>(dark.size());
  for (int k = 0; k < lines;) {
    if (dark[k] <= limit) {
      ++k;
      continue;
    }
    const int begin = k;
    while (k < lines && dark[k] > limit) ++k;
    spans.emplace_back(begin, k);
  }
  ApplyTightness(spans, settings.tightness);
  return spans;
}

void RemoveBlankLines(VImage& page, const ConversionSettings& settings) {
  // Only channel 0 decides, so only channel 0 is copied.
  VImage mask = page.get_channel(0);
  BinarizeImage(mask, static_cast<unsigned char>(settings.pixelThreshold));
  const std::vector<ContentSpan> columns = FindContentSpans(settings, mask, 0);
  const std::vector<ContentSpan> rows = FindContentSpans(settings, mask, 1);

  const long long new_width = TotalLength(columns);
  const long long new_height = TotalLength(rows);
  if (new_width <= 0 || new_height <= 0) {
    page.channel(0);
    return;
  }
  // Only a negative tightness from a hand-edited file widens spans; it must
  // not be able to ask for an absurd allocation.
  if (new_width > kMaxPngSide || new_height > kMaxPngSide) {
    throw std::length_error("the tightness setting widens the page beyond " +
                            std::to_string(kMaxPngSide) + " pixels");
  }

  VImage kept(static_cast<unsigned int>(new_width), static_cast<unsigned int>(new_height), 1, 1);
  int y_offset = 0;
  for (const ContentSpan& row : rows) {
    int x_offset = 0;
    for (const ContentSpan& column : columns) {
      kept.draw_image(x_offset, y_offset,
                      page.get_crop(column.first, row.first, 0, 0, column.second - 1,
                                    row.second - 1, 0, 0));
      x_offset += column.second - column.first;
    }
    y_offset += row.second - row.first;
  }
  kept.move_to(page);
}
