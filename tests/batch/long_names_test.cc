// Sources whose names take (nearly) all of a file name's 255 bytes: the
// book's name is cut short, at a character boundary, with room left for
// every name made from it, and the run says so; a rerun replaces the book
// under the same name.

#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "batch/book_name_length.h"
#include "batch/conversion_run.h"
#include "batch/printable_text.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "collecting_observer.h"

namespace {

namespace fs = boost::filesystem;
using test_support::CollectingObserver;
using test_support::TempFolder;
using test_support::WritePage;

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

TEST(FitBookBase, CutsAtACharacterBoundaryLeavingRoomForSuffixes) {
  struct Case {
    std::string base;
    BookFormat format;
    std::string fitted;
  };
  const std::string longest(BookBaseLimit(BookFormat::kCbz), 'a');
  const Case cases[] = {
      {"Vol 1", BookFormat::kCbz, "Vol 1"},
      {longest, BookFormat::kCbz, longest},
      {longest + "b", BookFormat::kCbz, longest},
      // Three bytes each: the character cut through is left out whole.
      {Repeat("漫", 83) + "a", BookFormat::kCbz, Repeat("漫", 78)},
      {Repeat("漫", 83) + "a", BookFormat::kKepub, Repeat("漫", 75)},
      {"x" + Repeat("é", 120), BookFormat::kFolder, "x" + Repeat("é", 118)},
      {std::string(BookBaseLimit(BookFormat::kPdf) - 2, 'a') + " ..tail", BookFormat::kPdf,
       std::string(BookBaseLimit(BookFormat::kPdf) - 2, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(FitBookBase(c.base, c.format), c.fitted) << c.base;
  for (const BookFormat format : {BookFormat::kFolder, BookFormat::kCbz, BookFormat::kEpub,
                                  BookFormat::kKepub, BookFormat::kAzw3, BookFormat::kPdf}) {
    // The longest name made: "_99999", the extension, then ".manga_save".
    EXPECT_LE(BookBaseLimit(format) + 6 + BookOutputName("", format).size() + 11, 255u);
  }
}

class LongNames : public ::testing::TestWithParam<std::string> {};

TEST_P(LongNames, ABookWhoseNameIsTooLongIsWrittenUnderAShorterOne) {
  TempFolder temp;
  const std::string name = Repeat("漫", 83) + "a";  // 250 bytes
  ASSERT_EQ(name.size(), 250u);
  const std::string source = temp / "Scans";
  WritePage(source + "/" + name + "/p1.png", 40, 60);
  WritePage(source + "/" + name + "/p2.png", 50, 60);
  const std::string output = temp / "out";

  std::vector<std::string> books;
  for (int run = 0; run < 2; ++run) {
    const FolderScan scan = ScanFolderTree(source);
    RunRequest request;
    request.sourceFolder = source;
    request.outputFolder = output;
    request.settings.deviceWidth = 30;
    request.settings.deviceHeight = 40;
    request.settings.format = *ParseFormatSetting(GetParam());
    CollectingObserver observer;
    ConversionRun conversion(scan.root, request, observer);
    const auto summary = conversion.RunConversion();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->pagesConverted, 2) << GetParam() << " run " << run;
    EXPECT_EQ(summary->foldersSkipped, 0) << GetParam() << " run " << run;
    bool warned = false;
    for (const RunProblem& problem : summary->problems) {
      warned = warned || (problem.kind == RunProblem::Kind::FolderWarning &&
                          problem.path == source + "/" + name &&
                          problem.reason.find("too long") != std::string::npos);
    }
    EXPECT_TRUE(warned) << GetParam() << " run " << run;

    books.clear();
    for (fs::directory_iterator it(output), end; it != end; ++it) {
      const std::string entry = it->path().filename().string();
      if (entry.rfind(".vellora", 0) != 0) books.push_back(entry);
    }
    ASSERT_EQ(books.size(), 1u) << GetParam() << " run " << run << ": the rerun replaced it";
    const std::string& book = books[0];
    EXPECT_EQ(PrintableText(book), book) << "valid UTF-8, no character cut through";
    EXPECT_LE(book.size(), 255u - 6 - 11);
    EXPECT_EQ(book.rfind(Repeat("漫", 70), 0), 0u) << book;
    EXPECT_EQ(book.substr(book.size() - BookOutputName("", BookFormatOf(GetParam())).size()),
              BookOutputName("", BookFormatOf(GetParam())));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, LongNames,
                         ::testing::Values("folder", "cbz", "epub", "kepub", "azw3", "mobi", "pdf"));

}  // namespace
