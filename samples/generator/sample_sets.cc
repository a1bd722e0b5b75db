#include "samples/generator/sample_sets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/cimg_config.h"
#include "samples/generator/manga_pages.h"
#include "samples/generator/scanner_look.h"
#include "samples/generator/cover_pages.h"
#include "samples/generator/xorshift_random.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned int kJpegQuality = 85;

enum class PageKind { kManga, kColourManga, kSpread, kScannerBed, kCover, kTitle };

struct PlannedPage {
  std::string relativePath;  // with '/' between folders
  PageKind kind;
  int width;   // before scaling
  int height;
  int pageNumber;
};

std::uint64_t SeedFromName(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

int Scaled(int size, double scale) { return std::max(64, static_cast<int>(std::lround(size * scale))); }

VImage RenderPage(const PlannedPage& plan, double scale, bool fullNoise) {
  XorshiftRandom random(SeedFromName(plan.relativePath));
  XorshiftRandom lookRandom = random.Fork(0x5CA77E5);
  const int width = Scaled(plan.width, scale);
  const int height = Scaled(plan.height, scale);
  const bool colour = plan.kind == PageKind::kColourManga || plan.kind == PageKind::kCover;
  VImage page;
  double unit = width / 800.0;
  switch (plan.kind) {
    case PageKind::kManga:
    case PageKind::kColourManga: {
      PageOptions options;
      options.colour = colour;
      options.pageNumber = plan.pageNumber;
      page = ComposeMangaPage(width, height, random, options);
      break;
    }
    case PageKind::kSpread:
      page = ComposeSpread(width, height, random, plan.pageNumber);
      unit = width / 1600.0;
      break;
    case PageKind::kScannerBed: {
      PageOptions options;
      options.pageNumber = plan.pageNumber;
      const int bandLeft = static_cast<int>(std::lround(width * 0.045));
      const int bandBottom = static_cast<int>(std::lround(height * 0.025));
      const VImage book = ComposeMangaPage(width - bandLeft, height - bandBottom, random, options);
      page = PlaceOnScannerBed(book, width, height, random, unit);
      break;
    }
    case PageKind::kCover:
      page = ComposeColourCover(width, height, random, "Volume 2");
      break;
    case PageKind::kTitle:
      page = ComposeTitlePage(width, height, random);
      break;
  }
  const ScanLook look = fullNoise ? FullScanLook(lookRandom, colour) : LightScanLook(lookRandom, colour);
  ApplyScannerLook(page, lookRandom, unit, look);
  return page;
}

std::string LowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

void SavePage(const VImage& page, const fs::path& path) {
  const std::string extension = LowerExtension(path);
  if (extension == ".png") {
    page.save_png(path.c_str());
  } else if (extension == ".jpg") {
    page.save_jpeg(path.c_str(), kJpegQuality);
  } else {
    throw std::runtime_error("no writer for " + path.string());
  }
}

std::vector<WrittenPage> WritePlannedPages(const fs::path& root, const std::vector<PlannedPage>& plans,
                                           double scale, bool fullNoise) {
  std::vector<WrittenPage> written;
  for (const PlannedPage& plan : plans) {
    const fs::path path = root / fs::path(plan.relativePath);
    fs::create_directories(path.parent_path());
    const VImage page = RenderPage(plan, scale, fullNoise);
    SavePage(page, path);
    written.push_back(WrittenPage{path, page.width(), page.height(), page.spectrum()});
  }
  return written;
}

}  // namespace

std::vector<WrittenPage> WriteSampleTree(const fs::path& root, double scale) {
  // Names mix one- and two-digit numbers (page2 before page10 only in a
  // natural sort), one upper-case extension and a name with a space.
  const std::vector<PlannedPage> plans{
      {"title.png", PageKind::kTitle, 800, 1200, 0},
      {"Volume 1/page1.png", PageKind::kManga, 800, 1200, 3},
      {"Volume 1/page2.png", PageKind::kManga, 800, 1200, 4},
      {"Volume 1/page3.jpg", PageKind::kManga, 800, 1200, 5},
      {"Volume 1/page10.png", PageKind::kManga, 800, 1200, 6},
      {"Volume 1/page11.PNG", PageKind::kScannerBed, 800, 1200, 7},
      {"Volume 1/page12-13.png", PageKind::kSpread, 1600, 1200, 8},
      {"Volume 1/Extras/bonus page.png", PageKind::kManga, 800, 1200, 0},
      {"Volume 2/cover.jpg", PageKind::kCover, 800, 1200, 0},
      {"Volume 2/page1.png", PageKind::kManga, 800, 1200, 1},
      {"Volume 2/page2.jpg", PageKind::kColourManga, 800, 1200, 2},
  };
  return WritePlannedPages(root, plans, scale, false);
}

std::vector<WrittenPage> WriteBenchSet(const fs::path& root, int count, double scale) {
  std::vector<PlannedPage> plans;
  for (int i = 0; i < count; ++i) {
    char name[32];
    const int slot = i % 12;
    if (slot < 9) {
      std::snprintf(name, sizeof name, "page%03d.png", i + 1);
      plans.push_back({name, PageKind::kManga, 1600, 2400, i + 1});
    } else if (slot < 11) {
      std::snprintf(name, sizeof name, "page%03d.jpg", i + 1);
      plans.push_back({name, PageKind::kColourManga, 2000, 3000, i + 1});
    } else {
      std::snprintf(name, sizeof name, "page%03d.jpg", i + 1);
      plans.push_back({name, PageKind::kSpread, 3200, 2400, i + 1});
    }
  }
  return WritePlannedPages(root, plans, scale, true);
}
