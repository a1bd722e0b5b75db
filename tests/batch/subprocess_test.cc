#include "platform/subprocess.h"

#include <cerrno>
#include <csignal>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch_test_support.h"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::StillRunsAfterASecond;

// The handshake with a child: its file appears once it has got that far.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 2000; ++i) {
    if (boost::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A shell that starts a long sleep in the background (its own child, in its
// group), writes "SHELLPID SLEEPPID" into `ready` and waits.
SubprocessRequest SleepingShell(const std::string& ready, const std::string& prelude = "") {
  SubprocessRequest request;
  request.arguments = {"/bin/sh", "-c",
                       prelude + "sleep 60 & echo \"$$ $!\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"; wait",
                       "sh", ready};
  // At idle priority a busy machine may keep it from running even to die,
  // which would make the times below the machine's, not the code's.
  request.idlePriority = false;
  return request;
}

std::pair<pid_t, pid_t> ReadPids(const std::string& path) {
  std::istringstream text(ReadBytes(path));
  pid_t shell = 0, sleeper = 0;
  text >> shell >> sleeper;
  return {shell, sleeper};
}

// Starts /bin/sh with a script and the given words after it.
SubprocessOutcome RunShell(const std::string& script, std::vector<std::string> words = {},
                           const std::string& folder = "") {
  SubprocessRequest request;
  request.arguments = {"/bin/sh", "-c", script, "sh"};
  request.arguments.insert(request.arguments.end(), words.begin(), words.end());
  request.workingFolder = folder;
  Subprocess process = Subprocess::Start(request);
  EXPECT_TRUE(process.Started()) << process.StartError();
  return process.Wait();
}

TEST(Subprocess, PassesWordsUnchangedAndRunsInTheWorkingFolder) {
  TempFolder temp;
  const std::vector<std::string> words = {"a b", "-x", "it's \"q\"", "; rm -rf /", "$(id)", ""};
  const SubprocessOutcome outcome =
      RunShell("pwd > seen; for w in \"$@\"; do printf '[%s]' \"$w\" >> seen; done", words,
               temp.Path());
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_EQ(ReadBytes(temp / "seen"),
            temp.Path() + "\n[a b][-x][it's \"q\"][; rm -rf /][$(id)][]");
}

TEST(Subprocess, TellsExitStatusSignalAndLastErrorLine) {
  const SubprocessOutcome failed = RunShell("echo first >&2; echo 'last words' >&2; exit 3");
  EXPECT_FALSE(failed.Succeeded());
  EXPECT_TRUE(failed.exited);
  EXPECT_EQ(failed.exitStatus, 3);
  EXPECT_EQ(failed.errorTail, "last words");
  EXPECT_EQ(failed.Describe(), "exit status 3: last words");

  const SubprocessOutcome killed = RunShell("kill -9 $$");
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.signalNumber, 9);
  EXPECT_EQ(killed.Describe(), "killed by signal 9 (Killed)");
}

// Each child leads a group of its own, away from the terminal's Ctrl-C, and
// Stop ends the whole group: politely, or by force from a child that
// ignores SIGTERM.
TEST(Subprocess, StopEndsTheChildsOwnProcessGroupWhole) {
  const std::pair<const char*, int> cases[] = {{"", SIGTERM}, {"trap '' TERM; ", SIGKILL}};
  for (const auto& [prelude, endedBy] : cases) {
    TempFolder temp;
    Subprocess process = Subprocess::Start(SleepingShell(temp / "ready", prelude));
    ASSERT_TRUE(process.Started()) << process.StartError();
    ASSERT_TRUE(WaitForFile(temp / "ready")) << prelude;
    const auto [shell, sleeper] = ReadPids(temp / "ready");
    EXPECT_EQ(shell, process.Id());
    EXPECT_EQ(getpgid(shell), shell) << "a group of its own";
    EXPECT_NE(getpgid(shell), getpgrp());
    EXPECT_EQ(getpgid(sleeper), shell) << "what it starts stays in its group";
    EXPECT_FALSE(process.TryWait()) << "still running";

    const SubprocessOutcome outcome = process.Stop(std::chrono::milliseconds(300));

    EXPECT_FALSE(outcome.exited) << prelude;
    EXPECT_EQ(outcome.signalNumber, endedBy) << prelude;
    EXPECT_FALSE(process.Running());
    EXPECT_FALSE(StillRunsAfterASecond(shell));
    EXPECT_FALSE(StillRunsAfterASecond(sleeper)) << prelude;
  }
}

TEST(Subprocess, TryWaitTellsTheEndOnceItHasCome) {
  SubprocessRequest request;
  request.arguments = {"/bin/sh", "-c", "echo 'done here' >&2; exit 4"};
  Subprocess process = Subprocess::Start(request);
  std::optional<SubprocessOutcome> outcome;
  for (int i = 0; i < 2000 && !outcome; ++i) {
    outcome = process.TryWait();
    if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->Describe(), "exit status 4: done here");
  EXPECT_FALSE(process.Running());
}

// An owner that lets go of a running child (an error unwinding, say) must
// not leave it, or what it started, running or unreaped.
TEST(Subprocess, KillsAndReapsAChildStillRunningWhenDropped) {
  TempFolder temp;
  pid_t shell = 0, sleeper = 0;
  {
    Subprocess process = Subprocess::Start(SleepingShell(temp / "ready", "trap '' TERM; "));
    ASSERT_TRUE(WaitForFile(temp / "ready"));
    std::tie(shell, sleeper) = ReadPids(temp / "ready");
    Subprocess other = Subprocess::Start(SleepingShell(temp / "other"));
    ASSERT_TRUE(WaitForFile(temp / "other"));
    const pid_t otherShell = ReadPids(temp / "other").first;
    other = std::move(process);  // the one assigned over goes the same way
    errno = 0;
    EXPECT_EQ(kill(otherShell, 0), -1) << "reaped, not a zombie";
    EXPECT_EQ(errno, ESRCH);
  }
  errno = 0;
  EXPECT_EQ(kill(shell, 0), -1) << "reaped, not a zombie";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(StillRunsAfterASecond(sleeper));
}

TEST(Subprocess, RunsAtIdlePriority) {
  TempFolder temp;
  // Field 19 of /proc/PID/stat is the nice value, field 41 the scheduling policy.
  RunShell("cat /proc/self/stat > stat", {}, temp.Path());
  std::istringstream stat(ReadBytes(temp / "stat").substr(ReadBytes(temp / "stat").rfind(')') + 2));
  std::vector<std::string> fields(1, "");  // fields from 3 on; pad so index = field number - 2
  for (std::string field; stat >> field;) fields.push_back(field);
  ASSERT_GT(fields.size(), 39u);
  const int policy = std::stoi(fields[39]);
  const int nice = std::stoi(fields[17]);
  EXPECT_EQ(policy, 5) << "SCHED_IDLE";
  EXPECT_EQ(nice, 19);
}

TEST(Subprocess, ReportsProgramsThatDoNotStart) {
  SubprocessRequest missing;
  missing.arguments = {"/nonexistent/pngcrush", "x"};
  Subprocess process = Subprocess::Start(missing);
  EXPECT_FALSE(process.Started());
  EXPECT_NE(process.StartError().find("/nonexistent/pngcrush"), std::string::npos);
  EXPECT_FALSE(process.ArgumentListTooLong());

  SubprocessRequest huge;
  huge.arguments = {"/bin/true"};
  // Far beyond any system's limit for one program's arguments.
  huge.arguments.insert(huge.arguments.end(), 40000, std::string(200, 'x'));
  Subprocess tooLong = Subprocess::Start(huge);
  EXPECT_FALSE(tooLong.Started());
  EXPECT_TRUE(tooLong.ArgumentListTooLong());
}

}  // namespace
