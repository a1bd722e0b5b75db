// What a rerun into the same output root does once the user or the source
// has changed something since the first run: a book the user changed is
// kept and the new one goes beside it, said; a book whose source is gone is
// said to be stale and removed only when asked; a source reached another
// way is the same source.

#include <cstdlib>
#include <functional>
#include <ostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "batch/conversion_run.h"
#include "batch/scan_folder_tree.h"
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

// The books in the root: its entries without the record and the lock.
std::set<std::string> RootEntries(const std::string& root) {
  std::set<std::string> names;
  for (fs::directory_iterator it(root), end; it != end; ++it) {
    const std::string name = it->path().filename().string();
    if (name.rfind(".vellora-output", 0) != 0) names.insert(name);
  }
  return names;
}

struct Rerun {
  std::string name;
  std::string format;
  std::function<void(const std::string& source, const std::string& out)> change;
  std::string runFrom;  // the source the rerun names ("" the same); relative to the temp folder
  bool prune;
  std::set<std::string> books;                     // in the root after the rerun
  std::vector<std::pair<Kind, std::string>> said;  // problem kinds and the entry they name
  std::string keptFile;                            // a file of the user's that must be intact
};

void PrintTo(const Rerun& rerun, std::ostream* out) { *out << rerun.name; }

class RerunTest : public ::testing::TestWithParam<Rerun> {
 protected:
  std::string Source() const { return m_temp / "Scans/S"; }
  std::string Output() const { return m_temp / "out"; }

  std::optional<RunSummary> RunFrom(const std::string& source, bool prune) {
    m_scan = ScanFolderTree(source);
    ConversionSettings settings;
    settings.deviceWidth = 30;
    settings.deviceHeight = 40;
    settings.numberOfThreads = 2;
    settings.format = *ParseFormatSetting(GetParam().format);
    RunRequest request;
    request.sourceFolder = source;
    request.outputFolder = Output();
    request.settings = settings;
    request.prune = prune;
    m_observer = CollectingObserver();
    ConversionRun run(m_scan.root, request, m_observer);
    return run.RunConversion();
  }

  TempFolder m_temp;
  FolderScan m_scan;
  CollectingObserver m_observer;
};

TEST_P(RerunTest, KeepsTheUsersChangesAndSaysWhatIsStale) {
  const Rerun& c = GetParam();
  WritePage(Source() + "/p1.png", 40, 60);
  WritePage(Source() + "/Volume 1/a.png", 30, 60);
  WritePage(Source() + "/Volume 1/Extras/x.png", 30, 50);
  WritePage(Source() + "/Volume 2/b.png", 30, 70);
  ASSERT_TRUE(RunFrom(Source(), false));
  ASSERT_TRUE(m_observer.problems.empty());

  c.change(Source(), Output());
  const std::string keptBefore = c.keptFile.empty() ? "" : ReadBytes(Output() + "/" + c.keptFile);
  const auto summary = RunFrom(c.runFrom.empty() ? Source() : m_temp / c.runFrom, c.prune);

  ASSERT_TRUE(summary) << c.name << (m_observer.messages.empty() ? "" : m_observer.messages[0]);
  EXPECT_EQ(RootEntries(Output()), c.books) << c.name;
  std::vector<std::pair<Kind, std::string>> said;
  for (const RunProblem& problem : m_observer.problems) {
    said.emplace_back(problem.kind, problem.path.substr(Output().size() + 1));
  }
  EXPECT_EQ(said, c.said) << c.name;
  if (!c.keptFile.empty()) {
    EXPECT_EQ(ReadBytes(Output() + "/" + c.keptFile), keptBefore) << c.name << ": the user's file";
  }
}

void Append(const std::string& file, const std::string& text) {
  WriteText(file, ReadBytes(file) + text);
}

const Rerun kReruns[] = {
    {"a tagged cbz", "cbz",
     [](const std::string&, const std::string& out) { Append(out + "/Volume 1.cbz", "tag"); }, "",
     false, {"S.cbz", "Volume 1.cbz", "Volume 1_2.cbz", "Extras.cbz", "Volume 2.cbz"},
     {{Kind::BookKept, "Volume 1.cbz"}, {Kind::BookRenamed, "Volume 1.cbz"}}, "Volume 1.cbz"},
    {"a page added to a folder book", "folder",
     [](const std::string&, const std::string& out) {
       WriteText(out + "/Volume 1/000006.png", "the user's page");
     },
     "", false, {"S", "Volume 1", "Volume 1_2", "Extras", "Volume 2"},
     {{Kind::BookKept, "Volume 1"}, {Kind::BookRenamed, "Volume 1"}}, "Volume 1/000006.png"},
    {"an edited bookkeeping file", "folder",
     [](const std::string&, const std::string& out) {
       WriteText(out + "/Volume 2/Volume 2.manga_save", "LAST=/mnt/us/pictures/Volume 2/000003.png");
     },
     "", false, {"S", "Volume 1", "Extras", "Volume 2", "Volume 2_2"},
     {{Kind::BookKept, "Volume 2"}, {Kind::BookRenamed, "Volume 2"}},
     "Volume 2/Volume 2.manga_save"},
    {"a renamed folder", "folder",
     [](const std::string& source, const std::string&) {
       fs::rename(source + "/Volume 2", source + "/Volume Two");
     },
     "", false, {"S", "Volume 1", "Extras", "Volume 2", "Volume Two"},
     {{Kind::StaleBook, "Volume 2"}}, ""},
    {"a renamed folder, pruned", "folder",
     [](const std::string& source, const std::string&) {
       fs::rename(source + "/Volume 2", source + "/Volume Two");
     },
     "", true, {"S", "Volume 1", "Extras", "Volume Two"}, {{Kind::StaleBook, "Volume 2"}}, ""},
    {"a deleted folder, pruned", "cbz",
     [](const std::string& source, const std::string&) { fs::remove_all(source + "/Volume 2"); },
     "", true, {"S.cbz", "Volume 1.cbz", "Extras.cbz"}, {{Kind::StaleBook, "Volume 2.cbz"}}, ""},
    {"a folder moved up takes its book's name again", "folder",
     [](const std::string& source, const std::string&) {
       fs::rename(source + "/Volume 1/Extras", source + "/Extras");
     },
     "", false, {"S", "Volume 1", "Extras", "Volume 2"}, {}, ""},
    {"a folder zipped up takes its book's name again", "folder",
     [](const std::string& source, const std::string&) {
       const std::string command = "cd '" + source + "/Volume 2' && python3 -c \"import zipfile; "
                                   "zipfile.ZipFile('../Volume 2.cbz', 'w').write('b.png')\"";
       ASSERT_EQ(std::system(command.c_str()), 0);
       fs::remove_all(source + "/Volume 2");
     },
     "", false, {"S", "Volume 1", "Extras", "Volume 2"}, {}, ""},
    {"a new folder of the same name as a deleted one's is another book", "cbz",
     [](const std::string& source, const std::string&) {
       fs::remove_all(source + "/Volume 1");
       WritePage(source + "/Volume 3/Extras/y.png", 30, 80);
     },
     "", false, {"S.cbz", "Volume 1.cbz", "Extras.cbz", "Extras_2.cbz", "Volume 2.cbz"},
     {{Kind::BookRenamed, "Extras.cbz"}, {Kind::StaleBook, "Volume 1.cbz"},
      {Kind::StaleBook, "Extras.cbz"}},
     "Extras.cbz"},
    {"a new folder of the same name as a deleted one's is another book, pruned", "cbz",
     [](const std::string& source, const std::string&) {
       fs::remove_all(source + "/Volume 1");
       WritePage(source + "/Volume 3/Extras/y.png", 30, 80);
     },
     "", true, {"S.cbz", "Extras_2.cbz", "Volume 2.cbz"},
     {{Kind::BookRenamed, "Extras.cbz"}, {Kind::StaleBook, "Volume 1.cbz"},
      {Kind::StaleBook, "Extras.cbz"}},
     ""},
    {"a source reached through a link is the same source", "folder",
     [](const std::string& source, const std::string&) {
       fs::create_directory_symlink(source, fs::path(source).parent_path().parent_path() / "Slink");
     },
     "Slink", false, {"S", "Volume 1", "Extras", "Volume 2"}, {}, ""},
    {"a moved source keeps its books; its root book follows its new name", "folder",
     [](const std::string& source, const std::string&) {
       fs::rename(source, fs::path(source).parent_path() / "S2");
     },
     "Scans/S2", false, {"S", "S2", "Volume 1", "Extras", "Volume 2"}, {{Kind::StaleBook, "S"}},
     ""},
};

INSTANTIATE_TEST_SUITE_P(Changes, RerunTest, ::testing::ValuesIn(kReruns),
                         [](const ::testing::TestParamInfo<Rerun>& info) {
                           return "Case" + std::to_string(info.index);
                         });

}  // namespace
