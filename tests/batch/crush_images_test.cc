#include "batch/crush_images.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "batch/pngcrush_command.h"
#include "batch_test_support.h"
#include "engine/page_reader.h"
#include "engine/png_writer.h"
#include "platform/program_location.h"
#include "tests/support/page_files.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;
using test_support::StillRunsAfterASecond;
using test_support::TempFolder;
using test_support::WriteScript;
using Names = std::vector<std::string>;

// The handshake with stand-ins: waits until `count` files ending in
// `suffix` are in `folder`.
bool WaitForFiles(const std::string& folder, const std::string& suffix, long count) {
  for (int i = 0; i < 2000; ++i) {
    long found = 0;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; ++it) {
      const std::string name = it->path().filename().string();
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) ++found;
    }
    if (found >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// A book's staged pages, a crush folder whose name would do harm in a
// shell, and what each page held before the pass. Pages 0 to 2 are 8-bit
// gray, 3 and 4 the 4-bit gray the conversion writes.
class CrushImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_request.workingFolder = m_temp / "stage";
    m_request.crushFolder = m_temp / "stage/-x 'Vol 1' $(touch pwned); \"z\"";
    fs::create_directories(m_request.crushFolder);
    for (int i = 0; i < 5; ++i) {
      const std::string page = m_temp / ("stage/book/00000" + std::to_string(i) + ".png");
      if (i < 3) {
        // Busier than a plain gradient, so that pngcrush finds bytes to save.
        VImage gray(120, 180, 1, 1, 0);
        cimg_forXY(gray, x, y) { gray(x, y) = static_cast<unsigned char>((x * 7 ^ y * 13) + x * y / 16 + i); }
        fs::create_directories(fs::path(page).parent_path());
        gray.save_png(page.c_str());
      } else {
        VImage levels(120, 180, 1, 1, 0);
        cimg_forXY(levels, x, y) { levels(x, y) = static_cast<unsigned char>((x + 2 * y) % 16 * 17); }
        PngPageFormat format;
        format.bitDepth = 4;
        WritePngPage(levels, page, format);
      }
      m_pages.push_back(page);
      m_bytes[page] = ReadBytes(page);
    }
    m_request.slotCount = 2;
  }

  // A stand-in pngcrush: `prelude`, then `body` once for each file after
  // "-d DIR", with $f the file and $out its place in DIR.
  std::string FakePngcrush(const std::string& body, const std::string& prelude = "") {
    const std::string path = m_temp / "fake/pngcrush";
    WriteScript(path, prelude +
                          "while [ \"$1\" != -d ]; do shift; done\n"
                          "d=$2; shift 2\n"
                          "for f in \"$@\"; do\n  out=\"$d/${f##*/}\"\n  " + body + "\ndone\n");
    return path;
  }

  void RenewCrushFolder() {
    fs::remove_all(m_request.crushFolder);
    fs::create_directories(m_request.crushFolder);
  }

  void ExpectUntouched(const std::string& page, const std::string& context) {
    EXPECT_EQ(ReadBytes(page), m_bytes[page]) << page << " " << context;
  }

  // Runs the pass on its own thread, waits for `ready`, asks for a stop,
  // and tells how long the pass took to end after that. The pass aims at
  // two seconds; the tests allow five, for pngcrush runs at idle priority
  // and a busy machine may keep even a killed one from ending at once. A
  // stop that did not work would take the stand-ins' full minute.
  template <typename Ready>
  CrushReport StopDuringThePass(Ready ready, double& secondsToEnd) {
    std::atomic<bool> stop{false};
    m_request.stopRequested = &stop;
    CrushReport report;
    std::thread pass([&] { report = CrushImages(m_request, m_pages); });
    const bool started = ready();
    const auto stopAt = std::chrono::steady_clock::now();
    stop = true;
    pass.join();
    secondsToEnd = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopAt).count();
    EXPECT_TRUE(started) << "the stand-in never got going";
    return report;
  }

  TempFolder m_temp;
  CrushRequest m_request;
  Names m_pages;
  std::map<std::string, std::string> m_bytes;
};

TEST_F(CrushImagesTest, DebiansPngcrushReplacesEveryPageWithAVerifiedCopyNoLarger) {
  m_request.pngcrushPath = FindProgramOnPath("pngcrush");
  ASSERT_FALSE(m_request.pngcrushPath.empty()) << "scripts/setup.sh installs pngcrush";
  m_request.optionWords = SplitCrusherOptions("-plte_len 16").words;
  std::map<std::string, VImage> samples;
  for (const std::string& page : m_pages) samples[page] = ReadPage(page);

  const CrushReport report = CrushImages(m_request, m_pages);

  EXPECT_TRUE(report.failures.empty()) << report.failures.front().reason;
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_EQ(Sorted(report.crushed), m_pages);
  for (const std::string& page : m_pages) {
    EXPECT_TRUE(ReadPage(page) == samples[page]) << page;
    EXPECT_LE(fs::file_size(page), m_bytes[page].size()) << page;
  }
  // The 8-bit pages leave room to shrink: their copies did replace them.
  EXPECT_LT(fs::file_size(m_pages[0]), m_bytes[m_pages[0]].size());
  EXPECT_FALSE(fs::exists(m_temp / "stage/pwned"));
  EXPECT_FALSE(fs::exists(m_temp / "stage/book/pwned"));
}

TEST_F(CrushImagesTest, CatchesPngcrushMisreadingPlteLenAndKeepsItsOutputInTheStagingArea) {
  m_request.pngcrushPath = FindProgramOnPath("pngcrush");
  ASSERT_FALSE(m_request.pngcrushPath.empty());
  m_request.optionWords = {"-plte_len", "16"};  // what pngcrush 1.8 cannot read

  const CrushReport report = CrushImages(m_request, m_pages);

  EXPECT_TRUE(report.crushed.empty());
  ASSERT_EQ(report.failures.size(), m_pages.size());
  // Why depends on how far pngcrush got (no copy at all, or an exit status
  // when a busy machine's scheduler has it end otherwise); either way it is said.
  for (const CrushFailure& failure : report.failures) EXPECT_FALSE(failure.reason.empty());
  // It took "-d" for its output folder, in the folder it worked in.
  EXPECT_TRUE(fs::is_directory(m_request.workingFolder + "/-d"));
  for (const std::string& page : m_pages) ExpectUntouched(page, "");
}

// Whatever the stand-in leaves in the crush folder or however it ends, no
// page is replaced by anything but a complete copy of itself.
TEST_F(CrushImagesTest, KeepsEachPageWhoseCopyIsMissingCutOffEmptyOrAnotherImage) {
  VImage other = ReadPage(m_pages[0]);
  other(7, 9) ^= 1;  // one sample off
  other.save_png((m_temp / "other.png").c_str());
  struct Case {
    std::string prelude, body, reason;
  };
  const Case cases[] = {
      {"", ":", "no shrunk copy"},
      {"", ": > \"$out\"", "empty file"},
      {"", "head -c 100 \"$f\" > \"$out\"", "does not decode"},
      // Everything but the closing chunk.
      {"", "head -c $(( $(wc -c < \"$f\") - 12 )) \"$f\" > \"$out\"", "does not decode"},
      {"", "cp '" + m_temp / "other.png" + "' \"$out\"", "another image"},
      {"echo 'pngcrush: out of luck' >&2; exit 1\n", ":", "exit status 1: pngcrush: out of luck"},
      {"kill -9 $$\n", ":", "killed by signal 9"},
  };
  for (const Case& c : cases) {
    RenewCrushFolder();
    m_request.pngcrushPath = FakePngcrush(c.body, c.prelude);
    const CrushReport report = CrushImages(m_request, m_pages);
    EXPECT_TRUE(report.crushed.empty()) << c.body;
    EXPECT_TRUE(report.skipped.empty()) << c.body;
    ASSERT_EQ(report.failures.size(), m_pages.size()) << c.body;
    for (const CrushFailure& failure : report.failures) {
      EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << failure.reason;
    }
    for (const std::string& page : m_pages) ExpectUntouched(page, c.prelude + c.body);
  }

  m_request.pngcrushPath = m_temp / "nowhere/pngcrush";
  const CrushReport missing = CrushImages(m_request, m_pages);
  ASSERT_EQ(missing.failures.size(), m_pages.size());
  EXPECT_NE(missing.failures[0].reason.find("can not start"), std::string::npos);
}

TEST_F(CrushImagesTest, SplitsASlotIntoSeveralProcessesWhenTheArgumentsWouldNotFit) {
  m_request.pngcrushPath =
      FakePngcrush("cp \"$f\" \"$out\"", "echo \"$PWD|$#\" >> '" + m_temp / "starts.log" + "'\n");
  m_request.slotCount = 2;
  // Room for the fixed words and two pages: slot 0 (three pages) needs two
  // processes, slot 1 (two pages) one.
  size_t fixed = 0;
  for (const auto& word : PngcrushArguments(m_request, {})) fixed += word.size() + 1 + sizeof(char*);
  m_request.argumentBytesLimit = fixed + 2 * (m_pages[0].size() + 1 + sizeof(char*));

  const CrushReport report = CrushImages(m_request, m_pages);

  EXPECT_TRUE(report.failures.empty());
  EXPECT_EQ(Sorted(report.crushed), m_pages);
  for (const std::string& page : m_pages) ExpectUntouched(page, "an identical copy");
  EXPECT_TRUE(fs::is_empty(m_request.crushFolder)) << "every copy went over its page";
  const std::string starts = ReadBytes(m_temp / "starts.log");
  EXPECT_EQ(std::count(starts.begin(), starts.end(), '\n'), 3) << starts;
  EXPECT_EQ(starts.find(m_request.workingFolder + "|"), 0u) << "each ran in the staging area";
}

// pngcrush stuck on a page: a stop ends every process and what it started
// within seconds, also one that shrugs off SIGTERM, and every page is left
// whole.
TEST_F(CrushImagesTest, StopEndsEveryProcessAndLeavesEveryPageWhole) {
  const std::string started = m_temp / "started";
  fs::create_directories(started);
  for (const std::string prelude : {"", "trap '' TERM\n"}) {
    fs::remove_all(started);
    fs::create_directories(started);
    // Each process notes its own id and its child's once it is under way.
    m_request.pngcrushPath = FakePngcrush(
        "", prelude + "sleep 60 & echo \"$$ $!\" > '" + started + "/tmp.'$$; mv '" + started +
                "/tmp.'$$ '" + started + "/'$$.pids; wait; exit 0\n");
    double seconds = 0;
    const CrushReport report =
        StopDuringThePass([&] { return WaitForFiles(started, ".pids", 2); }, seconds);

    EXPECT_LT(seconds, 5.0) << prelude;
    EXPECT_EQ(Sorted(report.skipped), m_pages) << prelude;
    EXPECT_TRUE(report.crushed.empty());
    EXPECT_TRUE(report.failures.empty());
    for (const std::string& page : m_pages) ExpectUntouched(page, prelude);
    for (fs::directory_iterator it(started), end; it != end; ++it) {
      std::istringstream pids(ReadBytes(it->path().string()));
      for (pid_t pid; pids >> pid;) EXPECT_FALSE(StillRunsAfterASecond(pid)) << pid << " " << prelude;
    }
  }
}

// A stop while pngcrush works on page 2 of 0..4: pages 0 and 1 are done
// and checked, so they are crushed; the rest are skipped, and a stop asked
// for before the pass starts nothing at all.
TEST_F(CrushImagesTest, PagesCrushedBeforeAStopStayCrushed) {
  const std::string pngcrush = FindProgramOnPath("pngcrush");
  ASSERT_FALSE(pngcrush.empty());
  m_request.slotCount = 1;
  m_request.pngcrushPath = FakePngcrush(
      "case \"$f\" in *000002.png) : > '" + m_temp / "stuck.flag" + "'; sleep 60;; esac\n"
      "  '" + pngcrush + "' -q -d \"$d\" \"$f\" || exit 1");
  std::map<std::string, VImage> samples;
  for (const std::string& page : m_pages) samples[page] = ReadPage(page);

  double seconds = 0;
  const CrushReport report =
      StopDuringThePass([&] { return WaitForFiles(m_temp.Path(), ".flag", 1); }, seconds);

  EXPECT_LT(seconds, 5.0);
  EXPECT_EQ(Sorted(report.crushed), Names(m_pages.begin(), m_pages.begin() + 2));
  EXPECT_EQ(Sorted(report.skipped), Names(m_pages.begin() + 2, m_pages.end()));
  EXPECT_TRUE(report.failures.empty());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(ReadBytes(m_pages[i]), m_bytes[m_pages[i]]) << "the shrunk copy is in place";
    EXPECT_TRUE(ReadPage(m_pages[i]) == samples[m_pages[i]]);
  }
  for (size_t i = 2; i < m_pages.size(); ++i) ExpectUntouched(m_pages[i], "skipped");

  const std::atomic<bool> stopped{true};
  m_request.stopRequested = &stopped;
  m_request.pngcrushPath = FakePngcrush(":", ": > '" + m_temp / "ran" + "'\n");
  const CrushReport none = CrushImages(m_request, m_pages);
  EXPECT_EQ(Sorted(none.skipped), m_pages);
  EXPECT_FALSE(fs::exists(m_temp / "ran"));
}

}  // namespace
