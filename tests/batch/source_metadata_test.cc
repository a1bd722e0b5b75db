// A book's ComicInfo.xml as a whole run carries it: from an archive and from
// a folder, into the book's title, direction and metadata; a broken one is a
// remark, and the book is made all the same.

#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <cstdlib>
#include <sstream>

#include "batch/conversion_run.h"
#include "batch/folder_paths.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "tests/book/book_test_support.h"

namespace {

namespace pt = boost::property_tree;
using test_support::WritePage;
using test_support::WriteText;

class ProblemRecorder : public RunObserver {
 public:
  void OnProgressRange(int) override {}
  void OnMessage(const std::string&) override {}
  void OnRunStarted() override {}
  void OnStatusText(const std::string&) override {}
  void OnProblem(const RunProblem& problem) override { problems.push_back(problem); }
  void OnRunFinished(const RunSummary&) override {}
  std::vector<RunProblem> problems;
};

pt::ptree ParseXml(const std::string& bytes) {
  pt::ptree xml;
  std::istringstream text(bytes);
  pt::read_xml(text, xml);
  return xml;
}

const std::string kJapaneseTitle = "\xE9\x80\xB2\xE6\x92\x83 & <\"Co\">";

std::string ComicInfo(const std::string& manga) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ComicInfo><Title>\xE9\x80\xB2\xE6\x92\x83 &amp; "
         "&lt;\"Co\"&gt;</Title><Writer>Ren\xC3\xA9</Writer><LanguageISO>ja</LanguageISO><Manga>" +
         manga + "</Manga></ComicInfo>";
}

struct BookCase {
  const char* name;       // in the source root; ".cbz" makes it an archive
  std::string comicInfo;  // empty: none
  std::string title;      // as the book states it
  bool rightToLeft;
  bool remarked;          // a remark that its ComicInfo.xml cannot be read
};

TEST(SourceMetadataRun, TitleDirectionAndFieldsComeFromTheSourcesComicInfo) {
  const BookCase cases[] = {
      {"Manga.cbz", ComicInfo("YesAndRightToLeft"), kJapaneseTitle, true, false},
      {"Folder manga", ComicInfo("YesAndRightToLeft"), kJapaneseTitle, true, false},
      {"Comic.cbz", ComicInfo("No"), kJapaneseTitle, false, false},
      {"Untagged", "", "Untagged", false, false},
      {"Broken.cbz", "<ComicInfo><Title>Lost</Series></ComicInfo>", "Broken", false, true},
      {"Broken folder", "<ComicInfo><Title>Lost", "Broken folder", false, true},
  };
  test_support::TempFolder temp;
  const std::string root = temp / "Scans";
  for (const BookCase& c : cases) {
    const std::string name = c.name;
    const bool archive = name.size() > 4 && name.substr(name.size() - 4) == ".cbz";
    const std::string folder = archive ? temp / ("pages/" + name) : root + "/" + name;
    WritePage(folder + "/p1.png");
    WritePage(folder + "/p2.png");
    if (!c.comicInfo.empty()) WriteText(folder + "/ComicInfo.xml", c.comicInfo);
    if (archive) {
      ASSERT_EQ(std::system(("mkdir -p '" + root + "' && cd '" + folder + "' && python3 -c "
                             "'import zipfile,os,sys; z=zipfile.ZipFile(sys.argv[1],\"w\"); "
                             "[z.write(n) for n in sorted(os.listdir(\".\"))]' '" + root + "/" + name + "'")
                                .c_str()),
                0);
    }
  }

  for (const char* format : {"cbz", "epub"}) {
    SCOPED_TRACE(format);
    ConversionSettings settings;
    settings.deviceWidth = 30;
    settings.deviceHeight = 40;
    settings.numberOfThreads = 2;
    settings.format = *ParseFormatSetting(format);
    const FolderScan scan = ScanFolderTree(root);
    RunRequest request;
    request.sourceFolder = root;
    request.outputFolder = temp / (std::string("out-") + format);
    request.settings = settings;
    request.imageCount = scan.imageCount;
    ProblemRecorder observer;
    ConversionRun run(scan.root, request, observer);
    const std::optional<RunSummary> summary = run.RunConversion();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->foldersConverted, static_cast<int>(std::size(cases)));

    for (const BookCase& c : cases) {
      SCOPED_TRACE(c.name);
      std::string base = c.name;
      if (base.size() > 4 && base.substr(base.size() - 4) == ".cbz") base.resize(base.size() - 4);
      const std::vector<ZipEntry> entries = ReadZip(request.outputFolder + "/" + base + "." + format);
      if (std::string(format) == "cbz") {
        const pt::ptree info = ParseXml(Entry(entries, "ComicInfo.xml").bytes).get_child("ComicInfo");
        EXPECT_EQ(info.get<std::string>("Title"), c.title);
        EXPECT_EQ(info.get<std::string>("Manga"), c.rightToLeft ? "YesAndRightToLeft" : "No");
        if (c.title == kJapaneseTitle) {
          EXPECT_EQ(info.get<std::string>("Writer"), "Ren\xC3\xA9");
        }
      } else {
        const pt::ptree package = ParseXml(Entry(entries, "OEBPS/content.opf").bytes).get_child("package");
        EXPECT_EQ(package.get<std::string>("metadata.dc:title"), c.title);
        EXPECT_EQ(package.get<std::string>("spine.<xmlattr>.page-progression-direction"),
                  c.rightToLeft ? "rtl" : "ltr");
        EXPECT_EQ(package.get<std::string>("metadata.dc:language"),
                  c.title == kJapaneseTitle ? "ja" : "en");
      }
      int remarks = 0;
      for (const RunProblem& problem : observer.problems) {
        if (problem.kind == RunProblem::Kind::FolderWarning &&
            problem.reason.rfind("ComicInfo.xml can not be read: line 1: ", 0) == 0 &&
            problem.path == root + "/" + c.name) {
          ++remarks;
        }
      }
      EXPECT_EQ(remarks, c.remarked ? 1 : 0);
    }
  }
}

}  // namespace
