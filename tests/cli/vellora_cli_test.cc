#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"
#include "../source/archive_test_support.h"
#include "settings/device_profiles.h"

namespace {

namespace fs = boost::filesystem;
using test_support::PngSize;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WritePage;
using test_support::WriteScript;
using test_support::WriteText;

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int StatusOf(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Waits until `done` holds, up to `seconds`; whether it does.
bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Whether the process still runs (a zombie has ended: only its parent's
// bookkeeping is left).
bool ProcessRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  if (!std::getline(stat, fields)) return false;
  const size_t close = fields.rfind(')');
  return close != std::string::npos && close + 2 < fields.size() && fields[close + 2] != 'Z';
}

// Every path below `folder` whose name matches `bad`.
std::vector<std::string> FilesNamed(const std::string& folder,
                                    const std::function<bool(const std::string&)>& bad) {
  std::vector<std::string> found;
  boost::system::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (bad(it->path().filename().string())) found.push_back(it->path().string());
  }
  return found;
}

std::vector<std::string> StagingFolders(const std::string& outputRoot) {
  return FilesNamed(outputRoot, [](const std::string& name) {
    return name.rfind(".vellora-staging", 0) == 0;
  });
}

// Whether the process has its stop-signal handlers in place (SIGTERM among
// the signals it catches): from then on a stop signal is its to answer.
bool WatchesStopSignals(pid_t pid) {
  std::istringstream status(ReadBytes("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
    return (caught >> (SIGTERM - 1)) & 1u;
  }
  return false;
}

// The signals sent to the process and not yet taken, as a mask (bit n-1
// for signal n).
unsigned long long PendingSignals(pid_t pid) {
  std::istringstream status(ReadBytes("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("ShdPnd:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// Whether the process is stopped (by SIGSTOP).
bool IsStopped(pid_t pid) {
  const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

// Every pngcrush that `marker` lists has ended (and is killed regardless,
// so that none outlives the test).
void ExpectPngcrushEnded(const std::string& marker) {
  std::istringstream pids(ReadBytes(marker));
  for (pid_t pid; pids >> pid;) {
    EXPECT_TRUE(WaitFor([pid] { return !ProcessRuns(pid); }, 3)) << "pngcrush left running";
    kill(pid, SIGKILL);
  }
}

class VelloraCliTest : public ::testing::Test {
 protected:
  VelloraCliTest() : m_path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {
    // Small screens keep the pages, and the tests, quick.
    WriteText(m_temp / "small.ini", "[output]\ndeviceWidth=30\ndeviceHeight=40\n");
    WritePage(m_temp / "S/p1.png");
  }

  // Runs vellora-cli in `folder` (the temporary folder by default), which
  // is first removed when `deleteFolder` is set. Standard output goes to
  // `stdoutPath` when given (then not read back).
  CliResult Run(std::vector<std::string> arguments, const std::string& folder = "",
                bool deleteFolder = false, const std::string& stdoutPath = "") {
    return Finish(Start(std::move(arguments), folder, deleteFolder, stdoutPath), stdoutPath);
  }

  pid_t Start(std::vector<std::string> arguments, const std::string& folder = "",
              bool deleteFolder = false, const std::string& stdoutPath = "") {
    const std::string out = stdoutPath.empty() ? m_temp / "stdout.txt" : stdoutPath;
    const std::string err = m_temp / "stderr.txt";
    const std::string workFolder = folder.empty() ? m_temp.Path() : m_temp / folder;
    const pid_t child = fork();
    if (child == 0) {
      const int outFd =
          stdoutPath.empty() ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                             : open(out.c_str(), O_WRONLY);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (chdir(workFolder.c_str()) != 0) _exit(127);
      if (deleteFolder && rmdir(workFolder.c_str()) != 0) _exit(127);
      dup2(outFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      setenv("PATH", m_path.c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(VELLORA_CLI_PATH)};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(VELLORA_CLI_PATH, argv.data());
      _exit(127);
    }
    return child;
  }

  // Waits for the program started by Start; one that does not end is
  // killed (status 137) rather than left to hang the test.
  CliResult Finish(pid_t child, const std::string& stdoutPath = "") {
    int status = 0;
    if (!WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 60)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    CliResult result;
    result.status = StatusOf(status);
    if (stdoutPath.empty()) result.out = ReadBytes(m_temp / "stdout.txt");
    result.err = ReadBytes(m_temp / "stderr.txt");
    return result;
  }

  // The settings text that --save-settings writes for `arguments`.
  std::string SavedSettings(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--save-settings", "-"});
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }

  std::string Output() const { return m_temp / "S_Processed"; }

  TempFolder m_temp;
  std::string m_path;
};

// The options of the help's option column, each as written there.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 3, "  -") != 0) continue;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word == "[" || word == "]") continue;
      if (word.front() != '-') break;
      options.insert(word);
    }
  }
  return options;
}

TEST_F(VelloraCliTest, ShowsVersionAndHelp) {
  const CliResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vellora-cli 0.31\n");

  const CliResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  const std::set<std::string> expected = {
      "-o", "--output", "-x", "--exclude", "-s", "--settings", "--set", "--device",
      "--list-devices", "--format", "--list-formats", "--spreads", "--right-to-left", "--png-bits",
      "--levels", "--gamma", "--trim", "--webtoon", "--all-image-types", "-j", "--threads", "--crush", "--no-crush", "--prune",
      "--save-settings", "-h", "--help", "--version"};
  EXPECT_EQ(HelpOptions(help.out), expected) << help.out;
  for (const char* part : {"Exit status", "130", "more than 256", "SIGHUP", "comic archive"}) {
    EXPECT_TRUE(Contains(help.out, part)) << part;
  }
}

// Every refusal comes before anything is written: no output root, no
// settings file.
TEST_F(VelloraCliTest, RefusesBadUsageWithStatusTwoAndWritesNothing) {
  fs::create_directories(m_temp / "S/Vol1");
  fs::create_directories(m_temp / "folder.ini");
  WriteText(m_temp / "garbage.ini", "[output\ndeviceWidth=30\n");
  WriteText(m_temp / "table.ini", "[Color]\ntargetPixels=zzz\n");
  WriteText(m_temp / "overflow.ini", "[output]\ndeviceWidth=99999999999\n");
  WriteText(m_temp / "ranges.ini", "[ImageProcessing]\ntightness=-3\n");
  WriteText(m_temp / "Book.cbz", "not read: refused first");
  WriteText(m_temp / "notes.txt", "text");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no SOURCE"},
      {{"--bogus", "S"}, "bogus"},
      {{"--crush", "--no-crush", "S"}, "--no-crush"},
      {{"-j", "0", "S"}, "--threads"},
      {{"-j", "many", "S"}, "many"},
      {{"--set", "ImageProcessing.tightness", "S"}, "SECTION.KEY=VALUE"},
      {{"--set", "ImageProcessing.Tightness=1", "S"}, "Tightness"},
      {{"--set", "ImageProcessing.tightness=3px", "S"}, "3px"},
      {{"--set", "general.numberOfThreads=0", "S"}, "1 or more"},
      {{"--set", "output.deviceWidth=99999999999", "S"}, "99999999999"},
      {{"--set", "Color.targetPixels=", "S"}, "no colour given"},
      {{"--set", "Color.targetPixels=12,zz", "S"}, "\"zz\" is no hexadecimal colour"},
      {{"--set", "Color.targetPixels=000000", "S"}, "only one gray level"},
      {{"--set", "ImageProcessing.detectionTolerance=101", "S"}, "from 0 to 100"},
      {{"--set", "ImageProcessing.pixelThreshold=300", "S"}, "from 0 to 255"},
      {{"--set", "ImageProcessing.tightness=-3", "S"}, "from 0 to 100"},
      {{"-s", "ranges.ini", "S"}, "ImageProcessing.tightness: -3"},
      {{"--set", "output.device=nope", "S"}, "see --list-devices"},
      {{"--device", "nope", "S"}, "unknown device \"nope\"; see --list-devices"},
      {{"--format", "lit", "S"}, "folder, cbz, epub, kepub, azw3, mobi or pdf"},
      {{"--spreads", "fold", "S"}, "rotate, split or both"},
      {{"--png-bits", "2", "S"}, "4 or 8"},
      {{"--levels", "on", "S"}, "off or auto"},
      {{"--gamma", "0", "S"}, "0.1 to 10"},
      {{"--trim", "loose", "S"}, "exact or tolerant"},
      {{"-s", "missing.ini", "S"}, "missing.ini"},
      {{"-s", "folder.ini", "S"}, "folder.ini(1): read error"},
      {{"-s", "garbage.ini", "S"}, "garbage.ini(1): unmatched '['"},
      {{"-s", "table.ini", "S"}, "Color.targetPixels: zzz"},
      {{"-s", "overflow.ini", "S"}, "output.deviceWidth: 99999999999"},
      {{"--save-settings", "folder.ini"}, "folder.ini is a folder"},
      {{"Missing"}, "Missing is neither a folder, a comic archive nor a PDF"},
      {{"notes.txt"}, "notes.txt is neither a folder, a comic archive nor a PDF"},
      {{"-x", "Vol1", "Book.cbz"}, "SOURCE is a book file"},
      {{"-x", "Vol2", "S"}, "Vol2"},
      {{"-x", ".", "S"}, "SOURCE itself"},
      {{"-o", "S/", "S"}, "Don't convert into the source directory!"},
      {{"-o", ".", "S"}, "one of the source folders"},
      {{"-s", "small.ini", "--set", "output.deviceWidth=0", "S"}, "device size"},
  };
  for (const auto& [arguments, complaint] : cases) {
    const CliResult result = Run(arguments);
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    EXPECT_EQ(result.status, 2) << shown;
    EXPECT_TRUE(Contains(result.err, complaint)) << shown << "\n" << result.err;
  }
  EXPECT_FALSE(fs::exists(Output()));
  EXPECT_FALSE(fs::exists(m_temp / "Book.cbz_Processed"));
  EXPECT_FALSE(fs::exists(m_temp / "S/S"));
  EXPECT_FALSE(fs::exists(m_temp / "defaults.ini"));
  EXPECT_TRUE(fs::is_empty(m_temp / "folder.ini"));
}

// A current folder deleted under the shell: paths that need it are refused
// with a message, absolute ones work; nothing escapes as an exception.
TEST_F(VelloraCliTest, AnswersInADeletedCurrentFolder) {
  fs::create_directories(m_temp / "gone");
  const CliResult relative = Run({"-s", m_temp / "small.ini", "S"}, "gone", true);
  EXPECT_EQ(relative.status, 2);
  EXPECT_TRUE(Contains(relative.err, "the current folder no longer exists")) << relative.err;

  fs::create_directories(m_temp / "gone");
  const CliResult save = Run({"--save-settings", "x.ini"}, "gone", true);
  EXPECT_EQ(save.status, 2);
  EXPECT_TRUE(Contains(save.err, "vellora-cli: the settings could not be saved")) << save.err;

  fs::create_directories(m_temp / "gone");
  const CliResult absolute = Run({"-s", m_temp / "small.ini", m_temp / "S"}, "gone", true);
  EXPECT_EQ(absolute.status, 0) << absolute.err;
  EXPECT_TRUE(fs::exists(Output() + "/S/000000.png"));
}

TEST_F(VelloraCliTest, ConvertsTheTreeLeavesOutExcludedFoldersAndSaysWhereItWent) {
  WritePage(m_temp / "S/Vol1/a.png");
  WritePage(m_temp / "S/Vol1/Extra/b.png");
  WritePage(m_temp / "S/Vol2/c.png");

  const CliResult result = Run({"-s", "small.ini", "-x", "Vol1/Extra", "--exclude=Vol2", "S"});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::exists(Output() + "/S/000000.png"));
  EXPECT_TRUE(fs::exists(Output() + "/Vol1/000000.png"));
  EXPECT_FALSE(fs::exists(Output() + "/Extra"));
  EXPECT_FALSE(fs::exists(Output() + "/Vol2"));
  EXPECT_TRUE(Contains(result.out, "Processed: 2/2 pages")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Converted 2 folders, 2 pages, into " + Output())) << result.out;
  EXPECT_TRUE(Contains(result.out, "Pages failed: 0"));
  EXPECT_TRUE(Contains(result.out, "Time taken: "));
}

// A folder gone from the source leaves a stale book: listed by every run,
// removed only with --prune, the other books untouched.
TEST_F(VelloraCliTest, ListsTheBookOfAGoneFolderAsStaleAndPruneRemovesIt) {
  WritePage(m_temp / "S/A/a.png");
  WritePage(m_temp / "S/B/b.png");
  ASSERT_EQ(Run({"-s", "small.ini", "S"}).status, 0);
  const std::string stale = Output() + "/B";
  ASSERT_TRUE(fs::exists(stale + "/000000.png"));
  const std::string bookA = ReadBytes(Output() + "/A/000000.png");
  // The record names the source by its real path.
  const std::string gone = fs::canonical(m_temp / "S").string() + "/B";
  fs::remove_all(gone);

  const CliResult listed = Run({"-s", "small.ini", "S"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(Contains(listed.out, "1 book no longer has a source:")) << listed.out;
  EXPECT_TRUE(Contains(listed.out, stale + ": made from " + gone + ", which is gone; pruning removes it (--prune, or \"Remove stale books\" in More options)"))
      << listed.out;
  EXPECT_TRUE(fs::exists(stale + "/000000.png"));

  const CliResult pruned = Run({"-s", "small.ini", "--prune", "S"});
  EXPECT_EQ(pruned.status, 0) << pruned.err;
  EXPECT_TRUE(Contains(pruned.out, stale + ": made from " + gone + ", which is gone; removed"))
      << pruned.out;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(ReadBytes(Output() + "/A/000000.png"), bookA);
  EXPECT_TRUE(fs::exists(Output() + "/S/000000.png"));
}

// A run that fails at its start for want of file descriptors (as under
// `ulimit -n 8`) leaves no staging folder that no later run would remove.
TEST_F(VelloraCliTest, ARunOutOfFileDescriptorsAtItsStartLeavesNoStagingBehind) {
  bool failedAtStart = false;
  for (int limit = 4; limit <= 16; ++limit) {
    fs::remove_all(Output());
    const std::string command = "cd '" + m_temp.Path() + "' && exec >/dev/null 2>&1 && ulimit -n " +
                                std::to_string(limit) + " && exec '" VELLORA_CLI_PATH
                                "' -s small.ini S";
    const int status = StatusOf(std::system(command.c_str()));
    failedAtStart = failedAtStart || (status != 0 && fs::exists(Output()));
    const CliResult next = Run({"-s", "small.ini", "S"});
    EXPECT_EQ(next.status, 0) << limit << ": " << next.err;
    EXPECT_EQ(StagingFolders(Output()), std::vector<std::string>()) << "ulimit -n " << limit;
  }
  EXPECT_TRUE(failedAtStart) << "no limit made the run fail after it made the output folder";
}

TEST_F(VelloraCliTest, ConvertsAComicArchiveGivenAsSource) {
  WriteText(m_temp / "Book.cbz", ArchiveBytes("zip", {{"p1.png", ReadBytes(m_temp / "S/p1.png")}}));
  const CliResult result = Run({"-s", "small.ini", "-o", "Out", "Book.cbz"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(Contains(result.out, "Converted 1 folder, 1 page")) << result.out;
  EXPECT_EQ(PngSize(m_temp / "Out/Book/000000.png").second, 40);
}

TEST_F(VelloraCliTest, SaysWhenSourceHoldsNoPageAndEndsWithStatusOne) {
  fs::create_directories(m_temp / "Empty/Sub");
  WriteText(m_temp / "Empty/readme.txt", "no page");
  const CliResult result = Run({"-s", "small.ini", "Empty"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(Contains(result.out, "No pages found in " + m_temp / "Empty\n")) << result.out;
}

TEST_F(VelloraCliTest, DrawsAProgressBarOnATerminal) {
  WritePage(m_temp / "S/p2.png");
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(m_temp.Path().c_str()) != 0) _exit(127);
    execl(VELLORA_CLI_PATH, VELLORA_CLI_PATH, "-s", "small.ini", "S", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) screen.append(buffer, got);
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(Contains(screen, "\r[########################################]  2/2 pages  "))
      << screen;
  EXPECT_TRUE(Contains(screen, " pages/s  0:00 left"));
  EXPECT_FALSE(Contains(screen, "Processed:"));
  EXPECT_TRUE(Contains(screen, "Converted 1 folder, 2 pages"));
}

TEST_F(VelloraCliTest, ReportsFailedPagesAndEndsWithStatusOne) {
  WriteText(m_temp / "S/p2.png", "not a PNG");
  const CliResult result = Run({"-s", "small.ini", "-o", "Out", "S"});

  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Contains(result.err, "page failed: " + m_temp / "S/p2.png: ")) << result.err;
  EXPECT_TRUE(Contains(result.out, "Pages failed: 1\n")) << result.out;
  EXPECT_TRUE(Contains(result.out, "1 page could not be converted:\n  " + m_temp / "S/p2.png: "))
      << result.out;
  EXPECT_TRUE(fs::exists(m_temp / "Out/S/000000.png"));
  EXPECT_FALSE(fs::exists(m_temp / "Out/S/000001.png"));
}

TEST_F(VelloraCliTest, TakesSettingsFromTheFileThenSetThenShortForms) {
  // defaults.ini in the current folder counts when there is one...
  WriteText(m_temp / "defaults.ini", "[output]\ndeviceWidth=30\ndeviceHeight=40\n");
  EXPECT_EQ(Run({"S"}).status, 0);
  EXPECT_EQ(PngSize(Output() + "/S/000000.png").second, 40);

  // ...--settings replaces it, and every --set goes on top, in order.
  WriteText(m_temp / "other.ini", "[output]\ndeviceWidth=60\ndeviceHeight=90\n");
  EXPECT_EQ(Run({"-s", "other.ini", "--set", "output.deviceHeight=20", "--set",
                 "output.deviceHeight=50", "-o", "Out", "S"})
                .status,
            0);
  EXPECT_EQ(PngSize(m_temp / "Out/S/000000.png").second, 50);

  // A defaults.ini that merely lies there and cannot be parsed is reported
  // and its values are not used (a named one is refused: see above).
  WriteText(m_temp / "defaults.ini", "[output\n");
  const CliResult broken = Run({"--set", "output.deviceHeight=30", "-o", "Out2", "S"});
  EXPECT_EQ(broken.status, 0);
  EXPECT_TRUE(Contains(broken.err, "defaults.ini")) << broken.err;
  EXPECT_EQ(PngSize(m_temp / "Out2/S/000000.png").second, 30);
}

// The file keeps to the ranges --set keeps to: a defaults.ini that merely
// lies there has its bad values told and left at their defaults; a key that
// is no setting is named with its line; a byte order mark changes nothing.
TEST_F(VelloraCliTest, TellsTheDefaultFilesValuesOutOfRangeAndKeysThatAreNoSetting) {
  WriteText(m_temp / "defaults.ini",
            "\xEF\xBB\xBF[output]\r\ndeviceHeight=40\r\nDeviceWidth=30\r\n"
            "[general]\r\nnumberOfThreads=0\r\n[Color]\r\ntargetPixels=000000\r\n"
            "[ImageProcessing]\r\ndetectionTolerance=101\r\n");
  const CliResult run = Run({"S"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PngSize(Output() + "/S/000000.png").second, 40) << "the mark hides no line";
  for (const char* told : {"general.numberOfThreads: 0", "Color.targetPixels: 000000",
                           "ImageProcessing.detectionTolerance: 101",
                           "defaults.ini(3): \"output.DeviceWidth\" is no setting"}) {
    EXPECT_TRUE(Contains(run.err, told)) << told << "\n" << run.err;
  }
  // The pages kept their gray levels, not the one black level.
  const std::string saved = SavedSettings({});
  EXPECT_TRUE(Contains(saved, "targetPixels=000000,111111,")) << saved;
  EXPECT_TRUE(Contains(saved, "detectionTolerance=0\r\n")) << saved;
}

struct OptionCase {
  std::vector<std::string> arguments;
  std::vector<std::string> lines;  // lines the saved settings must hold
};

// What the options and their order do, seen in the settings they save.
TEST_F(VelloraCliTest, OptionsReachTheSettingsInTheirOrder) {
  // A gray screen of another size than the default one.
  const auto& profiles = DeviceProfiles();
  const auto found = std::find_if(profiles.begin(), profiles.end(), [](const DeviceProfile& p) {
    return !p.color && p.width != 600 && p.height != 800 && p.width != 123;
  });
  ASSERT_NE(found, profiles.end());
  const DeviceProfile& gray = *found;
  const std::string id = gray.id;
  const std::string device = "device=" + id + "\r\n";
  const std::string width = "deviceWidth=" + std::to_string(gray.width) + "\r\n";
  const std::string height = "deviceHeight=" + std::to_string(gray.height) + "\r\n";
  const OptionCase cases[] = {
      {{"--format", "cbz", "--spreads", "both", "--right-to-left", "--png-bits", "4",
        "--all-image-types"},
       {"format=cbz\r\n", "spreads=both\r\n", "rightToLeft=true\r\n", "pngBitDepth=4\r\n",
        "allImageTypes=true\r\n"}},
      {{"--levels", "auto", "--gamma", "1.8", "--trim", "tolerant"},
       {"levels=auto\r\n", "gamma=1.8\r\n", "trim=tolerant\r\n"}},
      {{"--webtoon"}, {"webtoon=true\r\n"}},
      {{"--device", id}, {device, width, height}},
      {{"--set", "output.device=" + id}, {device, width, height}},
      // --device comes first wherever it stands, so an explicit size wins.
      {{"--set", "output.deviceWidth=123", "--device", id},
       {"deviceWidth=123\r\n", height}},
      // The switches come after the --set list.
      {{"--format", "epub", "--set", "output.format=cbz"}, {"format=epub\r\n"}},
      {{"--set", "general.numberOfThreads=1000", "-j", "3", "--crush"},
       {"numberOfThreads=3\r\n", "usePngcrush=true\r\n"}},
  };
  for (const OptionCase& c : cases) {
    const std::string saved = SavedSettings(c.arguments);
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(Contains(saved, line)) << c.arguments.front() << " " << line << "\n" << saved;
    }
  }
}

TEST_F(VelloraCliTest, ListsTheDevicesEachUsableWithDevice) {
  const CliResult list = Run({"--list-devices"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, DeviceListText());
  int listed = 0;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string id;
    words >> id;
    const DeviceProfile* profile = FindDeviceProfile(id);
    if (profile == nullptr) continue;  // a heading
    ++listed;
    EXPECT_TRUE(Contains(line, std::to_string(profile->width))) << line;
    EXPECT_TRUE(Contains(line, std::to_string(profile->height))) << line;
    const std::string saved = SavedSettings({"--device", id});
    EXPECT_TRUE(Contains(saved, "deviceWidth=" + std::to_string(profile->width) + "\r\n")) << id;
    EXPECT_TRUE(Contains(saved, std::string("keepColorPictures=") +
                                    (profile->color ? "true" : "false") + "\r\n"))
        << id;
  }
  EXPECT_GT(listed, 1) << list.out;
}

TEST_F(VelloraCliTest, SavesTheSettingsInEffectWithoutASourceAndCreatesNoDefaults) {
  const CliResult result =
      Run({"--set", "ImageProcessing.tightness=3", "-j", "5", "--crush", "--save-settings", "x.ini"});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Settings written to x.ini\n");
  const std::string saved = ReadBytes(m_temp / "x.ini");
  EXPECT_EQ(saved.rfind("[output]\r\ncreateKindleFiles=true\r\n", 0), 0u) << saved;
  for (const char* line : {"usePngcrush=true\r\n", "numberOfThreads=5\r\n", "tightness=3\r\n",
                           "crusherOptions=-plte_len 16\r\n"}) {
    EXPECT_TRUE(Contains(saved, line)) << line;
  }
  EXPECT_FALSE(fs::exists(m_temp / "defaults.ini"));
}

// A special file is written through, never swapped for a regular one.
TEST_F(VelloraCliTest, SavesSettingsThroughFifosDevicesAndStandardOutput) {
  const std::vector<std::string> settings = {"--set", "ImageProcessing.tightness=3"};
  ASSERT_EQ(Run({"--set", "ImageProcessing.tightness=3", "--save-settings", "plain.ini"}).status, 0);
  const std::string expected = ReadBytes(m_temp / "plain.ini");
  ASSERT_TRUE(Contains(expected, "tightness=3\r\n"));

  EXPECT_EQ(SavedSettings(settings), expected);

  ASSERT_EQ(mkfifo((m_temp / "pipe").c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] { piped = ReadBytes(m_temp / "pipe"); });
  const CliResult fifo = Run({"--set", "ImageProcessing.tightness=3", "--save-settings", "pipe"});
  reader.join();
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_EQ(piped, expected);
  EXPECT_EQ(fifo.out, "");
  struct stat status {};
  ASSERT_EQ(stat((m_temp / "pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));

  fs::create_symlink("/dev/null", m_temp / "null-link");
  for (const std::string& target : {std::string("/dev/null"), m_temp / "null-link"}) {
    const CliResult null = Run({"--save-settings", target});
    EXPECT_EQ(null.status, 0) << target << null.err;
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << target;
  }
  EXPECT_TRUE(fs::is_symlink(m_temp / "null-link"));
}

TEST_F(VelloraCliTest, CrushesWithPngcrushOnPathAndNeedsIt) {
  const CliResult crushed = Run({"-s", "small.ini", "--crush", "S"});
  EXPECT_EQ(crushed.status, 0) << crushed.err;
  EXPECT_TRUE(Contains(crushed.out, "Pages crushed: 1 (0 kept unshrunk)")) << crushed.out;
  EXPECT_EQ(PngSize(Output() + "/S/000000.png").second, 40);

  m_path = m_temp / "empty-bin";
  const CliResult missing = Run({"-s", "small.ini", "--crush", "-o", "Out", "S"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(Contains(missing.err, "Can not find pngcrush! Please place it in the same folder as "
                                    "the program or turn off crushing!"));
  EXPECT_FALSE(fs::exists(m_temp / "Out"));
}

// How a stop reaches the program: 0 for Ctrl-C typed on its terminal,
// otherwise a signal sent to its process group, as a shell's kill, a
// service manager or a closing terminal does. Either way every process of
// the program's group gets it; pngcrush, in a group of its own, does not.
struct StopCase {
  const char* name;
  std::vector<int> signals;
  bool quietEnd;  // one signal: the run ends and says so; two: the program quits
};

TEST_F(VelloraCliTest, StopsOnStopSignalsLeavingNothingHalfWritten) {
  WritePage(m_temp / "S/Vol1/a.png");
  WritePage(m_temp / "S/Vol2/b.png");
  const std::string marker = m_temp / "pngcrush-started";
  // Stays busy until it is ended: the stop must come from the run.
  WriteScript(m_temp / "bin/pngcrush", "echo $$ >> '" + marker + "'\nexec sleep 60\n");
  const std::string path = m_temp / "bin:" + m_path;

  // Two signals of one kind sent at once would merge into one pending
  // signal; two kinds stay two. They reach the program together: it is
  // held still until both are pending. A Ctrl-C is the terminal's to turn
  // into SIGINT, in its own time, and it flushes what the program wrote
  // and nobody has read yet; a SIGTERM sent beside it could be answered
  // first and its answer flushed away unread, or the run could be over
  // before the Ctrl-C got through.
  const StopCase cases[] = {
      {"Ctrl-C", {0}, true},
      {"Ctrl-C, then SIGTERM at once", {0, SIGTERM}, false},
      {"SIGTERM", {SIGTERM}, true},
      {"SIGHUP", {SIGHUP}, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Output());
    fs::remove(marker);
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(m_temp.Path().c_str()) != 0) _exit(127);
      setenv("PATH", path.c_str(), 1);
      execl(VELLORA_CLI_PATH, VELLORA_CLI_PATH, "-s", "small.ini", "--crush", "S",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    std::mutex screenMutex;
    std::string screen;
    std::atomic<bool> reading{true};
    // Reads until the terminal has nothing more to give once the program
    // has ended: its last lines may still be on their way.
    std::thread reader([&] {
      char buffer[4096];
      for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
          if (reading) continue;
          break;
        }
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0) break;
        std::lock_guard<std::mutex> lock(screenMutex);
        screen.append(buffer, static_cast<size_t>(got));
      }
    });
    auto screenHas = [&](const std::string& part) {
      std::lock_guard<std::mutex> lock(screenMutex);
      return Contains(screen, part);
    };

    const bool crushing = WaitFor([&] { return !ReadBytes(marker).empty(); });
    EXPECT_TRUE(crushing);
    const bool together = c.signals.size() > 1;
    if (crushing && together) {
      kill(child, SIGSTOP);
      EXPECT_TRUE(WaitFor([&] { return IsStopped(child); }));
    }
    unsigned long long sent = 0;
    for (size_t i = 0; crushing && i < c.signals.size(); ++i) {
      if (c.signals[i] == 0) {
        EXPECT_EQ(write(terminal, "\x03", 1), 1);
        sent |= 1ull << (SIGINT - 1);
      } else {
        kill(-child, c.signals[i]);
        sent |= 1ull << (c.signals[i] - 1);
      }
    }
    if (crushing && together) {
      EXPECT_TRUE(WaitFor([&] { return (PendingSignals(child) & sent) == sent; }));
      kill(child, SIGCONT);
    }
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    reading = false;
    reader.join();
    close(terminal);

    EXPECT_TRUE(ended);
    EXPECT_EQ(StatusOf(status), 130);
    EXPECT_TRUE(screenHas("stopping after the pages being converted")) << screen;
    // The summary shows the run ended by itself; quitting at once skips it.
    EXPECT_EQ(screenHas("Stopped."), c.quietEnd) << screen;
    if (c.quietEnd) {
      EXPECT_FALSE(fs::exists(Output() + "/Vol2"));
      EXPECT_EQ(FilesNamed(Output(),
                           [](const std::string& name) {
                             return name.rfind(".vellora-staging", 0) == 0;
                           }),
                std::vector<std::string>());
    }
    EXPECT_EQ(FilesNamed(Output(),
                         [](const std::string& name) { return Contains(name, ".part"); }),
              std::vector<std::string>());
    ExpectPngcrushEnded(marker);
  }
}

// `vellora-cli S | head -1`: the reader goes away while pngcrush is busy.
// That is a stop, as Ctrl-C is: no staging folder left, pngcrush ended, and
// a status that says the run did not end by itself.
TEST_F(VelloraCliTest, StopsWhenItsStandardOutputPipeCloses) {
  WritePage(m_temp / "S/Vol1/a.png");
  WritePage(m_temp / "S/Vol2/b.png");
  const std::string marker = m_temp / "pngcrush-started";
  WriteScript(m_temp / "bin/pngcrush", "echo $$ >> '" + marker + "'\nexec sleep 60\n");
  const std::string path = m_temp / "bin:" + m_path;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int errFd = open((m_temp / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(m_temp.Path().c_str()) != 0) _exit(127);
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    setenv("PATH", path.c_str(), 1);
    execl(VELLORA_CLI_PATH, VELLORA_CLI_PATH, "-s", "small.ini", "--crush", "S",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  // As head -1 does: the first line, then away once pngcrush is at work.
  std::string first;
  for (char c; first.find('\n') == std::string::npos && read(pipeFds[0], &c, 1) == 1;) first += c;
  EXPECT_TRUE(WaitFor([&] { return !ReadBytes(marker).empty(); }));
  close(pipeFds[0]);
  int status = 0;
  const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended);
  EXPECT_NE(first.find('\n'), std::string::npos) << "no first line";
  EXPECT_EQ(StatusOf(status), 130);
  const std::string err = ReadBytes(m_temp / "stderr.txt");
  EXPECT_TRUE(Contains(err, "vellora-cli: standard output: Broken pipe")) << err;
  EXPECT_EQ(StagingFolders(Output()), std::vector<std::string>());
  ExpectPngcrushEnded(marker);
}

// What --help and the like print, and a run's summary, may not all arrive:
// the program says so and never ends with 0.
TEST_F(VelloraCliTest, ReportsAFullStandardOutput) {
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--help"}, 2},
      {{"--version"}, 2},
      {{"--list-devices"}, 2},
      {{"--list-formats"}, 2},
      {{"--save-settings", "-"}, 2},
      {{"-s", "small.ini", "S"}, 130},
  };
  for (const auto& [arguments, expected] : cases) {
    SCOPED_TRACE(arguments.front());
    const CliResult result = Run(arguments, "", false, "/dev/full");
    EXPECT_EQ(result.status, expected) << result.err;
    EXPECT_TRUE(Contains(result.err, "standard output: No space left on device")) << result.err;
  }
}

// A FIFO with nobody at its other end keeps the program waiting; a stop
// signal still ends it.
TEST_F(VelloraCliTest, StopsWhileWaitingOnAFifoForTheSettings) {
  ASSERT_EQ(mkfifo((m_temp / "fifo").c_str(), 0600), 0);
  const std::vector<std::string> cases[] = {
      {"-s", "fifo", "S"},
      {"--save-settings", "fifo"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(arguments.front());
    const pid_t child = Start(arguments);
    EXPECT_TRUE(WaitFor([child] { return WatchesStopSignals(child); }));
    kill(child, SIGTERM);
    const CliResult result = Finish(child);
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_TRUE(Contains(result.err, "vellora-cli: stopped while waiting")) << result.err;
  }
  EXPECT_FALSE(fs::exists(Output()));
}

}  // namespace
