#include "batch/crush_images.h"

#include <gtest/gtest.h>

#include "batch/pngcrush_command.h"
#include "batch_test_support.h"
#include "platform/program_location.h"

namespace {

namespace fs = boost::filesystem;
using test_support::PngSize;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WritePage;
using test_support::WriteScript;

// A scratch folder with converted pages and an output folder whose name
// would do harm in a shell.
class CrushImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_request.workingFolder = m_temp / "out/tmp.abc123";
    m_request.outputFolder = m_temp / "out/-x 'Vol 1' $(touch pwned); \"z\"";
    fs::create_directories(m_request.workingFolder);
    fs::create_directories(m_request.outputFolder);
    for (int i = 0; i < 5; ++i) {
      m_pages.push_back(m_request.workingFolder + "/00000" + std::to_string(i) + ".png");
      WritePage(m_pages.back());
    }
    m_request.slotCount = 2;
  }

  std::string Shrunk(const std::string& page) const {
    return m_request.outputFolder + "/" + fs::path(page).filename().string();
  }

  // Writes each file after "-d DIR" into DIR, and logs each start.
  std::string CopyingFake(const std::string& extra = "") {
    const std::string path = m_temp / "fake/pngcrush";
    WriteScript(path, extra +
                          "echo \"$PWD|$#\" >> " + m_temp / "starts.log" + "\n"
                          "while [ \"$1\" != -d ]; do shift; done\n"
                          "dir=$2; shift 2\n"
                          "for f in \"$@\"; do cp \"$f\" \"$dir/${f##*/}\"; done\n");
    return path;
  }

  TempFolder m_temp;
  CrushRequest m_request;
  std::vector<std::string> m_pages;
};

TEST_F(CrushImagesTest, DebiansPngcrushShrinksEveryPageWithTheDefaultOptions) {
  m_request.pngcrushPath = FindProgramOnPath("pngcrush");
  ASSERT_FALSE(m_request.pngcrushPath.empty()) << "scripts/setup.sh installs pngcrush";
  m_request.optionWords = SplitCrusherOptions("-plte_len 16").words;

  const CrushReport report = CrushImages(m_request, m_pages);

  EXPECT_TRUE(report.failures.empty()) << report.failures.front().reason;
  EXPECT_EQ(report.crushed.size(), m_pages.size());
  for (const std::string& page : m_pages) {
    EXPECT_EQ(PngSize(Shrunk(page)), std::make_pair(40, 60)) << page;
    EXPECT_TRUE(fs::exists(page)) << "inputs stay";
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(m_request.workingFolder), fs::directory_iterator()),
            5);
  EXPECT_FALSE(fs::exists(m_temp / "out/pwned"));
  EXPECT_FALSE(fs::exists(m_request.workingFolder + "/pwned"));
}

TEST_F(CrushImagesTest, CatchesPngcrushMisreadingPlteLenAndKeepsItsOutputInTheScratchFolder) {
  m_request.pngcrushPath = FindProgramOnPath("pngcrush");
  ASSERT_FALSE(m_request.pngcrushPath.empty());
  m_request.optionWords = {"-plte_len", "16"};  // what pngcrush 1.8 cannot read

  const CrushReport report = CrushImages(m_request, m_pages);

  EXPECT_TRUE(report.crushed.empty());
  ASSERT_EQ(report.failures.size(), m_pages.size());
  EXPECT_NE(report.failures[0].reason.find("no shrunk copy"), std::string::npos);
  // It took "-d" for its output folder, in the folder it worked in.
  EXPECT_TRUE(fs::is_directory(m_request.workingFolder + "/-d"));
}

TEST_F(CrushImagesTest, ReportsEveryPageOfAFailingProcess) {
  const std::pair<std::string, std::string> fakes[] = {
      {"echo 'pngcrush: out of luck' >&2; exit 1\n", "exit status 1: pngcrush: out of luck"},
      {"exit 0\n", "no shrunk copy"},
      {"while [ \"$1\" != -d ]; do shift; done; d=$2; shift 2\n"
       "for f in \"$@\"; do : > \"$d/${f##*/}\"; done\n",
       "no shrunk copy"},
      {"kill -9 $$\n", "killed by signal 9"},
  };
  for (const auto& [script, reason] : fakes) {
    m_request.pngcrushPath = m_temp / "fake/pngcrush";
    WriteScript(m_request.pngcrushPath, script);
    const CrushReport report = CrushImages(m_request, m_pages);
    EXPECT_TRUE(report.crushed.empty()) << script;
    ASSERT_EQ(report.failures.size(), m_pages.size()) << script;
    for (const CrushFailure& failure : report.failures) {
      EXPECT_NE(failure.reason.find(reason), std::string::npos) << failure.reason;
    }
  }

  m_request.pngcrushPath = m_temp / "nowhere/pngcrush";
  const CrushReport missing = CrushImages(m_request, m_pages);
  ASSERT_EQ(missing.failures.size(), m_pages.size());
  EXPECT_NE(missing.failures[0].reason.find("can not start"), std::string::npos);
}

TEST_F(CrushImagesTest, SplitsASlotIntoSeveralProcessesWhenTheArgumentsWouldNotFit) {
  m_request.pngcrushPath = CopyingFake();
  m_request.slotCount = 2;
  // Room for the fixed words and two pages: slot 0 (three pages) needs two
  // processes, slot 1 (two pages) one.
  size_t fixed = 0;
  for (const auto& word : PngcrushArguments(m_request, {})) fixed += word.size() + 1 + sizeof(char*);
  m_request.argumentBytesLimit = fixed + 2 * (m_pages[0].size() + 1 + sizeof(char*));

  const CrushReport report = CrushImages(m_request, m_pages);

  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(report.crushed.size(), 5u);
  for (const std::string& page : m_pages) EXPECT_EQ(ReadBytes(Shrunk(page)), ReadBytes(page));
  const std::string starts = ReadBytes(m_temp / "starts.log");
  EXPECT_EQ(std::count(starts.begin(), starts.end(), '\n'), 3) << starts;
  // Each process ran in the scratch folder.
  EXPECT_EQ(starts.find(m_request.workingFolder + "|"), 0u);
}

}  // namespace
