#include "engine/convert_image.h"

#include <exception>

#include "engine/page_color.h"
#include "engine/page_error.h"
#include "engine/page_geometry.h"
#include "engine/page_limits.h"
#include "engine/page_reader.h"
#include "engine/page_resize.h"
#include "engine/png_writer.h"
#include "engine/quantize.h"
#include "engine/remove_blank_lines.h"
#include "engine/settings_check.h"

namespace {

// One channel of gray: the luma of a colour page, channel 0 of anything else.
void ReduceToGray(VImage& page, bool is_color) {
  if (is_color) {
    LumaOf(page).move_to(page);
  } else if (page.spectrum() > 1) {
    page.channel(0);
  }
}

// Turns the page upright when asked, and scales it to the device screen.
void TurnAndScaleToDevice(VImage& page, bool turn, const ConversionSettings& settings,
                          const std::string& inputPath) {
  // The sizes of the page as it stands after the turn.
  const int current_width = turn ? page.height() : page.width();
  const int current_height = turn ? page.width() : page.height();
  const PageSize size = ScaledPageSize(current_width, current_height, settings);
  if (size.width < 1 || size.height < 1) {
    throw PageError(inputPath, "a " + std::to_string(current_width) + " x " +
                                   std::to_string(current_height) +
                                   " page is too thin to scale to the screen (it would be " +
                                   std::to_string(static_cast<long long>(size.width)) + " x " +
                                   std::to_string(static_cast<long long>(size.height)) + " pixels)");
  }
  if (size.width > kMaxPngSide || size.height > kMaxPngSide ||
      size.width * size.height > static_cast<double>(kMaxPagePixels)) {
    throw PageError(inputPath, "the scaled page would be too large for a PNG file (" +
                                   std::to_string(static_cast<long long>(size.width)) + " x " +
                                   std::to_string(static_cast<long long>(size.height)) + " pixels)");
  }
  // Sizes truncate toward zero: a page may come out a pixel short of the screen.
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  if (turn) {
    TurnAndResizePage(page, width, height, settings.imageInterpolation);
  } else {
    ResizePage(page, width, height, settings.imageInterpolation);
  }
}

void ConvertPage(const ConversionSettings& settings, const VImage& palette,
                 const std::string& inputPath, const std::string& outputPath) {
  if (const auto problem = CheckConversionSettings(settings)) throw PageError(inputPath, *problem);

  VImage page = ReadPage(inputPath);
  // Both facts belong to the page as scanned, not to what blank removal leaves.
  const bool is_landscape = page.width() > page.height();
  const bool is_color = IsColorPage(page);

  if (!settings.keepColorPictures) {
    ReduceToGray(page, is_color);
    if (settings.removeBlanks) RemoveBlankLines(page, settings);
  }
  TurnAndScaleToDevice(page, is_landscape && settings.rotateLandscapeImages, settings, inputPath);
  if (!settings.keepOriginalColors && !settings.keepColorPictures) {
    QuantizeToPalette(page, palette, settings.dither).move_to(page);
  }
  WritePngPage(page, outputPath);
}

}  // namespace

void ConvertImage(const ConversionSettings& settings, const VImage& palette,
                  const std::string& inputPath, const std::string& outputPath) {
  try {
    ConvertPage(settings, palette, inputPath, outputPath);
  } catch (const PageError&) {
    throw;
  } catch (const cimg_library::CImgException& error) {
    throw PageError(inputPath, error.what());
  } catch (const std::bad_alloc&) {
    throw PageError(inputPath, "not enough memory to convert the page");
  } catch (const std::exception& error) {
    throw PageError(inputPath, error.what());
  }
}
