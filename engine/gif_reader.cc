#include "engine/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

// The bytes giflib has not read yet.
struct GifInput {
  const unsigned char* data;
  std::size_t left;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int length) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const std::size_t count = std::min(input->left, static_cast<std::size_t>(std::max(length, 0)));
  std::memcpy(into, input->data, count);
  input->data += count;
  input->left -= count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

[[noreturn]] void ThrowGifError(const std::string& name, int code) {
  const char* text = GifErrorString(code);
  throw PageError(name, std::string("invalid GIF file: ") + (text ? text : "unknown error"));
}

// Reads records up to the first image, keeping the transparent colour its
// graphic control block names. Returns false when the file has no image.
bool SkipToFirstImage(const std::string& name, GifFileType* gif, int& transparent) {
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) ThrowGifError(name, gif->Error);
    if (record == IMAGE_DESC_RECORD_TYPE) return true;
    if (record == TERMINATE_RECORD_TYPE) return false;
    if (record != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) ThrowGifError(name, gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
      GraphicsControlBlock control;
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
        transparent = control.TransparentColor;
      }
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) ThrowGifError(name, gif->Error);
    }
  }
}

// Interlaced frames arrive in four passes: every 8th row from 0, every 8th
// from 4, every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(height);
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  }
  return order;
}

// One decoded line of the frame into the page at (left, y): a gray page
// takes the red of its gray table, and a page with alpha shows what the
// frame covers, bar its transparent colour.
void PaintLine(const std::vector<GifPixelType>& line, int left, int y,
               const std::array<GifColorType, 256>& table, int transparent, bool gray,
               VImage& image) {
  const int colour_channels = gray ? 1 : 3;
  const bool alpha = image.spectrum() > colour_channels;
  for (std::size_t column = 0; column < line.size(); ++column) {
    const int x = left + static_cast<int>(column);
    if (x >= image.width()) break;
    const int index = line[column];
    if (index == transparent) continue;  // stays 0, alpha 0
    const GifColorType& colour = table[index];
    if (gray) {
      image(x, y, 0, 0) = colour.Red;
    } else {
      image(x, y, 0, 0) = colour.Red;
      image(x, y, 0, 1) = colour.Green;
      image(x, y, 0, 2) = colour.Blue;
    }
    if (alpha) image(x, y, 0, colour_channels) = 255;
  }
}

}  // namespace

DecodedPage DecodeGifBytes(const std::string& name, const unsigned char* data, std::size_t size) {
  GifInput input{data, size};
  int error = 0;
  GifHandle gif(DGifOpen(&input, ReadFromMemory, &error));
  if (!gif) ThrowGifError(name, error);

  int transparent = NO_TRANSPARENT_COLOR;
  if (!SkipToFirstImage(name, gif.get(), transparent)) throw PageError(name, "the GIF holds no image");
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) ThrowGifError(name, gif->Error);

  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0) throw PageError(name, "invalid GIF file: an empty frame");
  if (ExceedsPageLimit(frame.Width, frame.Height)) {
    throw PageError(name, PageLimitReason(frame.Width, frame.Height));
  }
  // Some writers leave the screen size 0; the frame then sets it.
  int width = gif->SWidth, height = gif->SHeight;
  if (width <= 0 || height <= 0) {
    width = frame.Left + frame.Width;
    height = frame.Top + frame.Height;
  }
  if (ExceedsPageLimit(width, height)) throw PageError(name, PageLimitReason(width, height));

  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours || !colours->Colors) throw PageError(name, "invalid GIF file: no colour table");
  // Indexes past the table's end (a damaged file) show black.
  std::array<GifColorType, 256> table{};
  const int count = std::min(colours->ColorCount, 256);
  std::copy(colours->Colors, colours->Colors + count, table.begin());
  const bool gray = std::all_of(table.begin(), table.begin() + count, [](const GifColorType& c) {
    return c.Red == c.Green && c.Green == c.Blue;
  });
  const bool covers = frame.Left == 0 && frame.Top == 0 && frame.Width >= width && frame.Height >= height;
  const bool alpha = transparent != NO_TRANSPARENT_COLOR || !covers;
  const int colour_channels = gray ? 1 : 3;
  const int channels = colour_channels + (alpha ? 1 : 0);

  DecodedPage page;
  VImage& image = page.image;
  image.assign(width, height, 1, channels, 0);
  std::vector<GifPixelType> line(frame.Width);
  for (const int row : RowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) ThrowGifError(name, gif->Error);
    const int y = frame.Top + row;
    if (y < height) PaintLine(line, frame.Left, y, table, transparent, gray, image);
  }
  return page;
}
