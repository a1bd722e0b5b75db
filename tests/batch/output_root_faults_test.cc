// Every file-system call a whole conversion makes, failed in turn: the run
// must end with a verdict and a summary that renders, leave nothing half
// written, touch no file of the user's, and leave a record that still
// describes what is on disk, so that the next run on a sound disk gives
// exactly the books a run without the fault gives.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "../support/faulty_disk.h"
#include "batch/conversion_run.h"
#include "batch/folder_paths.h"
#include "batch/output_record.h"
#include "batch/output_root.h"
#include "batch/run_report.h"
#include "batch/run_verdict.h"
#include "batch/scan_folder_tree.h"
#include "batch/source_identity.h"
#include "settings/book_formats.h"
#include "batch_test_support.h"
#include "collecting_observer.h"
#include "disk/disk_tools.h"

namespace {

namespace fs = boost::filesystem;
using test_support::CollectingObserver;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WritePage;
using test_support::WriteText;
using Call = FaultyDisk::Call;

const char* CallName(Call call) {
  switch (call) {
    case Call::kWrite: return "write";
    case Call::kSync: return "sync";
    case Call::kRename: return "rename";
    case Call::kMakeFolder: return "mkdir";
    case Call::kRemove: return "remove";
    case Call::kRead: return "read";
    case Call::kCount: break;
  }
  return "?";
}

// Every entry below `root`, relative, with the bytes of the files.
std::map<std::string, std::string> Contents(const std::string& root) {
  std::map<std::string, std::string> entries;
  if (!fs::exists(root)) return entries;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string entry = it->path().string().substr(root.size() + 1);
    entries[entry] = fs::is_regular_file(it->symlink_status()) ? ReadBytes(it->path().string())
                                                               : std::string("<folder>");
  }
  return entries;
}

// The books in the root, without the record, its lock and the user's files.
std::map<std::string, std::string> Books(const std::string& root) {
  std::map<std::string, std::string> books = Contents(root);
  for (auto it = books.begin(); it != books.end();) {
    const std::string& name = it->first;
    const bool own = name.rfind(".vellora-output", 0) == 0 || name == "notes.txt" ||
                     (name.rfind("Vol2", 0) == 0 && name.find('_') == std::string::npos);
    it = own ? books.erase(it) : std::next(it);
  }
  return books;
}

// Without staging folders that hold nothing.
std::map<std::string, std::string> WithoutEmptyStaging(std::map<std::string, std::string> books) {
  for (auto it = books.begin(); it != books.end();) {
    const bool staging = it->first.rfind(".vellora-staging", 0) == 0;
    const bool empty = it->second == "<folder>" &&
                       (std::next(it) == books.end() || std::next(it)->first.rfind(it->first + "/", 0) != 0);
    it = staging && empty ? books.erase(it) : std::next(it);
  }
  return books;
}

bool MatchesOnDisk(const std::string& path, const RecordedBook& book) {
  SystemDisk disk;
  if (book.content.size() == 1 && book.content[0].name.empty()) {
    FileDigest digest;
    return fs::is_regular_file(fs::symlink_status(path)) && DigestFile(disk, path, digest) == 0 &&
           digest == book.content[0].digest;
  }
  std::vector<std::string> names;
  if (disk.List(path, names) != 0 || names.size() != book.content.size()) return false;
  for (const BookFileRecord& file : book.content) {
    FileDigest digest;
    if (DigestFile(disk, JoinPath(path, file.name), digest) != 0 || digest != file.digest) {
      return false;
    }
  }
  return true;
}

using System = FaultyDisk::System;

const char* SystemName(System system) {
  switch (system) {
    case System::kFull: return "";
    case System::kNoRenameFlags: return " (no rename flags)";
    case System::kNoRenameFlagsNoLinks: return " (no rename flags, no hard links)";
  }
  return "?";
}

// A format, on a file system with or without renameat2's flags and links.
class OutputRootFaults : public ::testing::TestWithParam<std::tuple<std::string, System>> {
 protected:
  std::string Format() const { return std::get<0>(GetParam()); }
  System FileSystem() const { return std::get<1>(GetParam()); }
  std::string Source() const { return m_temp / "Scans/Series"; }
  std::string Output() const { return m_temp / "out"; }

  // A first run made the books; since then a page changed (so books are
  // replaced), a folder went away (its book is stale and pruned), and the
  // user's files sit in the root (one holding a book's name).
  void Prepare() {
    fs::remove_all(m_temp.Path());
    fs::create_directories(m_temp.Path());
    WritePage(Source() + "/p1.png", 40, 60);
    WritePage(Source() + "/p2.png", 50, 60);
    WritePage(Source() + "/Vol1/a.png", 30, 60);
    WritePage(Source() + "/Vol2/b.png", 30, 70);
    WritePage(Source() + "/Vol3/c.png", 30, 80);
    WriteText(Output() + "/notes.txt", "the user's");
    WriteText(Output() + "/Vol2/mine.txt", "the user's folder");
    FaultyDisk disk(FileSystem());
    ASSERT_TRUE(RunOn(disk)) << "the first run";
    WritePage(Source() + "/p2.png", 60, 60);
    fs::remove_all(Source() + "/Vol3");
  }

  std::optional<RunSummary> RunOn(Disk& disk) {
    m_scan = ScanFolderTree(Source());
    ConversionSettings settings;
    settings.deviceWidth = 30;
    settings.deviceHeight = 40;
    settings.numberOfThreads = 2;
    settings.format = *ParseFormatSetting(Format());
    RunRequest request;
    request.sourceFolder = Source();
    request.outputFolder = Output();
    request.settings = settings;
    request.prune = true;
    m_observer = CollectingObserver();
    ConversionRun run(m_scan.root, request, m_observer, disk);
    return run.RunConversion();
  }

  // What the record says is there, is there.
  void ExpectRecordDescribesTheRoot(const std::string& label) {
    SystemDisk disk;
    OutputRecord record;
    const auto problem = OutputRecord::Load(disk, Output(), record);
    ASSERT_FALSE(problem) << label << ": " << *problem;
    std::set<std::string> bookNames;
    for (const auto& [entry, bytes] : Books(Output())) {
      if (entry.find('/') == std::string::npos && entry.rfind(".vellora-staging", 0) != 0) {
        bookNames.insert(entry);
      }
    }
    for (const std::string& name : bookNames) {
      const auto records = record.FindByName(name);
      bool matches = false;
      for (const RecordedBook* book : records) matches = matches || MatchesOnDisk(Output() + "/" + name, *book);
      EXPECT_TRUE(matches) << label << ": " << name << " is not what the record says";
    }
  }

  TempFolder m_temp;
  FolderScan m_scan;
  CollectingObserver m_observer;
};

TEST_P(OutputRootFaults, EveryFaultEndsCleanlyAndTheNextRunRecovers) {
  // The reference: the rerun on a sound disk.
  Prepare();
  FaultyDisk counting(FileSystem());
  const auto clean = RunOn(counting);
  ASSERT_TRUE(clean);
  const std::map<std::string, std::string> expected = Books(Output());
  ASSERT_FALSE(expected.empty());

  const int errors[] = {ENOSPC, EIO, EROFS, ENAMETOOLONG, EDQUOT};
  int caseNumber = 0;
  for (const Call call : {Call::kWrite, Call::kSync, Call::kRename, Call::kMakeFolder, Call::kRemove}) {
    for (int nth = 1; nth <= counting.Calls(call); ++nth) {
      const int error = errors[caseNumber++ % 5];
      const std::string label = Format() + SystemName(FileSystem()) + " " + CallName(call) + " #" + std::to_string(nth) +
                                " " + std::strerror(error);
      Prepare();
      const auto userBefore = Contents(Output());
      FaultyDisk disk({call, nth, error, error == ENOSPC || error == EDQUOT}, FileSystem());
      const auto summary = RunOn(disk);

      ASSERT_TRUE(disk.Fired()) << label;
      // Only a staging folder that could not be removed may stay, said so.
      bool stagingLeft = false;
      if (!summary) {
        EXPECT_EQ(m_observer.messages.size(), 1u) << label;
      } else {
        EXPECT_NE(VerdictOf(*summary), RunVerdict::kClean) << label << ": the fault went unsaid";
        // A full disk anywhere but at a removal stops the run.
        if ((error == ENOSPC || error == EDQUOT) && call != Call::kRemove) {
          EXPECT_TRUE(summary->outputFull) << label << ": a full disk did not stop the run";
        }
        for (const ReportGroup& group : GroupRunProblems(*summary, {})) {
          EXPECT_EQ(group.heading.find('%'), std::string::npos) << label << group.heading;
          EXPECT_FALSE(group.lines.empty()) << label << group.heading;
        }
        for (const RunProblem& problem : summary->problems) {
          if (problem.kind == RunProblem::Kind::ScratchNotRemoved) {
            stagingLeft = true;
            continue;
          }
          EXPECT_EQ((problem.path + problem.reason).find("staging"), std::string::npos)
              << label << ": " << problem.path << ": " << problem.reason;
        }
      }
      const auto after = Contents(Output());
      for (const auto& [entry, bytes] : after) {
        EXPECT_EQ(entry.find(".new"), std::string::npos) << label << ": " << entry;
        if (!stagingLeft) {
          EXPECT_EQ(entry.find(".vellora-staging"), std::string::npos) << label << ": " << entry;
        }
      }
      EXPECT_EQ(after.at("notes.txt"), userBefore.at("notes.txt")) << label;
      EXPECT_EQ(after.at("Vol2/mine.txt"), userBefore.at("Vol2/mine.txt")) << label;
      ExpectRecordDescribesTheRoot(label);

      FaultyDisk sound(FileSystem());
      const auto again = RunOn(sound);
      ASSERT_TRUE(again) << label;
      EXPECT_EQ(Books(Output()), expected) << label << ": the next run gives other books";
    }
  }
}

// A crash (the process ends at once) before each rename, folder creation or
// removal of the rerun, and before each write and sync of its record: whatever the crash left, the next run's opening of
// the root puts the earlier books back, so every book that was there is
// there as it was or as the rerun made it; and a run after that gives the
// books a run without the crash gives.
TEST_P(OutputRootFaults, ACrashAtAnyStepLosesNoBook) {
  Prepare();
  const std::map<std::string, std::string> before = Books(Output());
  FaultyDisk counting(FileSystem());
  ASSERT_TRUE(RunOn(counting));
  const std::map<std::string, std::string> expected = Books(Output());
  // Every write and sync of the record's files (the record, its backup and
  // the journal of its changes), counted alone.
  const std::string recordFiles = "/.vellora-output";
  Prepare();
  FaultyDisk recordCounting({Call::kWrite, 0, 0, false, false, recordFiles}, FileSystem());
  ASSERT_TRUE(RunOn(recordCounting));
  ASSERT_GT(recordCounting.Calls(Call::kWrite), 0);
  struct Step {
    Call call;
    std::string where;
    int count;
  };
  const Step steps[] = {{Call::kRename, "", counting.Calls(Call::kRename)},
                        {Call::kMakeFolder, "", counting.Calls(Call::kMakeFolder)},
                        {Call::kRemove, "", counting.Calls(Call::kRemove)},
                        {Call::kWrite, recordFiles, recordCounting.Calls(Call::kWrite)},
                        {Call::kSync, recordFiles, recordCounting.Calls(Call::kSync)}};

  for (const Step& step : steps) {
    const Call call = step.call;
    for (int nth = 1; nth <= step.count; ++nth) {
      const std::string label = Format() + SystemName(FileSystem()) + " crash before " +
                                CallName(call) + (step.where.empty() ? "" : " of the record") +
                                " #" + std::to_string(nth);
      Prepare();
      const auto userBefore = Contents(Output());
      const pid_t child = ::fork();
      ASSERT_GE(child, 0) << label;
      if (child == 0) {
        FaultyDisk disk({call, nth, 0, false, true, step.where}, FileSystem());
        RunOn(disk);
        ::_exit(3);  // the crash point was never reached
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child) << label;
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << label << ": " << status;

      // What the next run does first, alone: the root is opened and closed.
      {
        FaultyDisk disk(FileSystem());
        const std::optional<SourceIdentity> source = IdentifySource(disk, Source());
        ASSERT_TRUE(source) << label;
        OutputRoot root(disk, Output(), *source, BookFormatOf(Format()), {}, [](RunProblem) {});
        const auto refusal = root.Open();
        ASSERT_FALSE(refusal) << label << ": " << *refusal;
        root.Close();
      }
      const auto recovered = Books(Output());
      for (const auto& [entry, bytes] : before) {
        if (!expected.count(entry)) continue;  // pruned by the run
        const auto found = recovered.find(entry);
        ASSERT_NE(found, recovered.end()) << label << ": " << entry << " is lost";
        EXPECT_TRUE(found->second == bytes || found->second == expected.at(entry))
            << label << ": " << entry << " is neither the earlier book nor the new one";
      }
      const auto after = Contents(Output());
      EXPECT_EQ(after.at("notes.txt"), userBefore.at("notes.txt")) << label;
      EXPECT_EQ(after.at("Vol2/mine.txt"), userBefore.at("Vol2/mine.txt")) << label;

      FaultyDisk sound(FileSystem());
      ASSERT_TRUE(RunOn(sound)) << label;
      // A crash at the root's very first step leaves an empty staging folder
      // that nothing records yet: no book, and not this test's matter.
      EXPECT_EQ(WithoutEmptyStaging(Books(Output())), expected)
          << label << ": the next run gives other books";
    }
  }
}

// The user changes a book of the root just before each rename of the
// rerun, and the run is killed at the next one: wherever the changed book
// was at that moment (swapped out of its name, stepped aside, taken out for
// pruning), it is still in the root once the next run opened it, in place
// or kept beside it, never removed with a staging folder.
TEST_P(OutputRootFaults, ABookTheUserChangesIsKeptWhereverACrashLeavesIt) {
  Prepare();
  FaultyDisk counting(FileSystem());
  ASSERT_TRUE(RunOn(counting));
  const std::string extension = BookOutputName("", BookFormatOf(Format()));
  const std::vector<std::string> names = {"Series" + extension, "Vol1" + extension,
                                          "Vol3" + extension};
  auto edit = [](const std::string& name) { return "the user's edit of " + name; };
  int edits = 0;  // books changed, over every step

  for (int nth = 1; nth <= counting.Calls(Call::kRename); ++nth) {
    const std::string label = Format() + SystemName(FileSystem()) + " changed before rename #" +
                              std::to_string(nth) + ", crash before the next";
    Prepare();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << label;
    if (child == 0) {
      FaultyDisk disk({Call::kRename, nth + 1, 0, false, true}, FileSystem());
      disk.Before(Call::kRename, nth, [&] {
        // Only a book that is there: an empty claim is no one's book yet.
        for (const std::string& name : names) {
          const std::string path = Output() + "/" + name;
          if (fs::is_regular_file(fs::symlink_status(path)) && fs::file_size(path) > 0) {
            WriteText(path, edit(name));
          } else if (fs::is_directory(fs::symlink_status(path)) && !fs::is_empty(path)) {
            WriteText(path + "/edit.txt", edit(name));
          } else {
            continue;
          }
          std::ofstream(m_temp / "edits.log", std::ios::app) << name << "\n";
        }
      });
      RunOn(disk);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child) << label;
    ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3))
        << label << ": " << status;
    {
      FaultyDisk disk(FileSystem());
      const std::optional<SourceIdentity> source = IdentifySource(disk, Source());
      ASSERT_TRUE(source) << label;
      OutputRoot root(disk, Output(), *source, BookFormatOf(Format()), {}, [](RunProblem) {});
      const auto refusal = root.Open();
      ASSERT_FALSE(refusal) << label << ": " << *refusal;
      root.Close();
    }
    std::set<std::string> found;
    for (const auto& [entry, bytes] : Contents(Output())) found.insert(bytes);
    const std::string log = ReadBytes(m_temp / "edits.log");
    for (const std::string& name : names) {
      if (log.find(name + "\n") == std::string::npos) continue;
      ++edits;
      EXPECT_TRUE(found.count(edit(name))) << label << ": the user's " << name << " is lost";
    }
  }
  EXPECT_GT(edits, 0) << "no step found a book to change";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OutputRootFaults,
    ::testing::Combine(::testing::Values("folder", "cbz", "epub"),
                       ::testing::Values(System::kFull, System::kNoRenameFlags,
                                         System::kNoRenameFlagsNoLinks)));

}  // namespace
