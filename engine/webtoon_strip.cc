#include "engine/webtoon_strip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/page_error.h"
#include "engine/page_limits.h"
#include "engine/page_reader.h"
#include "engine/page_resize.h"
#include "engine/webtoon_cuts.h"

namespace {

// The height of a width x height page scaled to `stripWidth`, at least a row.
std::uint64_t ScaledHeight(const VImage& piece, std::uint64_t stripWidth) {
  const std::uint64_t width = static_cast<std::uint64_t>(piece.width());
  const std::uint64_t height = static_cast<std::uint64_t>(piece.height());
  return std::max<std::uint64_t>(1, (height * stripWidth + width / 2) / width);
}

std::string TooLargeReason(std::uint64_t width, std::uint64_t height) {
  return "joined into one strip, the pages would be " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels, more than the limit of " +
         std::to_string(kMaxPagePixels / 1000000) + " megapixels";
}

// Gray, or the first three channels: what the conversion looks at anyway.
void KeepColourChannels(VImage& page) {
  if (page.spectrum() == 2) page.channel(0);
  if (page.spectrum() > 3) page.channels(0, 2);
}

VImage RepeatedInThreeChannels(const VImage& gray) {
  VImage colour(gray.width(), gray.height(), 1, 3);
  for (int c = 0; c < 3; ++c) {
    std::memcpy(colour.data(0, 0, 0, c), gray.data(), gray.size());
  }
  return colour;
}

// Rows [top, bottom) of the strip, then rows of `fill` down to `height`.
// The pieces before `top` may be let go already.
VImage StripRows(const std::vector<VImage>& pieces, const std::vector<int>& pieceTops, int width,
                 int top, int bottom, int height, const std::vector<unsigned char>& fill) {
  const int channels = static_cast<int>(fill.size());
  VImage page(width, height, 1, channels);
  std::size_t piece = static_cast<std::size_t>(
      std::upper_bound(pieceTops.begin(), pieceTops.end(), top) - pieceTops.begin() - 1);
  for (int y = top; y < bottom; ++y) {
    while (piece + 1 < pieceTops.size() && pieceTops[piece + 1] <= y) ++piece;
    const int row = y - pieceTops[piece];
    for (int c = 0; c < channels; ++c) {
      std::memcpy(page.data(0, y - top, 0, c), pieces[piece].data(0, row, 0, c),
                  static_cast<std::size_t>(width));
    }
  }
  for (int c = 0; c < channels; ++c) {
    for (int y = bottom - top; y < height; ++y) {
      std::memset(page.data(0, y, 0, c), fill[static_cast<std::size_t>(c)],
                  static_cast<std::size_t>(width));
    }
  }
  return page;
}

// The colour of a span's last row when it is a gap, else white.
std::vector<unsigned char> FillBelow(const std::vector<VImage>& pieces,
                                     const std::vector<int>& pieceTops,
                                     const std::vector<bool>& gaps, int channels, int bottom) {
  std::vector<unsigned char> fill(static_cast<std::size_t>(channels), 255);
  const int last = bottom - 1;
  if (!gaps[static_cast<std::size_t>(last)]) return fill;
  const std::size_t piece = static_cast<std::size_t>(
      std::upper_bound(pieceTops.begin(), pieceTops.end(), last) - pieceTops.begin() - 1);
  for (int c = 0; c < channels; ++c) {
    fill[static_cast<std::size_t>(c)] = pieces[piece](0, last - pieceTops[piece], 0, c);
  }
  return fill;
}

}  // namespace

WebtoonStrip::WebtoonStrip(int pageCount)
    : m_pieces(static_cast<std::size_t>(std::max(0, pageCount))),
      m_isLeftOut(m_pieces.size(), false) {}

void WebtoonStrip::Refuse(std::string reason) {
  if (!m_error) m_error = std::move(reason);
  m_pieces.clear();
  m_pieceTops.clear();
  m_isLeftOut.clear();
  m_leftOut.clear();
}

void WebtoonStrip::LeaveOut(int position, std::string reason) {
  if (m_error || position < 0 || static_cast<std::size_t>(position) >= m_isLeftOut.size()) return;
  const std::size_t index = static_cast<std::size_t>(position);
  if (m_isLeftOut[index]) return;
  m_isLeftOut[index] = true;
  m_pieces[index] = VImage();
  m_leftOut.push_back({position, std::move(reason)});
}

bool WebtoonStrip::AddPage(int position, const std::string& entry, const unsigned char* data,
                           std::size_t size) {
  if (m_error) return false;
  if (position < 0 || static_cast<std::size_t>(position) >= m_pieces.size()) {
    Refuse(entry + ": not a page of the book");
    return false;
  }
  VImage page;
  try {
    page = DecodePageBytes(entry, data, size).image;
  } catch (const PageError& error) {
    LeaveOut(position, error.what());
    return true;
  } catch (const std::bad_alloc&) {
    Refuse(entry + ": not enough memory to decode the page");
    return false;
  }
  return AddDecodedPage(position, entry, std::move(page));
}

bool WebtoonStrip::AddDecodedPage(int position, const std::string& entry, VImage page) {
  if (m_error) return false;
  if (position < 0 || static_cast<std::size_t>(position) >= m_pieces.size()) {
    Refuse(entry + ": not a page of the book");
    return false;
  }
  try {
    KeepColourChannels(page);
  } catch (const std::bad_alloc&) {
    Refuse(entry + ": not enough memory to decode the page");
    return false;
  }
  m_pieces[static_cast<std::size_t>(position)] = std::move(page);
  // Checked as the pages come, so a book far over the limit is not decoded
  // to its end; the width only grows, so the strip only does.
  std::uint64_t width = 0;
  for (const VImage& piece : m_pieces) width = std::max<std::uint64_t>(width, piece.width());
  std::uint64_t height = 0;
  for (const VImage& piece : m_pieces) {
    if (!piece.is_empty()) height += ScaledHeight(piece, width);
  }
  if (ExceedsPageLimit(width, height)) {
    Refuse(TooLargeReason(width, height));
    return false;
  }
  return true;
}

bool WebtoonStrip::Join(int interpolation) {
  if (m_error) return false;
  if (m_pieces.empty()) {
    Refuse("the book holds no page");
    return false;
  }
  if (m_leftOut.size() == m_pieces.size()) {
    Refuse("not one of its pages can be read (" + m_leftOut.front().reason + ")");
    return false;
  }
  for (std::size_t index = 0; index < m_pieces.size(); ++index) {
    if (m_pieces[index].is_empty() && !m_isLeftOut[index]) {
      Refuse("page " + std::to_string(index + 1) + " was never read");
      return false;
    }
  }
  for (std::size_t index = m_pieces.size(); index-- > 0;) {
    if (m_isLeftOut[index]) m_pieces.erase(m_pieces.begin() + static_cast<std::ptrdiff_t>(index));
  }
  m_isLeftOut.assign(m_pieces.size(), false);
  int width = 0;
  bool colour = false;
  for (const VImage& piece : m_pieces) {
    width = std::max(width, piece.width());
    colour = colour || piece.spectrum() == 3;
  }
  int top = 0;
  for (VImage& piece : m_pieces) {
    if (piece.width() != width) {
      const int height = static_cast<int>(ScaledHeight(piece, static_cast<std::uint64_t>(width)));
      ResizePage(piece, width, height, interpolation);
    }
    if (colour && piece.spectrum() == 1) RepeatedInThreeChannels(piece).move_to(piece);
    m_pieceTops.push_back(top);
    top += piece.height();
  }
  return true;
}

std::vector<VImage> WebtoonStrip::Cut(int deviceWidth, int deviceHeight, int interpolation,
                                      const std::function<bool()>& stopped) {
  try {
    if (!Join(interpolation)) return {};
    return CutJoined(deviceWidth, deviceHeight, stopped);
  } catch (const std::bad_alloc&) {
    Refuse("not enough memory to cut the strip into pages");
  } catch (const PageError& error) {
    Refuse(error.what());
  } catch (const cimg_library::CImgException& error) {
    Refuse(error.what());
  }
  return {};
}

std::vector<VImage> WebtoonStrip::CutJoined(
    int deviceWidth, int deviceHeight, const std::function<bool()>& stopped) {
  const std::uint64_t width = static_cast<std::uint64_t>(m_pieces.front().width());
  const int channels = m_pieces.front().spectrum();
  const std::uint64_t screenWidth = static_cast<std::uint64_t>(std::max(1, deviceWidth));
  const std::uint64_t screenHeight = static_cast<std::uint64_t>(std::max(1, deviceHeight));
  const std::uint64_t pageHeight =
      std::max<std::uint64_t>(1, (width * screenHeight + screenWidth / 2) / screenWidth);
  if (ExceedsPageLimit(width, pageHeight) || pageHeight > static_cast<std::uint64_t>(kMaxPngSide)) {
    Refuse("a page of the strip's width in the screen's shape would be " +
           std::to_string(width) + " x " + std::to_string(pageHeight) +
           " pixels, more than the limit of " + std::to_string(kMaxPagePixels / 1000000) +
           " megapixels");
    return {};
  }
  // No page is wider than a PNG page may be, wherever it comes from.
  if (width > static_cast<std::uint64_t>(kMaxPngSide)) {
    Refuse("the strip is " + std::to_string(width) + " pixels wide; a page can not have more than " +
           std::to_string(kMaxPngSide) + " columns");
    return {};
  }
  std::vector<bool> gaps;
  for (const VImage& piece : m_pieces) AppendGapRows(piece, gaps);
  const std::vector<StripSpan> spans = PlanStripSpans(gaps, static_cast<int>(pageHeight));

  std::vector<VImage> pages;
  std::size_t released = 0;  // the pieces before this one are let go
  for (std::size_t index = 0; index < spans.size(); ++index) {
    if (stopped()) return {};
    const StripSpan& span = spans[index];
    pages.push_back(
        StripRows(m_pieces, m_pieceTops, static_cast<int>(width), span.top, span.bottom,
                  static_cast<int>(pageHeight),
                  FillBelow(m_pieces, m_pieceTops, gaps, channels, span.bottom)));
    const int nextTop =
        index + 1 < spans.size() ? spans[index + 1].top : static_cast<int>(gaps.size());
    while (released + 1 < m_pieces.size() &&
           m_pieceTops[released] + m_pieces[released].height() <= nextTop) {
      m_pieces[released++].assign();
    }
  }
  m_pieces.clear();
  m_pieceTops.clear();
  return pages;
}
