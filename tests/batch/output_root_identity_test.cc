// Which books in an output root a run may take for its own: a different
// source that got the inode (or the device number) of an earlier one is
// another source; a book of another folder of the same name is another
// book; a book recorded without its content can not be proved unchanged; a
// root removed and made again meanwhile belongs to someone else.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "../support/faulty_disk.h"
#include "batch/conversion_run.h"
#include "batch/output_record.h"
#include "batch/run_verdict.h"
#include "batch/scan_folder_tree.h"
#include "batch/source_identity.h"
#include "batch_test_support.h"
#include "collecting_observer.h"

namespace {

namespace fs = boost::filesystem;
using test_support::CollectingObserver;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WritePage;
using test_support::WriteText;
using Kind = RunProblem::Kind;

SourceIdentity Identity(std::string path, dev_t device, ino_t inode, std::string fileSystem,
                        std::string birth) {
  SourceIdentity identity;
  identity.realPath = std::move(path);
  identity.device = device;
  identity.inode = inode;
  identity.fileSystem = std::move(fileSystem);
  identity.birth = std::move(birth);
  return identity;
}

TEST(SourceIdentityTest, TellsAMovedSourceFromAnotherThatTookItsInode) {
  const SourceIdentity recorded = Identity("/scans/Alpha", 2049, 12, "f1", "t100.5");
  struct Case {
    const char* what;
    SourceIdentity now;
    bool same;
  };
  const Case cases[] = {
      {"moved within its file system", Identity("/scans/old/Alpha2", 2049, 12, "f1", "t100.5"),
       true},
      {"replaced at its path (unpacked again)", Identity("/scans/Alpha", 2049, 99, "f1", "t7.0"),
       true},
      {"a new folder that got the deleted one's inode",
       Identity("/scans/Beta", 2049, 12, "f1", "t200.1"), false},
      {"another drive mounted on the same device number",
       Identity("/media/b/Beta", 2049, 12, "f2", "t100.5"), false},
      {"another inode", Identity("/scans/Beta", 2049, 13, "f1", "t100.5"), false},
      {"a file system that gives no id", Identity("/scans/A3", 2049, 12, "", "t100.5"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.now.SameAs(recorded), c.same) << c.what;
    EXPECT_EQ(recorded.SameAs(c.now), c.same) << c.what;
  }
  // Recorded by an earlier version (no file system, no birth): nothing but
  // the name tells a moved source from a new one on a reused inode.
  const SourceIdentity old = Identity("/scans/Alpha", 2049, 12, "", "");
  EXPECT_TRUE(Identity("/elsewhere/Alpha", 2049, 12, "f1", "t1.0").SameAs(old));
  EXPECT_FALSE(Identity("/scans/Beta", 2049, 12, "f1", "t1.0").SameAs(old));

  // A book's own folder is taken for a moved one only when its birth says so.
  const DiskIdentity item{2049, 40, "f1", "t5.5"};
  EXPECT_TRUE(SameFile(item, DiskIdentity{2049, 40, "f1", "t5.5"}));
  EXPECT_FALSE(SameFile(item, DiskIdentity{2049, 40, "f1", "t6.0"}));
  EXPECT_FALSE(SameFile(item, DiskIdentity{2049, 40, "f2", "t5.5"}));
  EXPECT_FALSE(SameFile(DiskIdentity{2049, 40, "f1", ""}, DiskIdentity{2049, 40, "f1", ""}));
  EXPECT_FALSE(SameFile(DiskIdentity{}, DiskIdentity{}));
}

// The books in the root with their bytes (a folder book file by file),
// without the record and its lock.
std::map<std::string, std::string> Books(const std::string& root) {
  std::map<std::string, std::string> books;
  if (!fs::exists(root)) return books;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string entry = it->path().string().substr(root.size() + 1);
    if (entry.rfind(".vellora-output", 0) == 0) continue;
    books[entry] = fs::is_regular_file(it->symlink_status()) ? ReadBytes(it->path().string())
                                                             : std::string("<folder>");
  }
  return books;
}

std::set<std::string> Names(const std::map<std::string, std::string>& books) {
  std::set<std::string> names;
  for (const auto& [entry, bytes] : books) {
    if (entry.find('/') == std::string::npos) names.insert(entry);
  }
  return names;
}

class OutputRootIdentityTest : public ::testing::Test {
 protected:
  std::string Output() const { return m_temp / "out"; }

  std::optional<RunSummary> Run(const std::string& source, Disk& disk, bool prune = false,
                                const std::string& format = "cbz") {
    m_scan = ScanFolderTree(source);
    ConversionSettings settings;
    settings.deviceWidth = 30;
    settings.deviceHeight = 40;
    settings.numberOfThreads = 2;
    settings.format = *ParseFormatSetting(format);
    RunRequest request;
    request.sourceFolder = source;
    request.outputFolder = Output();
    request.settings = settings;
    request.prune = prune;
    m_observer = CollectingObserver();
    ConversionRun run(m_scan.root, request, m_observer, disk);
    return run.RunConversion();
  }

  std::vector<std::pair<Kind, std::string>> Said() const {
    std::vector<std::pair<Kind, std::string>> said;
    for (const RunProblem& problem : m_observer.problems) {
      said.emplace_back(problem.kind, problem.path.substr(std::min(problem.path.size(),
                                                                   Output().size() + 1)));
    }
    return said;
  }

  std::string Reason(Kind kind) const {
    for (const RunProblem& problem : m_observer.problems) {
      if (problem.kind == kind) return problem.reason;
    }
    return "";
  }

  TempFolder m_temp;
  FolderScan m_scan;
  CollectingObserver m_observer;
};

// Alpha converted, then gone; Beta, another source, comes with Alpha's
// device and inode (a reused inode, or another drive on the same device
// number): Alpha's books are another source's, neither replaced by Beta's
// nor stale, even when pruning.
TEST_F(OutputRootIdentityTest, AnotherSourceWithTheSameInodeNeverTakesItsBooks) {
  struct Case {
    const char* what;
    bool sameFileSystem;  // else the same birth on another file system
  };
  for (const Case c : {Case{"a new folder on the inode of a deleted one", true},
                       Case{"another drive on the same device number", false}}) {
    fs::remove_all(m_temp.Path());
    fs::create_directories(m_temp.Path());
    const std::string alpha = fs::canonical(m_temp.Path()).string() + "/Alpha";
    const std::string beta = fs::canonical(m_temp.Path()).string() + "/Beta";
    WritePage(alpha + "/p1.png", 40, 60);
    WritePage(alpha + "/Vol 1/a.png", 30, 60);
    SystemDisk system;
    DiskIdentity alphaIdentity;
    ASSERT_EQ(system.Identify(alpha, alphaIdentity), 0);
    FaultyDisk disk;
    ASSERT_TRUE(Run(alpha, disk));
    const auto before = Books(Output());
    ASSERT_EQ(Names(before), (std::set<std::string>{"Alpha.cbz", "Vol 1.cbz"})) << c.what;

    fs::remove_all(alpha);
    WritePage(beta + "/p1.png", 50, 60);
    WritePage(beta + "/Vol 1/b.png", 30, 70);
    disk.ChangeIdentities([&](const std::string& path, DiskIdentity& identity) {
      if (path != beta) return;
      const DiskIdentity real = identity;
      identity = alphaIdentity;
      if (c.sameFileSystem) {
        identity.birth = real.birth + "1";  // made later than Alpha
      } else {
        identity.fileSystem = alphaIdentity.fileSystem + "2";
      }
    });
    ASSERT_TRUE(Run(beta, disk, true)) << c.what;

    const auto after = Books(Output());
    EXPECT_EQ(Names(after),
              (std::set<std::string>{"Alpha.cbz", "Beta.cbz", "Vol 1.cbz", "Vol 1_2.cbz"}))
        << c.what;
    for (const char* name : {"Alpha.cbz", "Vol 1.cbz"}) {
      EXPECT_EQ(after.count(name) ? after.at(name) : "<gone>", before.at(name))
          << c.what << ": " << name << " is Alpha's";
    }
    EXPECT_EQ(Said(), (std::vector<std::pair<Kind, std::string>>{{Kind::BookRenamed, "Vol 1.cbz"}}))
        << c.what;
    EXPECT_NE(Reason(Kind::BookRenamed).find("the book Vellora made from " + alpha + "/Vol 1"),
              std::string::npos)
        << c.what << ": " << Reason(Kind::BookRenamed);

    // Alpha's identity itself is still Alpha: a rerun of Beta leaves the
    // names it took.
    ASSERT_TRUE(Run(beta, disk, true));
    EXPECT_EQ(Names(Books(Output())), Names(after)) << c.what;
    EXPECT_EQ(Said(), (std::vector<std::pair<Kind, std::string>>{})) << c.what;
  }
}

// A comic archive given as the source, deleted, and another made on its
// inode: the first one's book is not "superseded" by the new one's, nor
// pruned.
TEST_F(OutputRootIdentityTest, AnArchiveOnTheInodeOfADeletedOneIsAnotherSource) {
  const std::string folder = fs::canonical(m_temp.Path()).string();
  auto zip = [&](const std::string& archive, int height) {
    WritePage(folder + "/pages/p1.png", 40, height);
    const std::string command = "cd '" + folder + "/pages' && python3 -c \"import zipfile; "
                                "zipfile.ZipFile('../" + archive + "', 'w').write('p1.png')\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
  };
  zip("Alpha.cbz", 60);
  DiskIdentity alphaIdentity;
  SystemDisk system;
  ASSERT_EQ(system.Identify(folder + "/Alpha.cbz", alphaIdentity), 0);
  FaultyDisk disk;
  ASSERT_TRUE(Run(folder + "/Alpha.cbz", disk, true));
  const auto before = Books(Output());
  ASSERT_EQ(Names(before), std::set<std::string>{"Alpha.cbz"});

  fs::remove(folder + "/Alpha.cbz");
  zip("Beta.cbz", 70);
  disk.ChangeIdentities([&](const std::string& path, DiskIdentity& identity) {
    if (path != folder + "/Beta.cbz") return;
    const std::string birth = identity.birth;
    identity = alphaIdentity;
    identity.birth = birth + "1";
  });
  ASSERT_TRUE(Run(folder + "/Beta.cbz", disk, true));

  const auto after = Books(Output());
  EXPECT_EQ(Names(after), (std::set<std::string>{"Alpha.cbz", "Beta.cbz"}));
  EXPECT_EQ(after.count("Alpha.cbz") ? after.at("Alpha.cbz") : "<gone>", before.at("Alpha.cbz"));
  EXPECT_EQ(Said(), (std::vector<std::pair<Kind, std::string>>{}));
}

// The same on real file systems: two tmpfs mounted one after the other
// get the same device number, and their first folders the same inode.
TEST_F(OutputRootIdentityTest, TwoFileSystemsOnOneDeviceNumberAreTwoSources) {
  const std::string first = m_temp / "first";
  const std::string second = m_temp / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  auto mount = [](const std::string& point) {
    return std::system(("mount -t tmpfs -o size=1m tmpfs '" + point + "' 2>/dev/null").c_str()) == 0;
  };
  auto unmount = [](const std::string& point) {
    return std::system(("umount '" + point + "'").c_str()) == 0;
  };
  if (!mount(first)) GTEST_SKIP() << "no permission to mount a file system here";
  WritePage(first + "/Alpha/p1.png", 40, 60);
  DiskIdentity alphaIdentity;
  SystemDisk disk;
  ASSERT_EQ(disk.Identify(first + "/Alpha", alphaIdentity), 0);
  const auto firstRun = Run(first + "/Alpha", disk, true);
  ASSERT_TRUE(unmount(first));
  ASSERT_TRUE(firstRun);
  const auto before = Books(Output());
  ASSERT_EQ(Names(before), std::set<std::string>{"Alpha.cbz"});

  ASSERT_TRUE(mount(second));
  WritePage(second + "/Beta/p1.png", 50, 60);
  DiskIdentity betaIdentity;
  ASSERT_EQ(disk.Identify(second + "/Beta", betaIdentity), 0);
  const auto secondRun = Run(second + "/Beta", disk, true);
  ASSERT_TRUE(unmount(second));
  ASSERT_TRUE(secondRun);
  const auto after = Books(Output());
  EXPECT_EQ(Names(after), (std::set<std::string>{"Alpha.cbz", "Beta.cbz"}));
  EXPECT_EQ(after.count("Alpha.cbz") ? after.at("Alpha.cbz") : "<gone>", before.at("Alpha.cbz"));
  EXPECT_EQ(Said(), (std::vector<std::pair<Kind, std::string>>{}));
  if (betaIdentity.device != alphaIdentity.device || betaIdentity.inode != alphaIdentity.inode) {
    GTEST_SKIP() << "two sources, but the second tmpfs got another device number or inode, so "
                    "no clash was there to tell apart";
  }
}

// The record of the first version keeps no content: a book there can not
// be proved unchanged, so it is the user's, kept with every edit; the new
// book goes beside it and is Vellora's own from then on.
TEST_F(OutputRootIdentityTest, ABookRecordedWithoutContentIsKeptWithTheUsersEdits) {
  const std::string source = m_temp / "S";
  WritePage(source + "/p1.png", 40, 60);
  WritePage(source + "/Vol 1/a.png", 30, 60);
  WritePage(source + "/Vol 2/b.png", 30, 70);
  SystemDisk disk;
  ASSERT_TRUE(Run(source, disk, false, "folder"));
  // Written back as the first version wrote it: name, source, path inside.
  std::string legacy = "vellora-output 1\n";
  std::istringstream lines(ReadBytes(Output() + "/.vellora-output"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields[0] == "book") legacy += "book\t" + fields[1] + "\t" + fields[2] + "\t" + fields[7] + "\n";
  }
  WriteText(Output() + "/.vellora-output", legacy);
  fs::remove(Output() + "/.vellora-output.backup");
  WriteText(Output() + "/Vol 1/000000.png", "the user's edit of the page");
  WriteText(Output() + "/Vol 2/Vol 2.manga_save", "LAST=/mnt/us/pictures/Vol 2/000000.png");
  const auto before = Books(Output());

  ASSERT_TRUE(Run(source, disk, false, "folder"));

  const auto after = Books(Output());
  for (const auto& [entry, bytes] : before) {
    EXPECT_EQ(after.count(entry) ? after.at(entry) : "<gone>", bytes) << entry << " is kept";
  }
  EXPECT_EQ(Names(after),
            (std::set<std::string>{"S", "S_2", "Vol 1", "Vol 1_2", "Vol 2", "Vol 2_2"}));
  const std::vector<std::pair<Kind, std::string>> said = {
      {Kind::BookKept, "S"},     {Kind::BookRenamed, "S"},     {Kind::BookKept, "Vol 1"},
      {Kind::BookRenamed, "Vol 1"}, {Kind::BookKept, "Vol 2"}, {Kind::BookRenamed, "Vol 2"}};
  EXPECT_EQ(Said(), said);
  EXPECT_NE(Reason(Kind::BookKept).find("earlier version of Vellora"), std::string::npos)
      << Reason(Kind::BookKept);

  // From then on the new books are the run's own, replaced in place.
  ASSERT_TRUE(Run(source, disk, false, "folder"));
  EXPECT_EQ(Books(Output()), after);
  EXPECT_EQ(Said(), (std::vector<std::pair<Kind, std::string>>{}));
}

// The root removed during a run and made again by another run: the first
// run writes nothing into the new root, and leaves its record alone.
TEST_F(OutputRootIdentityTest, ARootMadeAgainDuringTheRunIsNotWrittenInto) {
  const std::string source = m_temp / "S";
  const std::string other = m_temp / "Other";
  for (int i = 0; i < 3; ++i) {
    WritePage(source + "/Vol " + std::to_string(i) + "/a.png", 30, 60 + i);
  }
  WritePage(other + "/p.png", 50, 60);
  int renames = 0;
  {
    FaultyDisk count;
    ASSERT_TRUE(Run(source, count));
    renames = count.Calls(FaultyDisk::Call::kRename);
    fs::remove_all(Output());
  }
  ASSERT_GT(renames, 4);

  // Halfway through: the user removes the root and converts Other into it.
  std::map<std::string, std::string> newer;
  std::string newerRecord;
  FaultyDisk disk;
  disk.Before(FaultyDisk::Call::kRename, renames / 2, [&] {
    fs::remove_all(Output());
    SystemDisk system;
    CollectingObserver observer;
    FolderScan scan = ScanFolderTree(other);
    RunRequest request;
    request.sourceFolder = other;
    request.outputFolder = Output();
    request.settings.deviceWidth = 30;
    request.settings.deviceHeight = 40;
    request.settings.format = BookFormat::kCbz;
    ConversionRun run(scan.root, request, observer, system);
    ASSERT_TRUE(run.RunConversion());
    newer = Books(Output());
    newerRecord = ReadBytes(Output() + "/.vellora-output");
  });
  const auto summary = Run(source, disk);

  ASSERT_TRUE(summary);
  ASSERT_FALSE(newerRecord.empty()) << "the other run went";
  EXPECT_EQ(Names(newer), std::set<std::string>{"Other.cbz"});
  EXPECT_EQ(Books(Output()), newer) << "nothing of the first run in the new root";
  EXPECT_EQ(ReadBytes(Output() + "/.vellora-output"), newerRecord);
  EXPECT_EQ(ReadBytes(Output() + "/.vellora-output.backup"), newerRecord);
  EXPECT_EQ(VerdictOf(*summary, 0), RunVerdict::kProblems);
  EXPECT_NE(Reason(Kind::RecordProblem).find("removed or replaced"), std::string::npos);
}

// A record that is gone or cut short is said to be so, and its backup is
// taken: the books stay the run's own, replaced with no "_2".
TEST_F(OutputRootIdentityTest, ARecordGoneOrCutShortIsTakenFromItsBackup) {
  const std::string source = m_temp / "S";
  WritePage(source + "/p1.png", 40, 60);
  WritePage(source + "/Vol 1/a.png", 30, 60);
  WritePage(source + "/Vol 2/b.png", 30, 70);
  struct Case {
    const char* what;
    void (*damage)(const std::string& record);
    const char* said;
  };
  const Case cases[] = {
      {"removed", [](const std::string& record) { fs::remove(record); }, "it is missing"},
      {"cut at a line's end",
       [](const std::string& record) {
         const std::string text = ReadBytes(record);
         const std::size_t cut = text.rfind("\nbook\t");
         WriteText(record, text.substr(0, cut + 1));
       },
       "cut short"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Output());
    SystemDisk disk;
    ASSERT_TRUE(Run(source, disk));
    const auto before = Books(Output());
    c.damage(Output() + "/.vellora-output");

    ASSERT_TRUE(Run(source, disk)) << c.what;
    EXPECT_EQ(Books(Output()), before) << c.what;
    ASSERT_EQ(Said(), (std::vector<std::pair<Kind, std::string>>{
                          {Kind::FolderWarning, ".vellora-output"}}))
        << c.what;
    EXPECT_NE(Reason(Kind::FolderWarning).find(c.said), std::string::npos)
        << c.what << ": " << Reason(Kind::FolderWarning);
    EXPECT_NE(Reason(Kind::FolderWarning).find("taken from its backup"), std::string::npos);
  }
}

// Nothing of a run that could not start is left in the root: a staging
// folder is recorded before it is made. A file system full from the start
// ends the run with its summary, as a full disk later does.
TEST_F(OutputRootIdentityTest, ARunThatCanNotStartLeavesNoStagingAndAFullDiskIsSaid) {
  const std::string source = m_temp / "S";
  WritePage(source + "/p1.png", 40, 60);
  for (const int error : {EMFILE, ENOSPC}) {
    for (int nth = 1; nth <= 4; ++nth) {
      fs::remove_all(Output());
      FaultyDisk disk({FaultyDisk::Call::kWrite, nth, error, true});
      const auto summary = Run(source, disk);
      ASSERT_TRUE(disk.Fired()) << nth;
      for (fs::directory_iterator it(Output()), end; it != end; ++it) {
        EXPECT_NE(it->path().filename().string().rfind(".vellora-staging", 0), 0u)
            << std::strerror(error) << " at write " << nth;
      }
      if (error == ENOSPC) {
        ASSERT_TRUE(summary) << nth;
        EXPECT_TRUE(summary->outputFull) << nth;
        EXPECT_EQ(summary->pagesNotConverted, 1) << nth;
        EXPECT_EQ(ExitStatusOf(VerdictOf(*summary, 0)), kExitSomeFailed) << nth;
      } else {
        EXPECT_FALSE(summary) << nth << ": refused";
      }
      // The next run on a sound disk starts clean.
      SystemDisk sound;
      ASSERT_TRUE(Run(source, sound)) << nth;
      EXPECT_EQ(Names(Books(Output())), std::set<std::string>{"S.cbz"}) << nth;
    }
  }
}

}  // namespace
