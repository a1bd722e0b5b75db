// What a book will be, as the run and the preview both plan it: its title
// and direction from the settings and its ComicInfo.xml, its name cut to
// fit, a webtoon's strip, and what the source says of itself.

#include <gtest/gtest.h>

#include <string>

#include "batch/book_name_length.h"
#include "batch/book_plan.h"
#include "batch_test_support.h"

namespace {

using test_support::TempFolder;
using test_support::WritePage;
using test_support::WriteText;

BookPlanRequest FolderRequest(const std::string& path, const ConversionSettings& settings) {
  BookPlanRequest request;
  request.path = path;
  request.baseName = "Vol 1";
  request.format = BookFormat::kCbz;
  request.settings = &settings;
  return request;
}

std::string Info(const std::string& fields) {
  return "<?xml version=\"1.0\"?>\n<ComicInfo>" + fields + "</ComicInfo>";
}

struct InfoCase {
  const char* what;
  std::string comicInfo;  // empty: none
  bool settingRightToLeft;
  std::string title;
  bool rightToLeft;
  bool hasComicInfo;      // read as it stands
  bool unreadable;        // comicInfoError says why
};

TEST(BookPlan, TitleAndDirectionComeFromTheSettingsAndTheBooksComicInfo) {
  const InfoCase cases[] = {
      {"none", "", false, "Vol 1", false, false, false},
      {"none, the setting on", "", true, "Vol 1", true, false, false},
      {"a manga", Info("<Title>Shinsei</Title><Manga>YesAndRightToLeft</Manga>"), false,
       "Shinsei", true, true, false},
      {"left to right, the setting on", Info("<Manga>No</Manga>"), true, "Vol 1", true, true,
       false},
      {"no title", Info("<Series>S</Series>"), false, "Vol 1", false, true, false},
      {"broken", "<ComicInfo><Title>T</Title>", false, "Vol 1", false, false, true},
  };
  for (const InfoCase& test : cases) {
    SCOPED_TRACE(test.what);
    TempFolder temp;
    WritePage(temp / "book/p1.png");
    if (!test.comicInfo.empty()) WriteText(temp / "book/ComicInfo.xml", test.comicInfo);
    ConversionSettings settings;
    settings.rightToLeft = test.settingRightToLeft;
    const std::optional<BookPlan> plan = PlanBook(FolderRequest(temp / "book", settings));
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->source.PageCount(), 1);
    EXPECT_EQ(plan->listed, 1);
    EXPECT_EQ(plan->info.title, test.title);
    EXPECT_EQ(plan->info.rightToLeft, test.rightToLeft);
    // The pages are converted in the book's direction: a spread's halves follow it.
    EXPECT_EQ(plan->settings.rightToLeft, test.rightToLeft);
    EXPECT_EQ(plan->comicInfo.has_value(), test.hasComicInfo);
    EXPECT_EQ(!plan->comicInfoError.empty(), test.unreadable);
    EXPECT_TRUE(plan->problems.empty());
  }
}

TEST(BookPlan, ABookThatCanNotBeReadHasOneProblemAndNothingElse) {
  TempFolder temp;
  ConversionSettings settings;
  const std::optional<BookPlan> plan = PlanBook(FolderRequest(temp / "gone", settings));
  ASSERT_TRUE(plan);
  ASSERT_TRUE(plan->source.Error());
  ASSERT_EQ(plan->problems.size(), 1u);
  EXPECT_EQ(plan->problems[0].kind, RunProblem::Kind::BookSkipped);
  EXPECT_EQ(plan->problems[0].path, temp / "gone");
  EXPECT_EQ(plan->problems[0].reason, "it can not be read: " + *plan->source.Error());
  EXPECT_FALSE(plan->comicInfo);
  EXPECT_EQ(plan->info.title, "");
}

TEST(BookPlan, AWebtoonIsPlannedAsItsStripAndAStopOnTheWayPlansNothing) {
  TempFolder temp;
  WritePage(temp / "book/p1.png", 60, 400);
  WritePage(temp / "book/p2.png", 60, 400);
  WritePage(temp / "book/p3.png", 60, 400);
  ConversionSettings settings;
  settings.webtoon = true;
  settings.deviceWidth = 60;
  settings.deviceHeight = 80;
  const std::optional<BookPlan> plan = PlanBook(FolderRequest(temp / "book", settings));
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->source.Error());
  EXPECT_EQ(plan->listed, 3);
  EXPECT_GT(plan->source.PageCount(), 3) << "1200 pixels of strip cut into screens of 80";
  EXPECT_FALSE(PlanBook(FolderRequest(temp / "book", settings), [] { return true; }));
}

TEST(BookPlan, TheNameIsCutToFitAFileNameOfTheFormat) {
  TempFolder temp;
  WritePage(temp / "book/p1.png");
  ConversionSettings settings;
  BookPlanRequest request = FolderRequest(temp / "book", settings);
  request.baseName = std::string(300, 'x');
  const std::optional<BookPlan> plan = PlanBook(request);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->name, FitBookBase(request.baseName, BookFormat::kCbz));
  EXPECT_LT(plan->name.size(), request.baseName.size());
  EXPECT_EQ(plan->info.title, request.baseName) << "the title is the book's own name, uncut";
}

}  // namespace
