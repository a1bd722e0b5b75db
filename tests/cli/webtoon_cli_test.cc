#include <cstdlib>
#include <sys/wait.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"
#include "engine/webtoon_cuts.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteText;

// Panels of drawing (no row of one colour) between white gaps.
VImage PanelStrip(const std::vector<int>& panels, int gap) {
  int height = gap;
  for (int panel : panels) height += panel + gap;
  VImage strip(60, height, 1, 1, 255);
  int top = gap;
  for (int panel : panels) {
    for (int y = top; y < top + panel; ++y) {
      for (int x = 0; x < strip.width(); ++x) strip(x, y) = static_cast<unsigned char>((x * 4 + y) % 200);
    }
    top += panel + gap;
  }
  return strip;
}

int PngFilesIn(const std::string& folder) {
  int count = 0;
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".png") ++count;
  }
  return count;
}

// The strip's two pages, converted from the command line with and without
// --webtoon: cut into the pages the plan gives for the screen's shape, or
// one output page per page as always. The folder above them holds no page
// and is no book, as always.
TEST(WebtoonCli, CutsAGeneratedStripIntoScreenPages) {
  TempFolder temp;
  const VImage strip = PanelStrip({50, 30, 60, 45, 20, 55, 38, 61}, 8);
  const int half = strip.height() / 2;
  fs::create_directories(temp / "Tree/S");
  strip.get_crop(0, 0, 59, half - 1).save_png((temp / "Tree/S/p1.png").c_str());
  strip.get_crop(0, half, 59, strip.height() - 1).save_png((temp / "Tree/S/p2.png").c_str());
  WriteText(temp / "small.ini", "[output]\ndeviceWidth=30\ndeviceHeight=40\n");
  std::vector<bool> gaps;
  AppendGapRows(strip, gaps);
  const int expected = static_cast<int>(PlanStripSpans(gaps, 60 * 40 / 30).size());
  ASSERT_GT(expected, 2);

  struct Case {
    const char* option;
    const char* output;
    int pages;
  };
  for (const Case& c : {Case{"--webtoon", "Cut", expected}, Case{"", "Plain", 2}}) {
    SCOPED_TRACE(c.output);
    const std::string command = "cd '" + temp.Path() + "' && '" VELLORA_CLI_PATH "' -s small.ini " +
                                c.option + " -o " + c.output + " Tree >out.txt 2>err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(temp / "err.txt");
    EXPECT_NE(ReadBytes(temp / "out.txt")
                  .find("Converted 1 folder, " + std::to_string(c.pages) + " pages"),
              std::string::npos)
        << ReadBytes(temp / "out.txt");
    EXPECT_EQ(PngFilesIn(temp / (std::string(c.output) + "/S")), c.pages);
    // The progress follows the cut pages, and no page counts as gone.
    const std::string out = ReadBytes(temp / "out.txt");
    EXPECT_NE(out.find("Processed: " + std::to_string(c.pages) + "/" + std::to_string(c.pages)),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("gone"), std::string::npos) << out;
  }
}

// A strip page that cannot be read fails, named with the reason, and the
// rest of the book is joined without it and converted: the same pages as
// the strip without that page, and a status that says a page failed.
TEST(WebtoonCli, LeavesOutAPageThatCannotBeReadAndCountsItFailed) {
  TempFolder temp;
  const VImage strip = PanelStrip({50, 30, 60, 45, 20, 55, 38, 61}, 8);
  const int half = strip.height() / 2;
  fs::create_directories(temp / "Tree/S");
  strip.get_crop(0, 0, 59, half - 1).save_png((temp / "Tree/S/p1.png").c_str());
  WriteText(temp / "Tree/S/p2.png", "not a page");
  strip.get_crop(0, half, 59, strip.height() - 1).save_png((temp / "Tree/S/p3.png").c_str());
  WriteText(temp / "small.ini", "[output]\ndeviceWidth=30\ndeviceHeight=40\n");
  std::vector<bool> gaps;
  AppendGapRows(strip, gaps);
  const int expected = static_cast<int>(PlanStripSpans(gaps, 60 * 40 / 30).size());

  const std::string command = "cd '" + temp.Path() + "' && '" VELLORA_CLI_PATH
                              "' -s small.ini --webtoon -o Cut Tree >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << ReadBytes(temp / "err.txt");
  const std::string out = ReadBytes(temp / "out.txt");
  EXPECT_NE(out.find("Converted 1 folder, " + std::to_string(expected) + " pages"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Pages failed: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find(temp / "Tree/S/p2.png: not a PNG"), std::string::npos) << out;
  const std::string processed = std::to_string(expected + 1);
  EXPECT_NE(out.find("Processed: " + processed + "/" + processed), std::string::npos) << out;
  EXPECT_EQ(PngFilesIn(temp / "Cut/S"), expected);
}

}  // namespace
