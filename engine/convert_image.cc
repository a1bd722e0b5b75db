#include "engine/convert_image.h"

#include <exception>
#include <optional>
#include <utility>

#include "engine/gamma.h"
#include "engine/page_color.h"
#include "engine/page_error.h"
#include "engine/page_geometry.h"
#include "engine/page_limits.h"
#include "engine/page_resize.h"
#include "engine/quantize.h"
#include "engine/remove_blank_lines.h"
#include "engine/settings_check.h"
#include "engine/tolerant_trim.h"
#include "engine/tonal_levels.h"
#include "engine/tone_table.h"

namespace {

// One channel of gray: the luma of a colour page, channel 0 of anything else.
// Automatic levels need the page's own white, so they take the luma at full
// range instead of the 16..235 one.
void ReduceToGray(VImage& page, bool is_color, bool full_range) {
  if (is_color) {
    (full_range ? FullRangeLumaOf(page) : LumaOf(page)).move_to(page);
  } else if (page.spectrum() > 1) {
    page.channel(0);
  }
}

// The levels and the gamma as one table; nothing when both leave every value
// as it is, so the default pipeline does not touch a sample. The paper is
// judged on the whole gray page, margins included: they are the surest
// paper. The ink is judged on the page as the screen will show it: thin
// strokes scaled down are lighter than the same ink at the scan's size.
std::optional<ToneTable> ToneTableFor(const std::optional<GrayHistogram>& whole_page,
                                      const VImage& shown, const PageSettings& settings) {
  std::optional<ToneTable> table;
  if (whole_page) {
    if (const auto points = FindLevelPoints(*whole_page, HistogramOf(shown))) {
      table = LevelsToneTable(*points);
    }
  }
  if (settings.gamma != 1.0) {
    const ToneTable gamma = GammaToneTable(settings.gamma);
    table = table ? ComposeToneTables(*table, gamma) : gamma;
  }
  return table;
}

void RemoveBlanks(VImage& page, const PageSettings& settings) {
  if (settings.trim == TrimMode::kTolerant) {
    RemoveBlankLinesTolerantly(page, settings);
  } else {
    RemoveBlankLines(page, settings);
  }
}

// Turns the page upright when asked, and scales it to the device screen.
void TurnAndScaleToDevice(VImage& page, bool turn, const PageSettings& settings,
                          const std::string& inputPath) {
  // The sizes of the page as it stands after the turn.
  const int current_width = turn ? page.height() : page.width();
  const int current_height = turn ? page.width() : page.height();
  const PageSize size = ScaledPageSize(current_width, current_height, settings);
  if (size.width < 1 || size.height < 1) {
    // The page is named by its own size, as its viewer shows it.
    throw PageError(inputPath, "a " + std::to_string(page.width()) + " x " +
                                   std::to_string(page.height()) +
                                   " page is too thin to scale to the screen (" +
                                   (turn ? "turned, it would be " : "it would be ") +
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

// Gray, blank lines out, upright, screen-sized, levels and gamma, on the gray levels: one
// output page from one page (or half a spread) as loaded.
VImage ConvertOnePage(const PageSettings& settings, const VImage& palette, VImage page,
                      bool turn, bool is_color, const std::string& inputPath) {
  std::optional<GrayHistogram> whole_page;
  if (!settings.keepColorPictures) {
    ReduceToGray(page, is_color, settings.levels == LevelsMode::kAuto);
    if (settings.levels == LevelsMode::kAuto) whole_page = HistogramOf(page);
    if (settings.removeBlanks) RemoveBlanks(page, settings);
  }
  TurnAndScaleToDevice(page, turn, settings, inputPath);
  // On the scaled page: fewer samples, and blank removal has judged the
  // page's ink by its own grays, whatever the gamma.
  if (!settings.keepColorPictures) {
    if (const auto tones = ToneTableFor(whole_page, page, settings)) ApplyToneTable(page, *tones);
  }
  if (!settings.keepOriginalColors && !settings.keepColorPictures) {
    QuantizeToPalette(page, palette, settings.dither).move_to(page);
  }
  return page;
}

std::vector<VImage> ConvertLoadedPage(const PageSettings& settings, const VImage& palette,
                                      VImage page, const std::string& inputPath) {
  if (const auto problem = CheckPageSettings(settings)) throw PageError(inputPath, *problem);
  // Both facts belong to the page as scanned, not to what blank removal leaves.
  const bool is_landscape = page.width() > page.height();
  const bool is_color = IsColorPage(page);
  const bool turn_whole = is_landscape && settings.rotateLandscapeImages;
  const SpreadHandling spreads = settings.spreads;
  std::vector<VImage> outputs;
  if (!is_landscape || spreads == SpreadHandling::kRotate) {
    outputs.push_back(ConvertOnePage(settings, palette, std::move(page), turn_whole, is_color,
                                     inputPath));
    return outputs;
  }
  // A spread is two pages side by side; each half is a portrait page of its
  // own, with its own blank lines. An odd column goes to the right half.
  const int middle = page.width() / 2;
  VImage left = page.get_crop(0, 0, 0, 0, middle - 1, page.height() - 1, 0, page.spectrum() - 1);
  VImage right = page.get_crop(middle, 0, 0, 0, page.width() - 1, page.height() - 1, 0,
                               page.spectrum() - 1);
  if (settings.rightToLeft) std::swap(left, right);
  outputs.push_back(ConvertOnePage(settings, palette, std::move(left), false, is_color, inputPath));
  outputs.push_back(ConvertOnePage(settings, palette, std::move(right), false, is_color, inputPath));
  if (spreads == SpreadHandling::kBoth) {
    outputs.push_back(ConvertOnePage(settings, palette, std::move(page), turn_whole, is_color,
                                     inputPath));
  }
  return outputs;
}

// Library failures become PageErrors naming the page.
template <typename Step>
auto NamingFailures(const std::string& inputPath, Step step) {
  try {
    return step();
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

}  // namespace

std::vector<VImage> ConvertPageImage(const PageSettings& settings, const VImage& palette,
                                     VImage page, const std::string& inputPath) {
  return NamingFailures(inputPath, [&] {
    return ConvertLoadedPage(settings, palette, std::move(page), inputPath);
  });
}

