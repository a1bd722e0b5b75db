#include "platform/subprocess.h"

#include <sstream>

#include <gtest/gtest.h>

#include "batch_test_support.h"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;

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
