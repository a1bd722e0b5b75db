#include "engine/convert_image.h"

#include <exception>

#include "engine/page_color.h"
#include "engine/page_error.h"
#include "engine/page_geometry.h"
#include "engine/page_limits.h"
#include "engine/page_reader.h"
#include "engine/png_writer.h"
#include "engine/quantize.h"
#include "engine/remove_blank_lines.h"
#include "engine/settings_check.h"

namespace {

// One channel of gray: the luma of a colour page, channel 0 of anything else.
void ReduceToGray(VImage& page, bool is_color) {
  if (is_color) {
    LumaOf(page).move_to(page);
  } else {
    page.channel(0);
  }
}

void ScaleToDevice(VImage& page, const ConversionSettings& settings, const std::string& inputPath) {
  const PageSize size = ScaledPageSize(page.width(), page.height(), settings);
  if (size.width < 1 || size.height < 1) {
    throw PageError(inputPath, "a " + std::to_string(page.width()) + " x " +
                                   std::to_string(page.height()) +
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
  page.resize(width, height, 1, -100, settings.imageInterpolation, 0, 0, 0, 0, 0);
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
  if (is_landscape && settings.rotateLandscapeImages) page.rotate(-90);
  ScaleToDevice(page, settings, inputPath);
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
