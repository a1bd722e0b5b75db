#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive_test_support.h"
#include "engine/page_reader.h"
#include "engine/png_writer.h"
#include "engine/webtoon_cuts.h"
#include "source/page_source.h"

namespace {

// A strip page of drawing only (no gap row), `height` rows of 60.
std::string StripPage(int height, unsigned char shade) {
  VImage page(60, height, 1, 1, shade);
  cimg_forY(page, y) { page(0, y) = static_cast<unsigned char>(y % 2 ? 0 : 255); }
  const std::vector<unsigned char> png = EncodePngPage(page);
  return std::string(png.begin(), png.end());
}

const char kComicInfo[] = "<ComicInfo><Title>Strip</Title></ComicInfo>";

// A folder and an archive (which stores its second page first) of the same
// two pages: the same cut pages, the book's ComicInfo.xml kept.
TEST(WebtoonSource, CutsAFoldersAndAnArchivesPagesIntoScreenPagesInReadingOrder) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "book");
  const std::string first = StripPage(150, 100);
  const std::string second = StripPage(130, 200);
  WriteFile(temp / "book/p1.png", first);
  WriteFile(temp / "book/p2.png", second);
  WriteFile(temp / "book/ComicInfo.xml", kComicInfo);
  WriteFile(temp / "book.cbz",
            ArchiveBytes("zip", {{"p2.png", second}, {"ComicInfo.xml", kComicInfo}, {"p1.png", first}}));
  PageSettings settings;  // 600 x 800: pages of 60 x 80
  std::vector<std::vector<SourcePage>> fed;
  for (const PageSource& book :
       {PageSource::ForFolder(temp / "book", false), PageSource::ForArchive(temp / "book.cbz")}) {
    ASSERT_FALSE(book.Error());
    const PageSource cut = *book.AsWebtoon(settings);
    ASSERT_FALSE(cut.Error()) << *cut.Error();
    const std::optional<ComicInfoFile> comicInfo = cut.ReadComicInfo();
    ASSERT_TRUE(comicInfo);
    EXPECT_EQ(comicInfo->bytes, kComicInfo);
    fed.push_back(FeedAll(cut));
    ASSERT_EQ(static_cast<int>(fed.back().size()), cut.PageCount());
  }
  const std::vector<SourcePage>& pages = fed.front();
  // 280 rows without a gap, in pages of 80 that repeat the overlap.
  const int step = 80 - StripOverlap(80);
  ASSERT_EQ(static_cast<int>(pages.size()), 1 + (280 - 80 + step - 1) / step);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].position, static_cast<int>(i));
    EXPECT_EQ(pages[i].entry, "strip-000" + std::to_string(i + 1) + ".png");
    EXPECT_FALSE(pages[i].error);
    // Cut from the decoded strip, the page reaches the converter decoded.
    EXPECT_TRUE(pages[i].bytes.empty());
    const VImage& page = pages[i].image;
    EXPECT_EQ(page.width(), 60);
    EXPECT_EQ(page.height(), 80);
    EXPECT_TRUE(pages[i].image == fed.back()[i].image) << i;
  }
}

// A page that cannot be read, whether its file or its image, is left out
// and named with the reason: the rest is cut as if it were not there. A
// book none of whose pages can be read is refused, naming the first.
TEST(WebtoonSource, APageThatCannotBeReadIsLeftOutAndNamedAndTheRestIsCut) {
  TempFolder temp;
  const std::string first = StripPage(150, 100);
  const std::string last = StripPage(130, 200);
  std::filesystem::create_directories(temp / "alone");
  WriteFile(temp / "alone/p1.png", first);
  WriteFile(temp / "alone/p3.png", last);
  const std::vector<SourcePage> alone =
      FeedAll(*PageSource::ForFolder(temp / "alone", false).AsWebtoon(PageSettings()));
  ASSERT_FALSE(alone.empty());

  struct Case {
    const char* what;
    std::string book;
    std::function<void()> afterListing;
    std::string name;  // of the page left out
  };
  std::filesystem::create_directories(temp / "junk");
  WriteFile(temp / "junk/p1.png", first);
  WriteFile(temp / "junk/p2.png", "not a page");
  WriteFile(temp / "junk/p3.png", last);
  std::filesystem::create_directories(temp / "gone");
  for (const char* name : {"p1.png", "p2.png", "p3.png"}) {
    std::filesystem::copy_file(temp / ("junk/" + std::string(name)), temp / ("gone/" + std::string(name)));
  }
  WriteFile(temp / "junk.cbz",
            ArchiveBytes("zip", {{"p3.png", last}, {"p2.png", "not a page"}, {"p1.png", first}}));
  const Case cases[] = {
      {"a folder's page that is no image", temp / "junk", [] {}, temp / "junk/p2.png"},
      {"an archive's page that is no image", temp / "junk.cbz", [] {}, temp / "junk.cbz (p2.png)"},
      {"a folder's page file that became a folder",
       temp / "gone",
       [&temp] {
         std::filesystem::remove(temp / "gone/p2.png");
         std::filesystem::create_directory(temp / "gone/p2.png");
       },
       temp / "gone/p2.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PageSource book = std::filesystem::is_directory(c.book) ? PageSource::ForFolder(c.book, false)
                                                                  : PageSource::ForArchive(c.book);
    ASSERT_EQ(book.PageCount(), 3);
    c.afterListing();
    const PageSource cut = *book.AsWebtoon(PageSettings());
    ASSERT_FALSE(cut.Error()) << *cut.Error();
    ASSERT_EQ(cut.PagesLeftOut().size(), 1u);
    EXPECT_EQ(cut.PagesLeftOut()[0].name, c.name);
    EXPECT_FALSE(cut.PagesLeftOut()[0].reason.empty());
    EXPECT_EQ(cut.PagesLeftOut()[0].reason.find("p2.png"), std::string::npos)
        << "named apart: " << cut.PagesLeftOut()[0].reason;
    const std::vector<SourcePage> pages = FeedAll(cut);
    ASSERT_EQ(pages.size(), alone.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      ASSERT_FALSE(pages[i].image.is_empty()) << i;
      EXPECT_TRUE(pages[i].image == alone[i].image) << i;
    }
  }

  std::filesystem::create_directories(temp / "none");
  WriteFile(temp / "none/p1.png", "not a page");
  WriteFile(temp / "none/p2.png", "nor this");
  const PageSource none = *PageSource::ForFolder(temp / "none", false).AsWebtoon(PageSettings());
  ASSERT_TRUE(none.Error());
  EXPECT_NE(none.Error()->find("p1.png"), std::string::npos) << *none.Error();
  EXPECT_EQ(none.PageCount(), 0);
  EXPECT_TRUE(none.PagesLeftOut().empty());
}

TEST(WebtoonSource, AFolderWithoutPagesStaysABookOfNoPagesAndNoError) {
  TempFolder temp;
  std::filesystem::create_directories(temp / "tree/book");
  WriteFile(temp / "tree/book/p1.png", StripPage(100, 100));
  const std::optional<PageSource> cut = PageSource::ForFolder(temp / "tree", false).AsWebtoon(PageSettings());
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->Error()) << *cut->Error();
  EXPECT_EQ(cut->PageCount(), 0);
}

// Asked at each page read and each page cut: a stop at any of them ends the
// book there with nothing, and the pages after it are not read.
TEST(WebtoonSource, AStopOnTheWayGivesNothing) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "book");
  for (int k = 1; k <= 3; ++k) WriteFile(temp / ("book/p" + std::to_string(k) + ".png"), StripPage(150, 100));
  const PageSource book = PageSource::ForFolder(temp / "book", false);
  int asked = 0;
  ASSERT_TRUE(book.AsWebtoon(PageSettings(), [&asked] { return ++asked > 1000; }));
  const int questions = asked;  // every page read and cut, and once after
  ASSERT_GT(questions, 4);
  for (int stopAt = 1; stopAt <= questions; ++stopAt) {
    asked = 0;
    EXPECT_FALSE(book.AsWebtoon(PageSettings(), [&] { return ++asked >= stopAt; })) << stopAt;
    EXPECT_EQ(asked, stopAt) << "asked on after the stop";
  }
}

}  // namespace
