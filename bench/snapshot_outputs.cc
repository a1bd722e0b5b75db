// Converts pages under every colour setting (and a handful of other
// settings) into a folder, so that two builds of the engine can be compared
// byte for byte: bench/compare_outputs.sh runs it before and after a change.
//
//   vellora_snapshot --out DIR [--jobs N] [--only SETTING] PAGE...
//   vellora_snapshot --make-pages DIR
//
// For every page and setting it writes <setting>/<page>.png, or
// <setting>/<page>.error holding the message when the conversion failed.
// --only keeps one setting (colors-k0c0d1 is the default one), for
// profiling. --make-pages writes small synthetic pages that reach the corners of the
// pipeline real scans rarely reach (enlarging, alpha, 16 bits, odd sizes).

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/convert_image.h"
#include "engine/page_reader.h"
#include "tests/support/page_files.h"

namespace {

namespace fs = std::filesystem;

struct NamedSettings {
  std::string name;
  PageSettings settings;
  bool every_page;  // false: only pages below kSmallPagePixels (keeps the run short)
};

constexpr long long kSmallPagePixels = 2'000'000;

std::vector<NamedSettings> SettingsToTry() {
  std::vector<NamedSettings> all;
  for (int keep_original = 0; keep_original < 2; ++keep_original) {
    for (int keep_color = 0; keep_color < 2; ++keep_color) {
      for (int dither = 0; dither < 2; ++dither) {
        PageSettings settings;
        settings.keepOriginalColors = keep_original;
        settings.keepColorPictures = keep_color;
        settings.dither = dither;
        all.push_back({"colors-k" + std::to_string(keep_original) + "c" + std::to_string(keep_color) +
                           "d" + std::to_string(dither),
                       settings, true});
      }
    }
  }
  for (int interpolation = 1; interpolation <= 5; ++interpolation) {
    PageSettings settings;
    settings.imageInterpolation = interpolation;
    all.push_back({"interpolation" + std::to_string(interpolation), settings, false});
  }
  auto add = [&all](const std::string& name, void (*adjust)(PageSettings&)) {
    PageSettings settings;
    adjust(settings);
    all.push_back({name, settings, false});
  };
  add("no-blank-removal", [](PageSettings& s) { s.removeBlanks = 0; });
  add("landscape-output", [](PageSettings& s) { s.landscapeOutput = true; });
  add("no-rotation", [](PageSettings& s) { s.rotateLandscapeImages = false; });
  add("tight-tolerant", [](PageSettings& s) {
    s.tightness = 3;
    s.detectionTolerance = 2;
    s.pixelThreshold = 120;
  });
  add("four-levels", [](PageSettings& s) { s.targetPixels = {0, 0, 85, 170, 255}; });
  add("large-screen", [](PageSettings& s) {
    s.deviceWidth = 1072;
    s.deviceHeight = 1448;
  });
  return all;
}

// A stable, unique name for an input: its path with the separators
// replaced, without leading dots.
std::string PageName(const fs::path& page) {
  std::string name = page.lexically_normal().string();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::size_t first = name.find_first_not_of("._");
  return first == std::string::npos ? name : name.substr(first);
}

long long PagePixels(const fs::path& page) {
  try {
    const VImage image = ReadPage(page.string());
    return static_cast<long long>(image.width()) * image.height();
  } catch (const std::exception&) {
    return 0;
  }
}

void ConvertOne(const NamedSettings& named, const VImage& palette, const fs::path& page,
                const fs::path& out_dir) {
  const fs::path target = out_dir / named.name / (PageName(page) + ".png");
  try {
    ConvertImage(named.settings, palette, page.string(), target.string());
  } catch (const std::exception& error) {
    std::string message = error.what();
    // The message starts with the input path, which differs between runs
    // made from different folders; only the reason is compared.
    const std::string prefix = page.string() + ": ";
    if (message.rfind(prefix, 0) == 0) message = message.substr(prefix.size());
    std::ofstream(out_dir / named.name / (PageName(page) + ".error")) << message << "\n";
  }
}

int Snapshot(const fs::path& out_dir, int jobs, const std::string& only,
             const std::vector<fs::path>& pages) {
  std::vector<NamedSettings> all = SettingsToTry();
  if (!only.empty()) {
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&only](const NamedSettings& named) { return named.name != only; }),
              all.end());
    if (all.empty()) throw std::invalid_argument("no setting is called " + only);
    all.front().every_page = true;
  }
  for (const NamedSettings& named : all) fs::create_directories(out_dir / named.name);

  struct Task {
    const NamedSettings* named;
    const fs::path* page;
  };
  const bool sizes_matter = std::any_of(all.begin(), all.end(),
                                        [](const NamedSettings& named) { return !named.every_page; });
  std::vector<long long> pixels;
  for (const fs::path& page : pages) pixels.push_back(sizes_matter ? PagePixels(page) : 0);
  std::vector<Task> tasks;
  for (const NamedSettings& named : all) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (named.every_page || pixels[i] < kSmallPagePixels) tasks.push_back({&named, &pages[i]});
    }
  }

  std::vector<VImage> palettes;
  for (const NamedSettings& named : all) palettes.push_back(BuildPalette(named.settings.targetPixels));
  std::atomic<std::size_t> next{0};
  auto work = [&]() {
    for (std::size_t i = next++; i < tasks.size(); i = next++) {
      const std::size_t setting = static_cast<std::size_t>(tasks[i].named - all.data());
      ConvertOne(*tasks[i].named, palettes[setting], *tasks[i].page, out_dir);
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) threads.emplace_back(work);
  for (std::thread& thread : threads) thread.join();
  std::cout << tasks.size() << " conversions of " << pages.size() << " pages into " << out_dir.string()
            << "\n";
  return 0;
}

// Pages drawn from a seed: gradients, noise, margins and panels.
VImage SyntheticPage(int width, int height, int channels, unsigned seed, bool margins) {
  VImage page(width, height, 1, channels);
  unsigned state = seed * 2654435761u + 1;
  cimg_forXYC(page, x, y, c) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const int gradient = (x * 255) / std::max(1, width - 1) / 2 + (y * 255) / std::max(1, height - 1) / 2;
    page(x, y, 0, c) = static_cast<unsigned char>((gradient + c * 40 + static_cast<int>(state >> 28)) & 0xFF);
  }
  if (margins && width > 40 && height > 40) {
    const unsigned char white[4] = {255, 255, 255, 255};
    page.draw_rectangle(0, 0, width - 1, height / 10, white);
    page.draw_rectangle(0, 0, width / 12, height - 1, white);
    page.draw_rectangle(width / 2 - 5, 0, width / 2 + 5, height - 1, white);
    page.draw_rectangle(0, height - height / 8, width - 1, height - 1, white);
  }
  return page;
}

int MakePages(const fs::path& dir) {
  fs::create_directories(dir);
  struct Spec {
    const char* name;
    int width, height, channels;
    bool margins;
  };
  const Spec specs[] = {
      {"gray-1000x1500.png", 1000, 1500, 1, true},    {"gray-601x800.png", 601, 800, 1, false},
      {"gray-square-900.png", 900, 900, 1, true},      {"gray-tiny-37x53.png", 37, 53, 1, false},
      {"gray-strip-2000x20.png", 2000, 20, 1, false},  {"gray-alpha-700x900.png", 700, 900, 2, true},
      {"colour-1500x1000.png", 1500, 1000, 3, true},   {"colour-alpha-640x960.png", 640, 960, 4, false},
      {"colour-1300x1900.jpg", 1300, 1900, 3, true},   {"gray-1100x1700.jpg", 1100, 1700, 1, true},
      {"gray-spread-1800x1200.jpg", 1800, 1200, 1, true},
  };
  unsigned seed = 1;
  for (const Spec& spec : specs) {
    const VImage page = SyntheticPage(spec.width, spec.height, spec.channels, seed++, spec.margins);
    const fs::path path = dir / spec.name;
    if (path.extension() == ".jpg") {
      page.save_jpeg(path.string().c_str(), 88);
    } else {
      page.save_png(path.string().c_str());
    }
  }
  // A 16-bit page: the readers keep the high byte.
  cimg_library::CImg<unsigned short> deep(500, 700, 1, 1);
  cimg_forXY(deep, x, y) deep(x, y) = static_cast<unsigned short>(x * 131 + y * 57 + (x ^ y));
  deep.save_png((dir / "gray16-500x700.png").string().c_str(), 2);
  return 0;
}

int Usage() {
  std::cerr << "usage: vellora_snapshot --out DIR [--jobs N] [--only SETTING] PAGE...\n"
               "       vellora_snapshot --make-pages DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "--make-pages") return MakePages(arguments[1]);
    fs::path out_dir;
    int jobs = 1;
    std::string only;
    std::vector<fs::path> pages;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (arguments[i] == "--out" && i + 1 < arguments.size()) {
        out_dir = arguments[++i];
      } else if (arguments[i] == "--only" && i + 1 < arguments.size()) {
        only = arguments[++i];
      } else if (arguments[i] == "--jobs" && i + 1 < arguments.size()) {
        jobs = std::max(1, std::stoi(arguments[++i]));
      } else {
        pages.emplace_back(arguments[i]);
      }
    }
    if (out_dir.empty() || pages.empty()) return Usage();
    return Snapshot(out_dir, jobs, only, pages);
  } catch (const std::exception& error) {
    std::cerr << "vellora_snapshot: " << error.what() << "\n";
    return 1;
  }
}
