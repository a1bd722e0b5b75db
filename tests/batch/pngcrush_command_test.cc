#include "batch/pngcrush_command.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "batch/crush_images.h"
#include "batch_test_support.h"

namespace {

using test_support::TempFolder;
using test_support::WriteScript;
using Words = std::vector<std::string>;

TEST(SplitCrusherOptions, SplitsByShellQuotingAndLeavesOutPlteLen) {
  const std::pair<const char*, Words> cases[] = {
      {"-plte_len 16", {}},
      {"", {}},
      {"   ", {}},
      {"-brute -plte_len 16 -rem alla", {"-brute", "-rem", "alla"}},
      {"-plte_len -q", {"-q"}},  // no number follows: only the option goes
      {"-text b 'Title' \"it's mine\"", {"-text", "b", "Title", "it's mine"}},
      {"a\\ b 'c\\d' \"e\\\"f\" ''", {"a b", "c\\d", "e\"f", ""}},
      {"$(rm -rf x) $HOME *.png ~ ;", {"$(rm", "-rf", "x)", "$HOME", "*.png", "~", ";"}},
  };
  for (const auto& [text, words] : cases) {
    const CrusherWords split = SplitCrusherOptions(text);
    EXPECT_FALSE(split.error) << text;
    EXPECT_EQ(split.words, words) << text;
  }
  EXPECT_TRUE(SplitCrusherOptions("-text b 'unfinished").error);
}

TEST(PngcrushArguments, HandsEveryPathOverAsOneWord) {
  CrushRequest request;
  request.pngcrushPath = "/opt/My Tools/pngcrush";
  request.optionWords = {"-brute"};
  request.crushFolder = "/out/-x \"it's\"; $(touch pwned)";
  const Words files = {"/out/tmp.ab/000000.png", "/out/tmp.ab/000002.png"};
  const Words expected = {"/opt/My Tools/pngcrush", "-brute", "-d",
                          "/out/-x \"it's\"; $(touch pwned)", "/out/tmp.ab/000000.png",
                          "/out/tmp.ab/000002.png"};
  EXPECT_EQ(PngcrushArguments(request, files), expected);
  request.optionWords.clear();
  EXPECT_EQ(PngcrushArguments(request, {}),
            Words({"/opt/My Tools/pngcrush", "-d", "/out/-x \"it's\"; $(touch pwned)"}));
}

TEST(DealRoundRobin, GivesTheKthFileToSlotKModN) {
  using Slots = std::vector<std::vector<size_t>>;
  EXPECT_EQ(DealRoundRobin(5, 2), Slots({{0, 2, 4}, {1, 3}}));
  EXPECT_EQ(DealRoundRobin(1, 4), Slots({{0}, {}, {}, {}}));
  EXPECT_EQ(DealRoundRobin(3, 1), Slots({{0, 1, 2}}));
  EXPECT_EQ(DealRoundRobin(2, 0), Slots({{0, 1}}));
}

TEST(LocatePngcrush, LooksBesideTheProgramFirstThenOnPath) {
  TempFolder temp;
  WriteScript(temp / "beside/pngcrush", "exit 0\n");
  WriteScript(temp / "onpath/pngcrush", "exit 0\n");
  test_support::WriteText(temp / "notexec/pngcrush", "not executable");
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (temp / "nothing" + ":" + temp / "onpath").c_str(), 1);

  EXPECT_EQ(LocatePngcrush(temp / "beside"), temp / "beside/pngcrush");
  EXPECT_EQ(LocatePngcrush(temp / "notexec"), temp / "onpath/pngcrush");
  EXPECT_EQ(LocatePngcrush(""), temp / "onpath/pngcrush");
  setenv("PATH", (temp / "nothing").c_str(), 1);
  EXPECT_EQ(LocatePngcrush(temp / "notexec"), "");

  setenv("PATH", oldPath.c_str(), 1);
}

// What pngcrush 1.8.13 wrote to its error output, as it was: its report of
// each file goes, its complaints stay.
TEST(PngcrushComplaint, KeepsWhatWentWrongAndLeavesOutItsReportOfTheWork) {
  struct Case {
    std::string output, complaint;
  };
  const Case cases[] = {
      {"  /s/1.pages/p0-0.png:\n   Total length of data found in critical chunks            =        76\n"
       "CPU time decode 0.000021, encode 0.000000, other 0.000102, total 0.000143 sec\n",
       ""},
      {"\n  Ignoring invalid option: -zzz\n  Recompressing IDAT chunks in /s/a.png to /s/o/a.png\n"
       "   Total length of data found in critical chunks            =        76\n"
       "   Best pngcrush method        =   5 (ws 10 fm 1 zl 9 zs 1) =        75\n"
       "CPU time decode 0.000081, encode 0.000268, other 0.000321, total 0.000853 sec\n",
       "Ignoring invalid option: -zzz"},
      {"While converting /s/1.pages/p5-0.png to /s/1.pages.out/p5-0.png:\n"
       "pngcrush caught libpng error:\n   Write Error\n\n"
       "CPU time decode 0.021738, encode 0.053293, other 0.008722, total 0.109262 sec\n",
       "pngcrush caught libpng error: Write Error"},
      {"  Ignoring invalid method: 999\n  Ignoring invalid method: 999\n", "Ignoring invalid method: 999"},
  };
  for (const Case& c : cases) EXPECT_EQ(PngcrushComplaint(c.output, {"/s"}), c.complaint) << c.output;
  EXPECT_EQ(PngcrushComplaint("While converting /s/a.png to /t/a.png:\nWrite Error\n"),
            "While converting /s/a.png to /t/a.png: Write Error");
}

}  // namespace
