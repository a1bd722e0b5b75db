#include "engine/remove_blank_lines.h"

#include <cstring>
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

// The runs of lines holding more dark pixels than the tolerance allows,
// trimmed by the tightness.
std::vector<ContentSpan> SpansOfContent(const std::vector<long>& dark, int line_length,
                                        const PageSettings& settings) {
  const long limit = static_cast<long>(settings.detectionTolerance / 100.0 * line_length);
  std::vector<ContentSpan> spans = RunsAbove(dark, limit);
  ApplyTightness(spans, settings.tightness);
  return spans;
}

// The dark pixels of channel 0 per column and per row in one pass over the
// page: the same counts a binarised copy would give, without making it.
void CountDarkPixelsOfPage(const VImage& page, unsigned char threshold, std::vector<long>& columns,
                           std::vector<long>& rows) {
  const int width = page.width();
  const int height = page.height();
  std::vector<unsigned> per_column(width, 0);
  rows.assign(height, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = page.data(0, y, 0, 0);
    unsigned dark = 0;
    for (int x = 0; x < width; ++x) {
      const unsigned is_dark = row[x] <= threshold;
      per_column[x] += is_dark;
      dark += is_dark;
    }
    rows[y] = dark;
  }
  columns.assign(per_column.begin(), per_column.end());
}

bool WithinPage(const std::vector<ContentSpan>& spans, int lines) {
  for (const ContentSpan& span : spans) {
    if (span.first < 0 || span.second > lines) return false;
  }
  return true;
}

// Places the kept blocks side by side: a row of memory copies per row span
// instead of a cropped image per block.
void CopyKeptBlocks(const VImage& page, const std::vector<ContentSpan>& columns,
                    const std::vector<ContentSpan>& rows, VImage& kept) {
  int target_y = 0;
  for (const ContentSpan& row_span : rows) {
    for (int y = row_span.first; y < row_span.second; ++y, ++target_y) {
      const unsigned char* source = page.data(0, y, 0, 0);
      unsigned char* target = kept.data(0, target_y, 0, 0);
      for (const ContentSpan& column : columns) {
        const std::size_t length = static_cast<std::size_t>(column.second - column.first);
        std::memcpy(target, source + column.first, length);
        target += length;
      }
    }
  }
}

// The same through the library's crop, whose outside is black: only a
// negative tightness from a hand-edited file widens spans beyond the page.
void DrawKeptBlocks(const VImage& page, const std::vector<ContentSpan>& columns,
                    const std::vector<ContentSpan>& rows, VImage& kept) {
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

std::vector<ContentSpan> FindContentSpans(const PageSettings& settings, const VImage& mask,
                                          int axis) {
  const int line_length = axis == 0 ? mask.height() : mask.width();
  return SpansOfContent(CountDarkPixels(mask, axis), line_length, settings);
}

void RemoveBlankLines(VImage& page, const PageSettings& settings) {
  std::vector<long> dark_columns, dark_rows;
  CountDarkPixelsOfPage(page, static_cast<unsigned char>(settings.pixelThreshold), dark_columns,
                        dark_rows);
  const std::vector<ContentSpan> columns = SpansOfContent(dark_columns, page.height(), settings);
  const std::vector<ContentSpan> rows = SpansOfContent(dark_rows, page.width(), settings);

  const long long new_width = TotalLength(columns);
  const long long new_height = TotalLength(rows);
  const bool keeps_everything = columns.size() == 1 && rows.size() == 1 &&
                                columns[0] == ContentSpan(0, page.width()) &&
                                rows[0] == ContentSpan(0, page.height());
  if (new_width <= 0 || new_height <= 0 || keeps_everything) {
    if (page.spectrum() > 1) page.channel(0);
    return;
  }
  // Only a negative tightness from a hand-edited file widens spans; it must
  // not be able to ask for an absurd allocation.
  if (new_width > kMaxPngSide || new_height > kMaxPngSide) {
    throw std::length_error("the tightness setting widens the page beyond " +
                            std::to_string(kMaxPngSide) + " pixels");
  }

  VImage kept(static_cast<unsigned int>(new_width), static_cast<unsigned int>(new_height), 1, 1);
  if (WithinPage(columns, page.width()) && WithinPage(rows, page.height())) {
    CopyKeptBlocks(page, columns, rows, kept);
  } else {
    DrawKeptBlocks(page, columns, rows, kept);
  }
  kept.move_to(page);
}
