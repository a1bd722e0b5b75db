// How 4-bit pages compare with 8-bit pages and with pngcrush, per zlib
// level, row filter and strategy: the measurement behind the writer's
// choice for 4-bit pages (PngPackedCompression's defaults).
//
//   vellora_png_bits [--repeat N] [--pngcrush PATH] PAGES_DIR
//
// Reads every .png under PAGES_DIR (8-bit pages as a conversion writes
// them), writes each page to a scratch folder with every setting and runs
// pngcrush (default options) on each; prints a Markdown table of total
// bytes and total time, each time the best of N runs.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/page_settings.h"
#include "engine/png_writer.h"
#include "tests/support/page_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Page {
  std::string name;
  VImage pixels;
};

struct Result {
  std::string label;
  std::uintmax_t bytes = 0;
  double seconds = 0;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The best of `repeat` passes over every page; `writeOne` writes page k and
// returns its path.
Result Measure(const std::string& label, int repeat, std::size_t pages,
               const std::function<std::string(std::size_t)>& writeOne) {
  Result result{label, 0, 1e300};
  for (int r = 0; r < repeat; ++r) {
    std::uintmax_t bytes = 0;
    const auto start = Clock::now();
    std::vector<std::string> written;
    for (std::size_t k = 0; k < pages; ++k) written.push_back(writeOne(k));
    result.seconds = std::min(result.seconds, Seconds(Clock::now() - start));
    for (const std::string& path : written) bytes += fs::file_size(path);
    result.bytes = bytes;
  }
  return result;
}

bool RunPngcrush(const std::string& pngcrush, const std::string& in, const std::string& out) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(pngcrush.c_str(), pngcrush.c_str(), "-q", in.c_str(), out.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

const char* FilterName(PngRowFilter filter) {
  switch (filter) {
    case PngRowFilter::kNone: return "none";
    case PngRowFilter::kSub: return "sub";
    case PngRowFilter::kUp: return "up";
    case PngRowFilter::kAverage: return "average";
    case PngRowFilter::kPaeth: return "paeth";
    case PngRowFilter::kAdaptive: return "adaptive";
  }
  return "?";
}

const char* StrategyName(ZlibStrategy strategy) {
  switch (strategy) {
    case ZlibStrategy::kDefault: return "default";
    case ZlibStrategy::kFiltered: return "filtered";
    case ZlibStrategy::kHuffmanOnly: return "huffman";
    case ZlibStrategy::kRle: return "rle";
  }
  return "?";
}

std::string Percent(double part, double whole) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << 100.0 * part / whole << " %";
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  std::string pngcrush = "/usr/bin/pngcrush";
  std::string folder;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--repeat" && k + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++k]));
    } else if (arg == "--pngcrush" && k + 1 < argc) {
      pngcrush = argv[++k];
    } else {
      folder = arg;
    }
  }
  if (folder.empty()) {
    std::cerr << "usage: vellora_png_bits [--repeat N] [--pngcrush PATH] PAGES_DIR\n";
    return 2;
  }

  std::vector<Page> pages;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    Page page{entry.path().string(), VImage()};
    page.pixels.load_png(page.name.c_str());
    pages.push_back(std::move(page));
  }
  std::sort(pages.begin(), pages.end(),
            [](const Page& a, const Page& b) { return a.name < b.name; });
  if (pages.empty()) {
    std::cerr << "no .png pages under " << folder << "\n";
    return 2;
  }
  std::uint64_t pixels = 0;
  for (const Page& page : pages) pixels += static_cast<std::uint64_t>(page.pixels.size());

  const fs::path scratch =
      fs::temp_directory_path() / ("vellora-png-bits-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  auto outPath = [&scratch](std::size_t k) {
    return (scratch / (std::to_string(k) + ".png")).string();
  };
  const std::vector<int> levels = PageSettings{}.targetPixels;

  std::vector<Result> results;
  results.push_back(Measure("8-bit, libpng defaults", repeat, pages.size(), [&](std::size_t k) {
    WritePngPage(pages[k].pixels, outPath(k));
    return outPath(k);
  }));
  const Result eightBit = results.back();

  // pngcrush works on the 8-bit files just written.
  std::vector<std::string> eightBitFiles;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    eightBitFiles.push_back((scratch / (std::to_string(k) + "-8.png")).string());
    WritePngPage(pages[k].pixels, eightBitFiles.back());
  }
  Result crush;
  if (::access(pngcrush.c_str(), X_OK) == 0) {
    crush = Measure("pngcrush (default options) on the 8-bit pages", repeat, pages.size(),
                    [&](std::size_t k) {
                      const std::string out = outPath(k);
                      fs::remove(out);
                      if (!RunPngcrush(pngcrush, eightBitFiles[k], out)) {
                        std::cerr << "pngcrush failed on " << pages[k].name << "\n";
                        std::exit(1);
                      }
                      return out;
                    });
    results.push_back(crush);
  }

  // Every filter and strategy at zlib levels 1, 6 and 9, then the levels
  // between with the filter and strategy that win at 6 and 9.
  std::vector<PngPackedCompression> settings;
  for (const int level : {1, 6, 9}) {
    for (const PngRowFilter filter : {PngRowFilter::kNone, PngRowFilter::kSub, PngRowFilter::kUp,
                                      PngRowFilter::kPaeth, PngRowFilter::kAdaptive}) {
      for (const ZlibStrategy strategy : {ZlibStrategy::kDefault, ZlibStrategy::kFiltered,
                                          ZlibStrategy::kRle, ZlibStrategy::kHuffmanOnly}) {
        settings.push_back(PngPackedCompression{level, filter, strategy});
      }
    }
  }
  for (const int level : {2, 3, 4, 5, 7, 8}) {
    settings.push_back(PngPackedCompression{level, PngRowFilter::kNone, ZlibStrategy::kDefault});
  }
  std::vector<Result> packed;
  for (const PngPackedCompression& compression : settings) {
    PngPageFormat format;
    format.bitDepth = 4;
    format.levels = levels;
    format.packed = compression;
    std::ostringstream label;
    label << "4-bit, zlib " << compression.zlibLevel << ", filter "
          << FilterName(compression.filter) << ", " << StrategyName(compression.strategy);
    if (compression.zlibLevel == PngPackedCompression{}.zlibLevel &&
        compression.filter == PngPackedCompression{}.filter &&
        compression.strategy == PngPackedCompression{}.strategy) {
      label << " (the writer's choice)";
    }
    packed.push_back(Measure(label.str(), repeat, pages.size(), [&](std::size_t k) {
      WritePngPage(pages[k].pixels, outPath(k), format);
      return outPath(k);
    }));
    std::cerr << packed.back().label << ": " << packed.back().bytes << "\n";
  }
  std::sort(packed.begin(), packed.end(),
            [](const Result& a, const Result& b) { return a.bytes < b.bytes; });
  results.insert(results.end(), packed.begin(), packed.end());
  fs::remove_all(scratch);

  std::cout << "Pages: " << pages.size() << " (" << std::fixed << std::setprecision(1)
            << static_cast<double>(pixels) / 1e6 << " megapixels), each time the best of "
            << repeat << " runs, one thread.\n\n";
  std::cout << "| writing | bytes | of 8-bit | of pngcrush | ms | time of pngcrush |\n";
  std::cout << "|---|---:|---:|---:|---:|---:|\n";
  for (const Result& r : results) {
    std::cout << "| " << r.label << " | " << r.bytes << " | " << Percent(r.bytes, eightBit.bytes)
              << " | " << (crush.bytes ? Percent(r.bytes, crush.bytes) : "-") << " | "
              << std::setprecision(1) << r.seconds * 1000 << " | "
              << (crush.bytes ? Percent(r.seconds, crush.seconds) : "-") << " |\n";
  }
  return 0;
}
