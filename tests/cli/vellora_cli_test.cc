#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"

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

class VelloraCliTest : public ::testing::Test {
 protected:
  VelloraCliTest() : m_path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {
    // Small screens keep the pages, and the tests, quick.
    WriteText(m_temp / "small.ini", "[output]\ndeviceWidth=30\ndeviceHeight=40\n");
    WritePage(m_temp / "S/p1.png");
  }

  // Runs vellora-cli in the temporary folder; `stopAfter` > 0 sends SIGINT
  // after that many milliseconds.
  CliResult Run(std::vector<std::string> arguments, int stopAfter = 0) {
    const std::string out = m_temp / "stdout.txt";
    const std::string err = m_temp / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(m_temp.Path().c_str()) != 0) _exit(127);
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(outFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      setenv("PATH", m_path.c_str(), 1);
      std::vector<char*> argv = {const_cast<char*>(VELLORA_CLI_PATH)};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(VELLORA_CLI_PATH, argv.data());
      _exit(127);
    }
    if (stopAfter > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(stopAfter));
      kill(child, SIGINT);
    }
    int status = 0;
    waitpid(child, &status, 0);
    CliResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadBytes(out);
    result.err = ReadBytes(err);
    return result;
  }

  std::string Output() const { return m_temp / "S_Processed"; }

  TempFolder m_temp;
  std::string m_path;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(VelloraCliTest, ShowsVersionAndHelp) {
  const CliResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vellora-cli 0.31\n");

  const CliResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--output", "-o", "--exclude", "-x", "--settings", "-s", "--set",
                             "--threads", "-j", "--crush", "--no-crush", "--save-settings",
                             "--version", "Exit status"}) {
    EXPECT_TRUE(Contains(help.out, option)) << option;
  }
}

TEST_F(VelloraCliTest, RefusesBadUsageWithStatusTwoAndWritesNothing) {
  fs::create_directories(m_temp / "S/Vol1");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no SOURCE"},
      {{"--bogus", "S"}, "bogus"},
      {{"--crush", "--no-crush", "S"}, "--no-crush"},
      {{"-j", "0", "S"}, "--threads"},
      {{"-j", "many", "S"}, "many"},
      {{"--set", "ImageProcessing.tightness", "S"}, "SECTION.KEY=VALUE"},
      {{"--set", "ImageProcessing.Tightness=1", "S"}, "Tightness"},
      {{"--set", "ImageProcessing.tightness=3px", "S"}, "3px"},
      {{"-s", "missing.ini", "S"}, "missing.ini"},
      {{"Missing"}, "Missing is not a folder"},
      {{"-x", "Vol2", "S"}, "Vol2"},
      {{"-x", ".", "S"}, "SOURCE itself"},
      {{"-o", "S/", "S"}, "Don't convert into the source directory!"},
      {{"-o", ".", "S"}, "one of the source folders"},
      {{"-s", "small.ini", "--set", "output.deviceWidth=0", "S"}, "device size"},
  };
  for (const auto& [arguments, complaint] : cases) {
    const CliResult result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments.size();
    EXPECT_TRUE(Contains(result.err, complaint)) << result.err;
  }
  EXPECT_FALSE(fs::exists(Output()));
  EXPECT_FALSE(fs::exists(m_temp / "S/S"));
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
  EXPECT_TRUE(Contains(result.out, "Processed: 2/4 pages")) << result.out;
  EXPECT_TRUE(Contains(result.out, "Converted 2 folders, 2 pages, into " + Output())) << result.out;
  EXPECT_TRUE(Contains(result.out, "Pages failed: 0"));
  EXPECT_TRUE(Contains(result.out, "Time taken: "));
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
  EXPECT_TRUE(Contains(screen, "Converted 1 folders, 2 pages"));
}

TEST_F(VelloraCliTest, ReportsFailedPagesAndEndsWithStatusOne) {
  WriteText(m_temp / "S/p2.png", "not a PNG");
  const CliResult result = Run({"-s", "small.ini", "-o", "Out", "S"});

  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(Contains(result.err, "page failed: " + m_temp / "S/p2.png: ")) << result.err;
  EXPECT_TRUE(Contains(result.out, "Pages failed: 1\n  " + m_temp / "S/p2.png: ")) << result.out;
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

  // A file that cannot be parsed is reported and its values are not used.
  WriteText(m_temp / "broken.ini", "[output\n");
  const CliResult broken = Run({"-s", "broken.ini", "--set", "output.deviceHeight=30", "-o",
                                "Out2", "S"});
  EXPECT_EQ(broken.status, 0);
  EXPECT_TRUE(Contains(broken.err, "broken.ini")) << broken.err;
  EXPECT_EQ(PngSize(m_temp / "Out2/S/000000.png").second, 30);
}

TEST_F(VelloraCliTest, SavesTheSettingsInEffectWithoutASourceAndCreatesNoDefaults) {
  const CliResult result =
      Run({"--set", "ImageProcessing.tightness=3", "-j", "5", "--crush", "--save-settings", "x.ini"});

  EXPECT_EQ(result.status, 0) << result.err;
  const std::string saved = ReadBytes(m_temp / "x.ini");
  EXPECT_EQ(saved.rfind("[output]\r\ncreateKindleFiles=true\r\n", 0), 0u) << saved;
  for (const char* line : {"usePngcrush=true\r\n", "numberOfThreads=5\r\n", "tightness=3\r\n",
                           "crusherOptions=-plte_len 16\r\n"}) {
    EXPECT_TRUE(Contains(saved, line)) << line;
  }
  EXPECT_FALSE(fs::exists(m_temp / "defaults.ini"));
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

TEST_F(VelloraCliTest, StopsOnInterruptAfterThePagesInFlight) {
  WritePage(m_temp / "S/Vol1/a.png");
  WritePage(m_temp / "S/Vol2/b.png");
  WriteScript(m_temp / "bin/pngcrush",
              "sleep 1\n"
              "while [ \"$1\" != -d ]; do shift; done; d=$2; shift 2\n"
              "for f in \"$@\"; do cp \"$f\" \"$d/${f##*/}\"; done\n");
  m_path = m_temp / "bin:" + m_path;

  const CliResult result = Run({"-s", "small.ini", "--crush", "S"}, 500);

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(Contains(result.out, "Stopped before the end.")) << result.out;
  EXPECT_FALSE(fs::exists(Output() + "/Vol2"));
  for (fs::directory_iterator it(Output()), end; it != end; ++it) {
    EXPECT_NE(it->path().filename().string().rfind("tmp.", 0), 0u) << "scratch folder left";
  }
}

}  // namespace
