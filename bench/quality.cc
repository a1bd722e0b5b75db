// What automatic levels, gamma and tolerant trimming do to real pages, and
// what they cost.
//
//   vellora_quality [--repeat N] PAGE...
//
// For each page, under each setting off and on:
//   - kind: "colour" for a colour page, else by the gray of its paper:
//     "yellowed" below 230, "white" from 230; "no paper" when there is none.
//   - white: the share of the page's paper that comes out pure white (255),
//     black: the share of its ink that comes out pure black (0). Paper and
//     ink are judged on the page before quantizing, with the default
//     conversion's own gray: paper is every pixel within 12 of the most
//     frequent value from 128 up, when those hold at least 10 % of the page
//     (a cover painted to its edges has none); ink is the darkest 2 % of the
//     page, when they are darker than 128. The darkest pixels and not the
//     most frequent dark value: on a page with a dark screentone the latter
//     is the tone, which must stay gray. Blank removal is off for these, so
//     that every setting sees the same pixels.
//   - margins: the share of the gray page's area outside the outermost lines
//     that exact and tolerant blank removal keep, and tolerant removal on the
//     page strewn with dust as an old scan is (specks of 3 x 3 pixels, one to
//     every 2500 pixels, at fixed places): the margins alone, without
//     the gutters and blank lines inside.
//   - trimmed: the share of the gray page's area that exact and tolerant
//     blank removal cut.
//   - time: the CPU time of converting the page file into a PNG file (read,
//     convert, write), the best of N runs, for the default settings, each
//     new setting alone and all three together.
// Prints Markdown tables.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "engine/convert_image.h"
#include "engine/page_color.h"
#include "engine/page_reader.h"
#include "engine/remove_blank_lines.h"
#include "engine/tolerant_trim.h"
#include "engine/tonal_levels.h"
#include "tests/support/page_files.h"

namespace {

namespace fs = std::filesystem;

struct Variant {
  const char* label;
  std::function<void(PageSettings&)> change;
};

const std::vector<Variant>& Variants() {
  static const std::vector<Variant> variants = {
      {"default", [](PageSettings&) {}},
      {"levels=auto", [](PageSettings& s) { s.levels = LevelsMode::kAuto; }},
      {"gamma=1.8", [](PageSettings& s) { s.gamma = 1.8; }},
      {"trim=tolerant", [](PageSettings& s) { s.trim = TrimMode::kTolerant; }},
      {"all three", [](PageSettings& s) {
         s.levels = LevelsMode::kAuto;
         s.gamma = 1.8;
         s.trim = TrimMode::kTolerant;
       }},
  };
  return variants;
}

PageSettings Settings(const Variant& variant) {
  PageSettings settings;
  variant.change(settings);
  return settings;
}

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

struct Classes {
  std::vector<bool> paper, ink;
  long paper_count = 0, ink_count = 0;
  int paper_value = -1;  // the paper's most frequent value, -1 for none
};

int ModeBetween(const GrayHistogram& histogram, int low, int high) {
  int mode = low;
  for (int v = low; v <= high; ++v) {
    if (histogram[v] > histogram[mode]) mode = v;
  }
  return mode;
}

Classes ClassesOf(const VImage& gray) {
  const GrayHistogram histogram = HistogramOf(gray);
  const unsigned long pixels = gray.size();
  const int paper = ModeBetween(histogram, 128, 255);
  unsigned long around_paper = 0;
  for (int v = std::max(paper - 12, 0); v <= std::min(paper + 12, 255); ++v) around_paper += histogram[v];
  const bool has_paper = around_paper * 10 >= pixels;
  int ink_end = 0;
  for (unsigned long darker = histogram[0]; darker * 50 < pixels;) darker += histogram[++ink_end];
  const bool has_ink = ink_end < 128;
  Classes classes;
  classes.paper_value = has_paper ? paper : -1;
  classes.paper.resize(gray.size());
  classes.ink.resize(gray.size());
  for (std::size_t i = 0; i < gray.size(); ++i) {
    const int v = gray[i];
    classes.paper[i] = has_paper && std::abs(v - paper) <= 12;
    classes.ink[i] = has_ink && v <= ink_end;
    classes.paper_count += classes.paper[i];
    classes.ink_count += classes.ink[i];
  }
  return classes;
}

std::string KindOf(const VImage& page, const Classes& classes) {
  if (IsColorPage(page)) return "colour";
  if (classes.paper_value < 0) return "no paper";
  // The default gray of a gray page is the page's own value.
  return classes.paper_value < 230 ? "yellowed" : "white";
}

double Share(const std::vector<bool>& members, long count, const VImage& output, int level) {
  if (count == 0) return -1;
  long at = 0;
  for (std::size_t i = 0; i < output.size(); ++i) at += members[i] && output[i] == level;
  return static_cast<double>(at) / count;
}

std::string Percent(double share) {
  if (share < 0) return "–";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 100 * share);
  return text;
}

VImage GrayOf(const VImage& page) {
  if (IsColorPage(page)) return LumaOf(page);
  return page.get_channel(0);
}

// The share of the page outside the outermost kept lines: its margins.
double MarginShare(const VImage& gray, const std::vector<ContentSpan>& columns,
                   const std::vector<ContentSpan>& rows) {
  if (columns.empty() || rows.empty()) return 0;
  const double box = static_cast<double>(columns.back().second - columns.front().first) *
                     (rows.back().second - rows.front().first);
  return 1.0 - box / (static_cast<double>(gray.width()) * gray.height());
}

double ExactMarginShare(const VImage& gray) {
  const PageSettings settings;
  VImage mask = gray;
  BinarizeImage(mask, static_cast<unsigned char>(settings.pixelThreshold));
  return MarginShare(gray, FindContentSpans(settings, mask, 0), FindContentSpans(settings, mask, 1));
}

double TolerantMarginShare(const VImage& gray) {
  const TrimSpans spans = FindTolerantSpans(gray, PageSettings());
  return MarginShare(gray, spans.columns, spans.rows);
}

// Specks of 3 x 3 pixels all over the page, one to every 2500 pixels of
// area, at the same places on every run.
VImage StrewnWithDust(const VImage& gray) {
  VImage dusty = gray;
  unsigned state = 5;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const unsigned char dust = 20;
  const long specks = static_cast<long>(gray.width()) * gray.height() / 2500;
  for (long k = 0; k < specks && gray.width() > 3 && gray.height() > 3; ++k) {
    const int x = static_cast<int>(next() % static_cast<unsigned>(gray.width() - 3));
    const int y = static_cast<int>(next() % static_cast<unsigned>(gray.height() - 3));
    dusty.draw_rectangle(x, y, x + 2, y + 2, &dust);
  }
  return dusty;
}

double CutShare(const VImage& gray, void (*remove)(VImage&, const PageSettings&)) {
  VImage trimmed = gray;
  remove(trimmed, PageSettings());
  return 1.0 - static_cast<double>(trimmed.width()) * trimmed.height() /
                   (static_cast<double>(gray.width()) * gray.height());
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  std::vector<std::string> pages;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else {
      pages.push_back(argument);
    }
  }
  if (pages.empty()) {
    std::cerr << "usage: vellora_quality [--repeat N] PAGE...\n";
    return 2;
  }
  const fs::path scratch = fs::temp_directory_path() / ("vellora-quality-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const VImage palette = BuildPalette(PageSettings().targetPixels);
  const std::vector<Variant>& variants = Variants();
  std::vector<double> total_time(variants.size(), 0);

  std::cout << "| page | kind | paper white: off | levels | levels+gamma | ink black: off | levels | "
               "levels+gamma | trimmed: exact | tolerant | margins: exact | tolerant | tolerant on dust |\n"
               "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  std::vector<std::string> time_rows;
  for (const std::string& path : pages) {
    const VImage page = ReadPage(path);
    PageSettings reference = Settings(variants[0]);
    reference.keepOriginalColors = true;
    reference.removeBlanks = 0;
    const Classes classes = ClassesOf(ConvertPageImage(reference, palette, page, path).front());
    std::vector<std::string> white, black;
    for (const std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
      PageSettings settings = Settings(variants[k]);
      settings.removeBlanks = 0;
      settings.trim = TrimMode::kExact;
      const VImage output = ConvertPageImage(settings, palette, page, path).front();
      white.push_back(Percent(Share(classes.paper, classes.paper_count, output, 255)));
      black.push_back(Percent(Share(classes.ink, classes.ink_count, output, 0)));
    }
    const VImage gray = GrayOf(page);
    const fs::path name = fs::path(path).parent_path().filename() / fs::path(path).filename();
    std::cout << "| " << name.string() << " | " << KindOf(page, classes) << " | " << white[0] << " | "
              << white[1] << " | " << white[2] << " | " << black[0] << " | " << black[1] << " | "
              << black[2] << " | " << Percent(CutShare(gray, RemoveBlankLines)) << " | "
              << Percent(CutShare(gray, RemoveBlankLinesTolerantly)) << " | "
              << Percent(ExactMarginShare(gray)) << " | " << Percent(TolerantMarginShare(gray)) << " | "
              << Percent(TolerantMarginShare(StrewnWithDust(gray))) << " |\n";

    const std::string output = (scratch / "page.png").string();
    for (std::size_t k = 0; k < variants.size(); ++k) {
      const PageSettings settings = Settings(variants[k]);
      double best = 1e300;
      for (int r = 0; r < repeat; ++r) {
        const double start = CpuSeconds();
        ConvertImage(settings, palette, path, output);
        best = std::min(best, CpuSeconds() - start);
      }
      total_time[k] += best;
    }
  }
  fs::remove_all(scratch);

  std::cout << "\nCPU time of converting every page file into a PNG file, best of " << repeat
            << " runs per page, one thread:\n\n"
               "| settings | ms | added to the default |\n|---|---:|---:|\n";
  for (std::size_t k = 0; k < variants.size(); ++k) {
    char row[160];
    std::snprintf(row, sizeof row, "| %s | %.1f | %+.1f %% |\n", variants[k].label,
                  1000 * total_time[k], 100 * (total_time[k] / total_time[0] - 1));
    std::cout << row;
  }
  return 0;
}
