// The engine against the pipeline written literally with the image
// library's own operations: load, RGBtoYCbCr, channel, get_crop/draw_image,
// rotate, resize and get_index. Every optimisation of the engine has to
// leave every output sample as this reference gives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/convert_image.h"
#include "engine_test_support.h"
#include "tests/support/test_requirements.h"
#include "tests/support/page_files.h"

namespace {

using Spans = std::vector<std::pair<int, int>>;

VImage LibraryLoad(const std::string& path) {
  VImage page;
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension == ".png") {
    page.load_png(path.c_str());
  } else {
    page.load_jpeg(path.c_str());
  }
  return page;
}

bool ReferenceIsColor(const VImage& page) {
  if (page.spectrum() != 3) return false;
  const unsigned long n = static_cast<unsigned long>(page.width()) * page.height();
  unsigned long gray = 0, colour = 0;
  for (unsigned long i = 0; i < n; i += 997) {
    const unsigned char r = page[i], g = page[i + n], b = page[i + 2 * n];
    (r == g && g == b ? gray : colour) += 1;
  }
  return colour > gray;
}

// Runs of lines holding more dark pixels than the tolerance allows.
Spans ReferenceSpans(const VImage& mask, int axis, const PageSettings& s) {
  const int lines = axis == 0 ? mask.width() : mask.height();
  const int length = axis == 0 ? mask.height() : mask.width();
  const int limit = static_cast<int>(s.detectionTolerance / 100.0 * length);
  Spans spans;
  int begin = -1;
  for (int k = 0; k <= lines; ++k) {
    int dark = 0;
    for (int i = 0; k < lines && i < length; ++i) dark += (axis == 0 ? mask(k, i) : mask(i, k)) == 0;
    const bool content = k < lines && dark > limit;
    if (content && begin < 0) begin = k;
    if (!content && begin >= 0) {
      spans.emplace_back(begin, k);
      begin = -1;
    }
  }
  if (s.tightness == 0) return spans;
  Spans tight;
  const int a = s.tightness / 2, b = s.tightness - a;
  for (const auto& span : spans) {
    if (span.second - span.first > s.tightness) tight.emplace_back(span.first + a, span.second - b);
  }
  return tight;
}

void ReferenceRemoveBlanks(VImage& page, const PageSettings& s) {
  VImage mask = page;
  const unsigned char threshold = static_cast<unsigned char>(s.pixelThreshold);
  cimg_for(mask, sample, unsigned char) *sample = *sample > threshold ? 1 : 0;
  const Spans columns = ReferenceSpans(mask, 0, s), rows = ReferenceSpans(mask, 1, s);
  int width = 0, height = 0;
  for (const auto& c : columns) width += c.second - c.first;
  for (const auto& r : rows) height += r.second - r.first;
  if (width == 0 || height == 0) {
    page.channel(0);
    return;
  }
  VImage kept(width, height, 1, 1);
  int y = 0;
  for (const auto& r : rows) {
    int x = 0;
    for (const auto& c : columns) {
      kept.draw_image(x, y, page.get_crop(c.first, r.first, 0, 0, c.second - 1, r.second - 1, 0, 0));
      x += c.second - c.first;
    }
    y += r.second - r.first;
  }
  kept.move_to(page);
}

// The library's get_index matches the last row from stale values; two
// extra rows (copies of the first, so the value range stays) give it what
// it needs, and are cut off again.
VImage ReferenceIndex(const VImage& page, const VImage& palette, bool dither) {
  VImage extended(page.width(), page.height() + 2, 1, 1);
  extended.draw_image(0, 0, page)
      .draw_image(0, page.height(), page.get_rows(0, 0))
      .draw_image(0, page.height() + 1, page.get_rows(0, 0));
  return VImage(extended.get_index(palette, dither ? 1.0f : 0.0f, true)).get_rows(0, page.height() - 1);
}

VImage ReferenceConvert(const PageSettings& s, const VImage& palette, const VImage& loaded) {
  VImage page = loaded;
  const bool landscape = page.width() > page.height();
  const bool colour = ReferenceIsColor(page);
  if (!s.keepColorPictures) {
    if (colour) page.RGBtoYCbCr();
    if (s.removeBlanks) {
      ReferenceRemoveBlanks(page, s);
    } else {
      page.channel(0);
    }
  }
  if (landscape && s.rotateLandscapeImages) page.rotate(-90);
  const double w = page.width(), h = page.height();
  const double dw = s.deviceWidth, dh = s.deviceHeight;
  const double scale = s.landscapeOutput ? dh / w : (dh / dw > h / w ? dw / w : dh / h);
  page.resize(static_cast<int>(w * scale), static_cast<int>(h * scale), 1, -100, s.imageInterpolation,
              0, 0, 0, 0, 0);
  if (!s.keepOriginalColors && !s.keepColorPictures) page = ReferenceIndex(page, palette, s.dither);
  return page;
}

struct NamedSettings {
  std::string name;
  PageSettings settings;
};

// The colour settings that lead to different pipelines (keepColorPictures
// makes the other two moot, keepOriginalColors makes dither moot).
std::vector<NamedSettings> ColourSettings() {
  std::vector<NamedSettings> all;
  for (const int variant : {0, 1, 2, 3}) {
    PageSettings s = DefaultSettings();
    s.dither = variant != 1;
    s.keepOriginalColors = variant == 2;
    s.keepColorPictures = variant == 3;
    all.push_back({"colour variant " + std::to_string(variant), s});
  }
  return all;
}

void ExpectSameAsReference(const std::string& input, const NamedSettings& named, const VImage& loaded,
                           const std::string& output) {
  SCOPED_TRACE(input + " with " + named.name);
  const VImage palette = BuildPalette(named.settings.targetPixels);
  const VImage expected = ReferenceConvert(named.settings, palette, loaded);
  ConvertImage(named.settings, palette, input, output);
  const VImage actual = LoadOutput(output);
  ASSERT_EQ(actual.width(), expected.width());
  ASSERT_EQ(actual.height(), expected.height());
  ASSERT_EQ(actual.spectrum(), expected.spectrum());
  long differing = 0;
  cimg_foroff(actual, i) differing += actual[i] != expected[i];
  EXPECT_EQ(differing, 0) << "of " << actual.size() << " samples";
}

// A drawn page: panels of gradient and noise between white margins and
// gutters, so that blank removal, scaling and dithering all have work.
VImage DrawnPage(int width, int height, int channels, unsigned seed) {
  VImage page = NoisePage(width, height, channels, seed);
  cimg_forXYC(page, x, y, c) {
    page(x, y, 0, c) = static_cast<unsigned char>((page(x, y, 0, c) / 4 + x + y + 60 * c) & 0xFF);
  }
  const unsigned char white[4] = {255, 255, 255, 255};
  page.draw_rectangle(0, 0, width - 1, height / 9, white)
      .draw_rectangle(0, 0, width / 11, height - 1, white)
      .draw_rectangle(width / 2 - 3, 0, width / 2 + 3, height - 1, white)
      .draw_rectangle(0, height - height / 7, width - 1, height - 1, white);
  return page;
}

TEST(ReferencePipeline, GeneratedPagesUnderEveryColourSetting) {
  struct Page {
    const char* name;
    int width, height, channels;
  };
  // Reduced and enlarged, portrait and landscape, every channel count.
  const std::vector<Page> pages = {
      {"gray.png", 700, 1100, 1},      {"spread.png", 1300, 900, 1},   {"colour.png", 640, 960, 3},
      {"colour-wide.jpg", 1000, 700, 3}, {"gray-alpha.png", 300, 500, 2}, {"rgba.png", 500, 300, 4},
      {"small.png", 45, 61, 1},        {"small-wide.png", 70, 50, 3},  {"small-alpha.png", 33, 48, 4},
      {"square.jpg", 500, 500, 1},     {"strip.png", 1500, 9, 1},
  };
  TempFolder folder;
  unsigned seed = 1;
  for (const Page& p : pages) {
    const VImage drawn = DrawnPage(p.width, p.height, p.channels, seed++);
    const std::string input = folder / p.name;
    if (std::filesystem::path(input).extension() == ".jpg") {
      drawn.save_jpeg(input.c_str(), 90);
    } else {
      drawn.save_png(input.c_str());
    }
    const VImage loaded = LibraryLoad(input);
    for (const NamedSettings& named : ColourSettings()) {
      ExpectSameAsReference(input, named, loaded, folder / "out.png");
    }
  }
}

TEST(ReferencePipeline, OtherScalingAndBlankSettings) {
  std::vector<NamedSettings> all;
  for (int interpolation = 1; interpolation <= 6; ++interpolation) {
    PageSettings s = DefaultSettings();
    s.imageInterpolation = interpolation;
    all.push_back({"interpolation " + std::to_string(interpolation), s});
  }
  PageSettings s = DefaultSettings();
  s.tightness = 3;
  s.detectionTolerance = 2;
  s.pixelThreshold = 130;
  all.push_back({"tight", s});
  s = DefaultSettings();
  s.landscapeOutput = true;
  s.targetPixels = {0, 0, 100, 255};
  all.push_back({"landscape output, 3 levels", s});
  s = DefaultSettings();
  s.deviceWidth = 1072;
  s.deviceHeight = 1448;
  s.rotateLandscapeImages = false;
  all.push_back({"large screen, no rotation", s});

  TempFolder folder;
  const std::vector<std::pair<int, int>> sizes = {{900, 1300}, {1100, 800}, {70, 90}};
  unsigned seed = 20;
  for (const auto& size : sizes) {
    const std::string input = folder / ("page" + std::to_string(seed) + ".png");
    DrawnPage(size.first, size.second, 1, seed++).save_png(input.c_str());
    const VImage loaded = LibraryLoad(input);
    for (const NamedSettings& named : all) ExpectSameAsReference(input, named, loaded, folder / "out.png");
  }
}

// Real scans, from the shared corpus.
TEST(ReferencePipeline, CorpusPages) {
  const std::string pages = test_support::RequireCorpus("pages");
  if (pages.empty()) return;
  TempFolder folder;
  int converted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    const std::string input = entry.path().string();
    const std::string extension = entry.path().extension().string();
    if (extension != ".jpg" && extension != ".png") continue;
    const VImage loaded = LibraryLoad(input);
    for (const NamedSettings& named : ColourSettings()) {
      ExpectSameAsReference(input, named, loaded, folder / "out.png");
    }
    ++converted;
  }
  EXPECT_GT(converted, 0);
}

}  // namespace
