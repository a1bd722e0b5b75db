#include "batch/conversion_run.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "batch/folder_paths.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "book/page_file.h"
#include "platform/program_location.h"
#include "settings/setting_choices.h"

namespace {

namespace fs = boost::filesystem;
using test_support::PngSize;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WritePage;
using test_support::WriteScript;
using test_support::WriteText;

class RecordingObserver : public RunObserver {
 public:
  void OnProgressRange(int range) override { this->range = range; }
  void OnMessage(const std::string& text) override { messages.push_back(text); }
  void OnRunStarted() override { started = true; }
  void OnStatusText(const std::string& text) override {
    statuses.push_back(text);
    if (onStatus) onStatus(text);
  }
  void OnProblem(const RunProblem& problem) override { problems.push_back(problem); }
  void OnRunFinished(const RunSummary&) override { finished = true; }

  int range = -1;
  bool started = false;
  bool finished = false;
  std::vector<std::string> messages;
  std::vector<std::string> statuses;
  std::vector<RunProblem> problems;
  std::function<void(const std::string&)> onStatus;
};

// Every file and folder below `root`, relative, sorted; the output root's
// record and its lock are left out (a staging folder left behind is not).
std::set<std::string> TreeOf(const std::string& root) {
  std::set<std::string> entries;
  if (!fs::exists(root)) return entries;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string entry = it->path().string().substr(root.size() + 1);
    if (entry != ".vellora-output" && entry != ".vellora-output.backup" &&
        entry != ".vellora-output.lock") {
      entries.insert(entry);
    }
  }
  return entries;
}

// The bytes of every file below `root`, by relative path.
std::map<std::string, std::string> FilesOf(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const std::string& entry : TreeOf(root)) {
    if (fs::is_regular_file(root + "/" + entry)) files[entry] = ReadBytes(root + "/" + entry);
  }
  return files;
}

class ConversionRunTest : public ::testing::Test {
 protected:
  ConversionRunTest() {
    // Small screens keep the pages, and the tests, quick.
    m_settings.deviceWidth = 30;
    m_settings.deviceHeight = 40;
    m_settings.numberOfThreads = 3;
  }

  std::string Source() const { return m_temp / "Scans/Series"; }
  std::string Output() const { return DefaultOutputFolder(Source()); }
  void Page(const std::string& relative) { WritePage(Source() + "/" + relative); }

  std::optional<RunSummary> Run(const std::string& output = "") {
    if (!m_scanned) Scan();
    RunRequest request;
    request.sourceFolder = Source();
    request.outputFolder = output.empty() ? Output() : output;
    request.pngcrushPath = m_pngcrushPath;
    request.settings = m_settings;
    request.imageCount = m_scan.imageCount;
    m_run = std::make_unique<ConversionRun>(m_scan.root, request, m_observer);
    return m_run->RunConversion();
  }
  void Scan() {
    m_scan = ScanFolderTree(Source());
    m_scanned = true;
  }
  std::vector<RunProblem::Kind> ProblemKinds() const {
    std::vector<RunProblem::Kind> kinds;
    for (const auto& problem : m_observer.problems) kinds.push_back(problem.kind);
    return kinds;
  }
  // A stand-in pngcrush that copies each file into the -d folder.
  void UseCopyingPngcrush() {
    m_pngcrushPath = m_temp / "tools/pngcrush";
    WriteScript(m_pngcrushPath,
                "while [ \"$1\" != -d ]; do shift; done; d=$2; shift 2\n"
                "for f in \"$@\"; do cp \"$f\" \"$d/${f##*/}\"; done\n");
  }

  TempFolder m_temp;
  ConversionSettings m_settings;
  std::string m_pngcrushPath;
  FolderScan m_scan;
  bool m_scanned = false;
  RecordingObserver m_observer;
  std::unique_ptr<ConversionRun> m_run;
};

TEST_F(ConversionRunTest, FlattensTheTreeAndNumbersPagesInNaturalOrder) {
  for (const char* page : {"Series/s.png", "Vol1/a.png", "Vol1/b.PNG", "Vol1/Extra/x.png",
                           "Vol3/Extra/y.png"}) {
    Page(page);
  }
  // Each page of the root a different height, so the order shows in the
  // output: the taller the page, the narrower it comes out.
  const std::vector<std::pair<const char*, int>> marked = {{"p1.png", 60}, {"p2.jpg", 90},
                                                           {"p10.png", 120}};
  for (const auto& [name, height] : marked) WritePage(Source() + "/" + name, 40, height);
  WriteText(Source() + "/notes.txt", "not a page");
  fs::create_directories(Source() + "/Vol2");

  const auto summary = Run();

  ASSERT_TRUE(summary);
  const std::set<std::string> expected = {
      "Series", "Series/000000.png", "Series/000001.png", "Series/000002.png",
      "Series/Series.manga", "Series/Series.manga_save",
      "Series_2", "Series_2/000000.png", "Series_2/Series_2.manga", "Series_2/Series_2.manga_save",
      "Vol1", "Vol1/000000.png", "Vol1/000001.png", "Vol1/Vol1.manga", "Vol1/Vol1.manga_save",
      "Extra", "Extra/000000.png", "Extra/Extra.manga", "Extra/Extra.manga_save",
      // Vol2 and Vol3 have no pages of their own: no books.
      "Extra_2", "Extra_2/000000.png", "Extra_2/Extra_2.manga", "Extra_2/Extra_2.manga_save"};
  EXPECT_EQ(TreeOf(Output()), expected);
  EXPECT_EQ(ReadBytes(Output() + "/Series_2/Series_2.manga_save"),
            "LAST=/mnt/us/pictures/Series_2/000000.png");
  EXPECT_EQ(PngSize(Output() + "/Series/000000.png").first, 26);
  EXPECT_EQ(PngSize(Output() + "/Series/000001.png").first, 17);
  EXPECT_EQ(PngSize(Output() + "/Series/000002.png").first, 13);
  EXPECT_EQ(summary->foldersConverted, 5);
  EXPECT_EQ(summary->pagesConverted, 8);
  EXPECT_EQ(summary->pagesNotConverted, 0);
  EXPECT_FALSE(summary->HasProblems());
  EXPECT_EQ(m_observer.range, 8);
  EXPECT_EQ(m_run->Progress().label, "8/8");
  EXPECT_EQ(m_observer.statuses, std::vector<std::string>({" "}));
  EXPECT_TRUE(m_observer.started && m_observer.finished);
}

TEST_F(ConversionRunTest, LeavesOutUncheckedFoldersButAlwaysTheRootsOwnPages) {
  for (const char* page : {"p.png", "Vol1/a.png", "Vol1/Extra/x.png", "Vol2/b.png"}) Page(page);
  Scan();
  m_scan.root.SetChecked(false);
  FindFolderItem(m_scan.root, "Vol1")->SetChecked(false);  // Extra below stays checked

  const auto summary = Run();

  ASSERT_TRUE(summary);
  const std::set<std::string> expected = {"Series", "Series/000000.png", "Series/Series.manga",
                                          "Series/Series.manga_save", "Vol2", "Vol2/000000.png",
                                          "Vol2/Vol2.manga", "Vol2/Vol2.manga_save"};
  EXPECT_EQ(TreeOf(Output()), expected);
  // The total counts the folders that are converted only.
  EXPECT_EQ(m_run->Progress().label, "2/2");
}

TEST_F(ConversionRunTest, AFailedPageKeepsItsNumberUnusedAndTheRunGoesOn) {
  Page("p1.png");
  WriteText(Source() + "/p2.jpg", "not a JPEG");
  Page("p3.png");
  Page("Vol1/a.png");
  m_settings.createKindleFiles = false;

  const auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_EQ(TreeOf(Output()), std::set<std::string>({"Series", "Series/000000.png",
                                                     "Series/000002.png", "Vol1",
                                                     "Vol1/000000.png"}));
  ASSERT_EQ(m_observer.problems.size(), 1u);
  EXPECT_EQ(m_observer.problems[0].kind, RunProblem::Kind::PageFailed);
  EXPECT_EQ(m_observer.problems[0].path, Source() + "/p2.jpg");
  EXPECT_FALSE(m_observer.problems[0].reason.empty());
  EXPECT_EQ(m_observer.problems[0].reason.find(Source()), std::string::npos)
      << "the path is not repeated in the reason";
  EXPECT_EQ(summary->pagesConverted, 3);
  EXPECT_EQ(summary->pagesFailed, 1);
  EXPECT_TRUE(summary->HasProblems());
  EXPECT_EQ(m_run->Progress().label, "4/4");
}

TEST_F(ConversionRunTest, CountsEachPageTwiceWhenCrushingWithDebiansPngcrush) {
  for (int i = 0; i < 10; ++i) Page("p" + std::to_string(i) + ".png");
  m_settings.usePngcrush = true;  // with the default options, "-plte_len 16"
  m_pngcrushPath = FindProgramOnPath("pngcrush");
  ASSERT_FALSE(m_pngcrushPath.empty()) << "scripts/setup.sh installs pngcrush";
  std::vector<std::string> labels;
  m_observer.onStatus = [&](const std::string&) {
    labels.push_back(m_run->Progress().label + " at " + std::to_string(m_run->Progress().barPosition));
  };

  const auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_EQ(m_observer.range, 20);
  EXPECT_EQ(m_observer.statuses, std::vector<std::string>({"Crushing 10 images, please wait!",
                                                           "Crushing complete!", " "}));
  EXPECT_EQ(labels, std::vector<std::string>({"5/10 at 10", "5/10 at 10", "10/10 at 20"}));
  EXPECT_EQ(summary->pagesCrushed, 10);
  EXPECT_FALSE(summary->HasProblems());
  std::set<std::string> expected = {"Series", "Series/Series.manga", "Series/Series.manga_save"};
  for (int i = 0; i < 10; ++i) expected.insert("Series/00000" + std::to_string(i) + ".png");
  EXPECT_EQ(TreeOf(Output()), expected) << "crushed pages only, and the staging folder gone";
  EXPECT_GT(PngSize(Output() + "/Series/000009.png").first, 0);
}

TEST_F(ConversionRunTest, KeepsPagesUnshrunkWhenPngcrushFails) {
  Page("a.png");
  Page("b.png");
  m_settings.usePngcrush = true;
  m_settings.createKindleFiles = false;
  m_pngcrushPath = m_temp / "tools/pngcrush";
  WriteScript(m_pngcrushPath, "echo 'broken' >&2; exit 1\n");

  const auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_EQ(TreeOf(Output()),
            std::set<std::string>({"Series", "Series/000000.png", "Series/000001.png"}));
  EXPECT_GT(PngSize(Output() + "/Series/000001.png").first, 0);
  EXPECT_EQ(ProblemKinds(), std::vector<RunProblem::Kind>(2, RunProblem::Kind::CrushFailed));
  EXPECT_NE(m_observer.problems[0].reason.find("broken"), std::string::npos);
  EXPECT_EQ(summary->pagesConverted, 2);
  EXPECT_EQ(summary->pagesNotCrushed, 2);
  EXPECT_EQ(m_run->Progress().label, "2/2");
}

TEST_F(ConversionRunTest, KeepsASourceRootNamedTmpApartFromTheScratchFolder) {
  const std::string source = m_temp / "tmp";
  WritePage(source + "/a.png");
  WritePage(source + "/tmp/b.png");
  UseCopyingPngcrush();
  m_settings.usePngcrush = true;
  m_settings.createKindleFiles = false;
  m_scan = ScanFolderTree(source);
  RunRequest request{source, m_temp / "out", m_pngcrushPath, m_settings, m_scan.imageCount};
  ConversionRun run(m_scan.root, request, m_observer);

  ASSERT_TRUE(run.RunConversion());

  EXPECT_EQ(TreeOf(m_temp / "out"),
            std::set<std::string>({"tmp", "tmp/000000.png", "tmp_2", "tmp_2/000000.png"}));
  EXPECT_TRUE(m_observer.problems.empty());
}

TEST_F(ConversionRunTest, DoesNotStartWithoutPngcrushOrIntoASourceFolder) {
  Page("p.png");
  const std::string before = ReadBytes(Source() + "/p.png");
  struct Case {
    std::string output;
    bool crushing;
    std::string message;
  };
  const Case cases[] = {
      {Output(), true,
       "Can not find pngcrush! Please place it in the same folder as the program or turn off "
       "crushing!"},
      {Source(), false, "Don't convert into the source directory!"},
      {m_temp / "Scans", false, "one of the source folders"},
      {Source() + "/Converted", false, "inside the source folder"},
  };
  for (const Case& c : cases) {
    m_observer = RecordingObserver();
    m_settings.usePngcrush = c.crushing;
    EXPECT_FALSE(Run(c.output)) << c.output;
    ASSERT_EQ(m_observer.messages.size(), 1u);
    EXPECT_NE(m_observer.messages[0].find(c.message), std::string::npos) << m_observer.messages[0];
    EXPECT_FALSE(m_observer.started || m_observer.finished);
  }
  EXPECT_FALSE(fs::exists(Output()));
  EXPECT_EQ(TreeOf(m_temp / "Scans"), std::set<std::string>({"Series", "Series/p.png"}));
  EXPECT_EQ(ReadBytes(Source() + "/p.png"), before);

  m_observer = RecordingObserver();
  RunRequest empty{Source(), "", "", m_settings, 1};
  EXPECT_FALSE(ConversionRun(m_scan.root, empty, m_observer).RunConversion());
  EXPECT_EQ(m_observer.range, -1) << "an empty output root makes no run and no calls";
}

// A format the table lacks cannot reach a run: every reader of the settings
// refuses its word (settings_file_test). "auto" is a format.
TEST_F(ConversionRunTest, MakesFoldersForTheAutomaticFormatWithoutADevice) {
  Page("p.png");
  m_settings.format = kAutoFormatSetting;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(fs::is_directory(Output() + "/Series")) << "folder without a device";
}

TEST_F(ConversionRunTest, SkipsFoldersItCannotListAndPassesNamesItDidNotMake) {
  for (const char* page : {"p.png", "Gone/a.png", "Gone/Inner/c.png", "Vol1/b.png", "Vol2/d.png"}) {
    Page(page);
  }
  Scan();
  fs::remove_all(Source() + "/Gone/a.png");
  fs::rename(Source() + "/Gone", m_temp / "Moved");  // disappears after the scan
  WriteText(Output() + "/Vol1", "a file of the user's holds the name");
  WriteText(Output() + "/Vol2/mine.txt", "a folder of the user's too");

  const auto summary = Run();

  ASSERT_TRUE(summary);
  using Kind = RunProblem::Kind;
  EXPECT_EQ(ProblemKinds(), std::vector<Kind>({Kind::BookSkipped, Kind::BookSkipped,
                                               Kind::BookRenamed, Kind::BookRenamed}));
  EXPECT_EQ(m_observer.problems[0].path, Source() + "/Gone");
  EXPECT_EQ(m_observer.problems[1].path, Source() + "/Gone/Inner");
  EXPECT_EQ(m_observer.problems[2].path, Output() + "/Vol1");
  EXPECT_NE(m_observer.problems[2].reason.find("written as Vol1_2"), std::string::npos);
  EXPECT_EQ(ReadBytes(Output() + "/Vol1"), "a file of the user's holds the name");
  EXPECT_EQ(ReadBytes(Output() + "/Vol2/mine.txt"), "a folder of the user's too");
  EXPECT_EQ(summary->foldersSkipped, 2);
  EXPECT_TRUE(fs::exists(Output() + "/Series/000000.png"));
  EXPECT_TRUE(fs::exists(Output() + "/Vol1_2/000000.png"));
  EXPECT_TRUE(fs::exists(Output() + "/Vol2_2/000000.png"));
  EXPECT_EQ(ReadBytes(Output() + "/Vol1"), "a file of the user's holds the name");
  EXPECT_EQ(TreeOf(Output() + "/Vol2"), std::set<std::string>({"mine.txt"}));
}

TEST_F(ConversionRunTest, StopsAfterThePagesInFlightAndStillEndsTidily) {
  Page("p.png");
  Page("Vol1/a.png");
  Page("Vol2/b.png");
  UseCopyingPngcrush();
  m_settings.usePngcrush = true;
  m_observer.onStatus = [&](const std::string& text) {
    if (text == "Crushing complete!") m_run->RequestStop();
  };

  const auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->stopped);
  EXPECT_TRUE(summary->HasProblems());
  EXPECT_TRUE(fs::exists(Output() + "/Series/000000.png"));
  EXPECT_FALSE(fs::exists(Output() + "/Vol1"));
  const std::set<std::string> written = TreeOf(Output());
  EXPECT_EQ(written.count("Series/Series.manga"), 1u);
  EXPECT_EQ(std::count_if(written.begin(), written.end(),
                          [](const std::string& e) { return e.rfind(".vellora-staging", 0) == 0; }),
            0);
  EXPECT_TRUE(m_observer.finished);
}

// Run under ThreadSanitizer: the window's thread polls the progress and
// flips check boxes while the run and its workers go on.
TEST_F(ConversionRunTest, ToleratesAWindowThreadPollingAndCheckingDuringTheRun) {
  for (int folder = 0; folder < 4; ++folder) {
    for (int page = 0; page < 5; ++page) {
      Page("Vol" + std::to_string(folder) + "/p" + std::to_string(page) + ".png");
    }
  }
  UseCopyingPngcrush();
  m_settings.usePngcrush = true;
  m_settings.numberOfThreads = 4;
  Scan();
  RunRequest request{Source(), Output(), m_pngcrushPath, m_settings, m_scan.imageCount};
  m_run = std::make_unique<ConversionRun>(m_scan.root, request, m_observer);

  std::atomic<bool> done{false};
  int lastShown = 0;
  bool neverBackwards = true;
  std::thread window([&] {
    bool checked = true;
    while (!done) {
      const ProgressView view = m_run->Progress();
      neverBackwards = neverBackwards && view.shownDone >= lastShown;
      lastShown = view.shownDone;
      FindFolderItem(m_scan.root, "Vol3")->SetChecked(checked = !checked);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const auto summary = m_run->RunConversion();
  done = true;
  window.join();

  ASSERT_TRUE(summary);
  EXPECT_TRUE(neverBackwards);
  EXPECT_FALSE(summary->HasProblems());
  EXPECT_GE(summary->pagesConverted, 15);
}

// A rerun into the same root gives what a first run gives: Vellora's own
// books are replaced whole, never mixed with the new pages, and never
// duplicated under "_2" names; what the user put there stays untouched.
TEST_F(ConversionRunTest, ARerunReplacesItsOwnBooksWholeAndNothingElse) {
  for (const char* page : {"p1.png", "p2.png", "p3.png", "Vol1/a.png", "Vol1/Extra/x.png",
                           "Vol2/Extra/y.png"}) {
    Page(page);
  }
  ASSERT_TRUE(Run());
  const std::map<std::string, std::string> first = FilesOf(Output());

  m_scanned = false;
  m_observer = RecordingObserver();
  ASSERT_TRUE(Run());
  EXPECT_EQ(FilesOf(Output()), first) << "the same source and settings give the same output";

  fs::remove(Source() + "/p3.png");
  WriteText(Output() + "/notes.txt", "the user's");
  m_scanned = false;
  m_observer = RecordingObserver();
  const auto summary = Run();
  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->HasProblems());
  std::map<std::string, std::string> expected = first;
  expected.erase("Series/000002.png");
  expected["notes.txt"] = "the user's";
  EXPECT_EQ(FilesOf(Output()), expected) << "no stale page, no Extra_3, the user's file kept";
}

// The root's book name held by the user's files: they stay as they are and
// the book takes the next name; the same once the user adds a file into a
// book of ours.
TEST_F(ConversionRunTest, GivesTheRootBookTheNextNameWhenTheUsersFilesHoldItsOwn) {
  Page("p.png");
  WriteText(Output() + "/Series/000000.png", "the user's own page");

  auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_EQ(ReadBytes(Output() + "/Series/000000.png"), "the user's own page");
  EXPECT_TRUE(fs::exists(Output() + "/Series_2/000000.png"));
  EXPECT_EQ(ReadBytes(Output() + "/Series_2/Series_2.manga_save"),
            "LAST=/mnt/us/pictures/Series_2/000000.png");
  ASSERT_EQ(ProblemKinds(), std::vector<RunProblem::Kind>({RunProblem::Kind::BookRenamed}));
  EXPECT_EQ(m_observer.problems[0].path, Output() + "/Series");

  fs::remove_all(Output());
  m_observer = RecordingObserver();
  ASSERT_TRUE(Run());
  WriteText(Output() + "/Series/cover.jpg", "added by the user");
  m_observer = RecordingObserver();
  summary = Run();
  ASSERT_TRUE(summary);
  EXPECT_EQ(ReadBytes(Output() + "/Series/cover.jpg"), "added by the user");
  EXPECT_TRUE(fs::exists(Output() + "/Series/000000.png")) << "the user's book stays whole";
  EXPECT_TRUE(fs::exists(Output() + "/Series_2/000000.png"));
  EXPECT_EQ(ProblemKinds(),
            std::vector<RunProblem::Kind>({RunProblem::Kind::BookKept, RunProblem::Kind::BookRenamed}));
}

// Staging that a killed run left behind is known by the record, not guessed
// from its name: the next run removes it, and nothing else.
TEST_F(ConversionRunTest, CleansUpTheStagingOfAKilledRun) {
  Page("p.png");
  ASSERT_TRUE(Run());
  fs::create_directories(Output() + "/.vellora-staging-dead01/1");
  WriteText(Output() + "/.vellora-staging-dead01/1/000000.png.part-x", "cut off");
  fs::create_directories(Output() + "/.vellora-staging-users");
  std::string record = ReadBytes(Output() + "/.vellora-output");
  WriteText(Output() + "/.vellora-output", record + "staging\t.vellora-staging-dead01\n");

  m_scanned = false;
  m_observer = RecordingObserver();
  ASSERT_TRUE(Run());

  EXPECT_FALSE(fs::exists(Output() + "/.vellora-staging-dead01"));
  EXPECT_TRUE(fs::exists(Output() + "/.vellora-staging-users")) << "not in the record: not ours";
  EXPECT_EQ(ReadBytes(Output() + "/.vellora-output").find("dead01"), std::string::npos);
  // A record edited to name something outside the root is not taken: the
  // run refuses instead of removing it.
  const std::vector<std::string> forgedLines = {
      "staging\t..\n", "staging\t.vellora-staging-x/../../Scans\n",
      "book\t..\t" + Source() + "\t\n"};
  for (const std::string& forged : forgedLines) {
    WriteText(Output() + "/.vellora-output", "vellora-output 1\n" + forged);
    WriteText(Output() + "/.vellora-output.backup", "vellora-output 1\n" + forged);
    m_observer = RecordingObserver();
    EXPECT_FALSE(Run()) << forged;
    EXPECT_TRUE(fs::exists(Source() + "/p.png")) << forged;
  }
}

// A real small file system that fills up: the run stops after the pages in
// flight and says why; nothing cut off is left under any name.
TEST_F(ConversionRunTest, StopsAtAFullOutputFileSystemAndLeavesNothingHalfWritten) {
  const std::string mountPoint = m_temp / "small";
  fs::create_directories(mountPoint);
  if (std::system(("mount -t tmpfs -o size=96k tmpfs '" + mountPoint + "' 2>/dev/null").c_str()) !=
      0) {
    GTEST_SKIP() << "no permission to mount a small file system here";
  }
  struct Unmount {
    std::string point;
    ~Unmount() { std::system(("umount '" + point + "'").c_str()); }
  } unmount{mountPoint};
  m_settings.deviceWidth = 600;
  m_settings.deviceHeight = 800;
  m_settings.dither = true;
  for (int i = 0; i < 12; ++i) WritePage(Source() + "/p" + std::to_string(i) + ".png", 300, 400);
  Page("Vol1/a.png");

  const auto summary = Run(mountPoint + "/out");

  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->outputFull);
  ASSERT_FALSE(m_observer.problems.empty());
  EXPECT_EQ(m_observer.problems[0].kind, RunProblem::Kind::OutputFull);
  EXPECT_NE(m_observer.problems[0].reason.find("No space left on device"), std::string::npos);
  EXPECT_EQ(summary->pagesFailed, 0) << "the pages after the full disk are not failures each";
  EXPECT_EQ(TreeOf(mountPoint + "/out"), std::set<std::string>())
      << "no half book, no staging, no partial page";
}

TEST_F(ConversionRunTest, AStopWhileConvertingPublishesNoHalfBook) {
  for (int i = 0; i < 30; ++i) Page("p" + std::to_string(i) + ".png");
  m_settings.numberOfThreads = 1;
  Scan();
  RunRequest request{Source(), Output(), "", m_settings, m_scan.imageCount};
  m_run = std::make_unique<ConversionRun>(m_scan.root, request, m_observer);
  std::thread stopper([&] {
    while (m_run->Progress().shownDone < 2) std::this_thread::yield();
    m_run->RequestStop();
  });
  const auto summary = m_run->RunConversion();
  stopper.join();

  ASSERT_TRUE(summary);
  EXPECT_TRUE(summary->stopped);
  EXPECT_EQ(TreeOf(Output()), std::set<std::string>());
  EXPECT_EQ(summary->pagesConverted, 0) << "the book was not published";
  EXPECT_EQ(summary->pagesConverted + summary->pagesFailed + summary->pagesNotConverted, 30);
}

// Spreads cut into halves keep the numbering dense: the pages after a split
// spread move up by one.
TEST_F(ConversionRunTest, NumbersTheHalvesOfSplitSpreadsInReadingOrder) {
  struct Case {
    std::string spreads;
    bool rightToLeft;
    std::size_t pages;
  };
  const Case cases[] = {{"rotate", false, 3}, {"split", false, 4}, {"both", true, 5}};
  WritePage(Source() + "/p1.png", 40, 60);
  WritePage(Source() + "/p2.png", 120, 60);
  WritePage(Source() + "/p3.png", 40, 60);
  m_settings.createKindleFiles = false;
  for (const Case& c : cases) {
    m_settings.spreads = *ParseChoice<SpreadHandling>(c.spreads);
    m_settings.rightToLeft = c.rightToLeft;
    m_observer = RecordingObserver();
    m_scanned = false;
    const auto summary = Run();
    ASSERT_TRUE(summary) << c.spreads;
    std::set<std::string> expected = {"Series"};
    for (std::size_t i = 0; i < c.pages; ++i) expected.insert("Series/" + PageEntryName(i));
    EXPECT_EQ(TreeOf(Output()), expected) << c.spreads;
    EXPECT_EQ(summary->pagesConverted, 3) << "pages count source pages";
  }
}

// An archive is a book beside the folders: its pages, in natural order of
// their paths whatever order it stores them in, give the same pages as the
// same files in a folder.
TEST_F(ConversionRunTest, ConvertsAComicArchiveLikeTheFolderOfItsPages) {
  for (const auto& [name, height] :
       std::vector<std::pair<std::string, int>>{{"p1.png", 60}, {"p2.png", 90}, {"p10.png", 120}}) {
    WritePage(Source() + "/Vol1/" + name, 40, height);
  }
  const std::string zip = Source() + "/Vol1 again.cbz";
  const std::string script =
      "import zipfile, sys\n"
      "d = sys.argv[1]\n"
      "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
      "  z.writestr('ComicInfo.xml', '<ComicInfo/>')\n"
      "  for n in ['p10.png', 'p1.png', 'p2.png']: z.write(d + '/' + n, 'pages/' + n)\n"
      "  z.writestr('__MACOSX/pages/._p1.png', 'resource fork')\n";
  WriteText(m_temp / "make_zip.py", script);
  ASSERT_EQ(std::system(("python3 '" + (m_temp / "make_zip.py") + "' '" + Source() + "/Vol1' '" +
                         zip + "'")
                            .c_str()),
            0);
  m_settings.createKindleFiles = false;

  const auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->HasProblems());
  EXPECT_EQ(summary->pagesConverted, 6);
  EXPECT_EQ(FilesOf(Output() + "/Vol1"), FilesOf(Output() + "/Vol1 again"));
  EXPECT_EQ(FilesOf(Output() + "/Vol1").size(), 3u);
  EXPECT_EQ(PngSize(Output() + "/Vol1 again/000002.png").first, 13) << "p10 last";
}

// A CMYK JPEG, as ImageMagick and Photoshop write it, is a page like any
// other, from a folder as from an archive: never a blank one.
TEST_F(ConversionRunTest, ConvertsACmykJpegPageFromAFolderAndFromAnArchive) {
  if (!fs::exists("/usr/bin/convert")) {
    if (std::getenv("CI")) FAIL() << "/usr/bin/convert is missing (Debian package imagemagick)";
    GTEST_SKIP() << "ImageMagick is not installed";
  }
  // Dark squares on white paper.
  VImage drawing(40, 60, 1, 3, 255);
  cimg_forXY(drawing, x, y) {
    if ((x / 10 + y / 10) % 2 == 0) drawing(x, y, 0, 0) = drawing(x, y, 0, 1) = drawing(x, y, 0, 2) = 20;
  }
  fs::create_directories(Source() + "/Vol1");
  const std::string drawn = m_temp / "drawing.png";
  drawing.save_png(drawn.c_str());
  const std::string cmyk = Source() + "/Vol1/p1.jpg";
  ASSERT_EQ(std::system(("/usr/bin/convert '" + drawn + "' -colorspace CMYK '" + cmyk + "'").c_str()), 0);
  const std::string zip = Source() + "/Vol1 again.cbz";
  WriteText(m_temp / "make_zip.py",
            "import zipfile, sys\n"
            "with zipfile.ZipFile(sys.argv[2], 'w') as z: z.write(sys.argv[1], 'p1.jpg')\n");
  ASSERT_EQ(std::system(("python3 '" + (m_temp / "make_zip.py") + "' '" + cmyk + "' '" + zip + "'").c_str()),
            0);
  m_settings.createKindleFiles = false;

  const auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_FALSE(summary->HasProblems());
  EXPECT_EQ(summary->pagesConverted, 2);
  ASSERT_EQ(FilesOf(Output() + "/Vol1").size(), 1u);
  EXPECT_EQ(FilesOf(Output() + "/Vol1"), FilesOf(Output() + "/Vol1 again"));
  VImage page;
  page.load_png((Output() + "/Vol1/000000.png").c_str());
  EXPECT_LT(page.min(), 64) << "the dark squares";
  EXPECT_GT(page.max(), 192) << "the paper";
}

// An archive is a book the user put there: one without a page is said, and
// the run is not a success. A folder without pages is no book, and is not.
TEST_F(ConversionRunTest, AnArchiveWithoutPagesIsSkippedAndSaid) {
  Page("Vol1/p1.png");
  fs::create_directories(Source() + "/Notes");
  WriteText(Source() + "/Notes/read me.txt", "notes");
  WriteText(Source() + "/Empty.cbz", std::string("PK\x05\x06", 4) + std::string(18, '\0'));

  const auto summary = Run();

  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->pagesConverted, 1);
  ASSERT_EQ(ProblemKinds(), std::vector<RunProblem::Kind>{RunProblem::Kind::BookSkipped});
  EXPECT_EQ(m_observer.problems[0].path, Source() + "/Empty.cbz");
  EXPECT_EQ(m_observer.problems[0].reason, "it holds no page");
  EXPECT_TRUE(summary->HasProblems());
}

// Book files: one per book, named after it, and a rerun rewrites the very
// same bytes.
TEST_F(ConversionRunTest, WritesOneBookFilePerBookAndTheSameBytesAgain) {
  Page("p1.png");
  Page("p2.png");
  Page("Vol1/a.png");
  fs::create_directories(Source() + "/Empty");
  m_settings.format = BookFormat::kCbz;

  ASSERT_TRUE(Run());
  EXPECT_EQ(TreeOf(Output()), std::set<std::string>({"Series.cbz", "Vol1.cbz"}))
      << "no bookkeeping files, no book for a folder without pages";
  const auto first = FilesOf(Output());

  m_scanned = false;
  m_observer = RecordingObserver();
  ASSERT_TRUE(Run());
  EXPECT_EQ(FilesOf(Output()), first);
}

}  // namespace

namespace {

// Books are converted side by side when they are short (idle workers take
// the next book's pages), yet the output, the order of what is said and the
// summary are those of one book after another.
TEST_F(ConversionRunTest, BooksSideBySideGiveWhatOneAfterAnotherGives) {
  for (int book = 0; book < 8; ++book) {
    for (int page = 0; page <= book % 3; ++page) {
      WritePage(Source() + "/B" + std::to_string(book) + "/p" + std::to_string(page) + ".png",
                30 + book, 40 + page);
    }
  }
  WriteText(Source() + "/B2/broken.png", "not a png");
  WriteText(Source() + "/B5/page.jpeg", "looks like an image");
  auto runWith = [&](int threads) {
    fs::remove_all(Output());
    m_settings.numberOfThreads = threads;
    m_observer = RecordingObserver();
    m_scanned = false;
    const auto summary = Run();
    EXPECT_TRUE(summary);
    std::vector<std::string> said;
    for (const RunProblem& problem : m_observer.problems) {
      said.push_back(std::to_string(static_cast<int>(problem.kind)) + " " + problem.path);
    }
    return std::make_tuple(FilesOf(Output()), said, summary ? summary->pagesConverted : -1,
                           summary ? summary->pagesFailed : -1);
  };
  const auto oneAtATime = runWith(1);
  EXPECT_EQ(std::get<2>(oneAtATime), 15);
  EXPECT_EQ(std::get<3>(oneAtATime), 1);
  for (const int threads : {2, 4}) EXPECT_EQ(runWith(threads), oneAtATime) << threads << " threads";
}

}  // namespace
