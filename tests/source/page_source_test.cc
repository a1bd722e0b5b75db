#include "source/page_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>

#include "archive_test_support.h"
#include "source/archive_limits.h"

namespace {

namespace fs = std::filesystem;

void MakeSparseFile(const std::string& path, std::uint64_t size) {
  WriteFile(path, "");
  fs::resize_file(path, size);
}

// A folder's page as the run receives it. `before` makes p.png for the
// listing; `after` may change it between listing and reading.
struct FolderPageCase {
  const char* what;
  std::function<void(const TempFolder&)> before;
  std::function<void(const TempFolder&)> after;
  std::string bytes;  // when it reads
  std::string error;  // when it fails
};

TEST(PageSource, AFolderPageComesAsBytesOrWithTheReasonItCannotBeRead) {
  const auto plainPage = [](const TempFolder& t) { WriteFile(t / "book/p.png", "page bytes"); };
  const auto nothing = [](const TempFolder&) {};
  const FolderPageCase cases[] = {
      {"a page file", plainPage, nothing, "page bytes", ""},
      {"a link to a page file",
       [](const TempFolder& t) {
         WriteFile(t / "elsewhere.png", "linked bytes");
         fs::create_symlink(t / "elsewhere.png", t / "book/p.png");
       },
       nothing, "linked bytes", ""},
      {"an empty page file", [](const TempFolder& t) { WriteFile(t / "book/p.png", ""); }, nothing, "", ""},
      {"removed after listing", plainPage, [](const TempFolder& t) { fs::remove(t / "book/p.png"); }, "",
       std::generic_category().message(ENOENT)},
      {"a fifo after listing (never waited on)", plainPage,
       [](const TempFolder& t) {
         fs::remove(t / "book/p.png");
         ASSERT_EQ(::mkfifo((t / "book/p.png").c_str(), 0644), 0);
       },
       "", "not a regular file"},
      {"a folder after listing", plainPage,
       [](const TempFolder& t) {
         fs::remove(t / "book/p.png");
         fs::create_directory(t / "book/p.png");
       },
       "", "not a regular file"},
      {"over the page-size limit",
       [](const TempFolder& t) { MakeSparseFile(t / "book/p.png", kMaxPageBytes + 1); }, nothing, "",
       PageTooLargeReason()},
  };
  for (const FolderPageCase& c : cases) {
    TempFolder temp;
    fs::create_directory(temp / "book");
    c.before(temp);
    const PageSource source = PageSource::ForFolder(temp / "book", false);
    ASSERT_EQ(source.PageCount(), 1) << c.what;
    c.after(temp);
    const std::vector<SourcePage> pages = FeedAll(source);
    ASSERT_EQ(pages.size(), 1u) << c.what;
    EXPECT_EQ(pages[0].position, 0) << c.what;
    EXPECT_EQ(pages[0].name, temp / "book/p.png") << c.what;
    EXPECT_EQ(pages[0].entry, "p.png") << c.what;
    EXPECT_EQ(pages[0].error.value_or(""), c.error) << c.what;
    EXPECT_EQ(AsText(pages[0].bytes), c.bytes) << c.what;
  }
}

TEST(PageSource, AFolderFeedsItsPagesInReadingOrderAndStopsWhenAsked) {
  TempFolder temp;
  for (const char* name : {"p10.png", "p2.png", "p1.png"}) WriteFile(temp / name, name);
  const PageSource source = PageSource::ForFolder(temp.path(), false);
  std::vector<std::string> seen;
  source.Feed([&seen](SourcePage page) {
    seen.push_back(page.entry + "=" + AsText(page.bytes));
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"p1.png=p1.png", "p2.png=p2.png"}));
}

// The preview reads its page as the run does: the same limit, the same words.
TEST(PageSource, TheFirstPageForAPreviewKeepsThePageSizeLimit) {
  TempFolder temp;
  fs::create_directory(temp / "open");
  WriteFile(temp / "open/p2.png", "second");
  WriteFile(temp / "open/p1.png", "first");
  const PageBytes first = ReadFirstPage(temp / "open", false, false);
  EXPECT_EQ(first.name, temp / "open/p1.png");
  EXPECT_EQ(AsText(first.bytes), "first");

  fs::create_directory(temp / "huge");
  MakeSparseFile(temp / "huge/p1.png", kMaxPageBytes + 1);
  try {
    ReadFirstPage(temp / "huge", false, false);
    ADD_FAILURE() << "a page over the limit was read";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), temp / "huge/p1.png" + ": " + PageTooLargeReason());
  }
}

// Which ComicInfo.xml a book has, and what reading it gives.
struct ComicInfoCase {
  const char* what;
  std::string format;                  // of the archive; empty: a folder
  std::vector<TestEntry> entries;      // archive entries, or files of the folder
  std::optional<std::string> bytes;    // std::nullopt: the book has none
  std::string error;
};

TEST(PageSource, FindsTheBooksOwnComicInfoAndReadsItWithinItsLimit) {
  const std::string tooLarge(kMaxComicInfoBytes + 1, ' ');
  const std::string large = NoiseBytes(kMaxComicInfoBytes + 1, 3);
  const std::string tooLargeReason = "it is larger than 1024 KiB, the limit for a ComicInfo.xml";
  const ComicInfoCase cases[] = {
      {"a zip without one", "zip", {{"p1.png", "p"}}, std::nullopt, ""},
      {"a zip's, at its end", "zip", {{"p1.png", "p"}, {"ComicInfo.xml", "<A/>"}}, "<A/>", ""},
      {"any case, the root's, not an inner folder's", "zip",
       {{"Vol/ComicInfo.xml", "<Inner/>"}, {"Vol/p1.png", "p"}, {"comicinfo.XML", "<Root/>"}}, "<Root/>", ""},
      {"only in an inner folder", "zip", {{"Vol/ComicInfo.xml", "<Inner/>"}, {"p1.png", "p"}}, std::nullopt, ""},
      {"in the one top folder that holds the book (Kavita's, Stump's)", "zip",
       {{"Vol 1/", "", AE_IFDIR}, {"Vol 1/p1.png", "p"}, {"Vol 1/ComicInfo.xml", "<Top/>"}}, "<Top/>", ""},
      {"in the one top folder of a 7z", "7zip",
       {{"Vol 1/p1.png", "p"}, {"Vol 1/comicinfo.xml", "<Top/>"}}, "<Top/>", ""},
      {"the top folder's, not one further in", "zip",
       {{"Vol 1/Ch 1/ComicInfo.xml", "<Deeper/>"}, {"Vol 1/Ch 1/p1.png", "p"}, {"Vol 1/ComicInfo.xml", "<Top/>"}},
       "<Top/>", ""},
      {"only further in than the top folder", "zip",
       {{"Vol 1/Ch 1/ComicInfo.xml", "<Deeper/>"}, {"Vol 1/Ch 1/p1.png", "p"}}, std::nullopt, ""},
      {"in one of two top folders", "zip",
       {{"A/ComicInfo.xml", "<A/>"}, {"B/p1.png", "p"}}, std::nullopt, ""},
      {"hidden", "zip", {{".ComicInfo.xml", "<A/>"}, {"p1.png", "p"}}, std::nullopt, ""},
      {"in a solid 7z, after the pages", "7zip", {{"p1.png", "p"}, {"ComicInfo.xml", "<A/>"}}, "<A/>", ""},
      {"in a tar", "ustar", {{"ComicInfo.xml", "<A/>"}, {"p1.png", "p"}}, "<A/>", ""},
      {"an empty one", "zip", {{"ComicInfo.xml", ""}, {"p1.png", "p"}}, "", ""},
      {"too large", "zip", {{"ComicInfo.xml", tooLarge}, {"p1.png", "p"}}, "", tooLargeReason},
      {"a folder's", "", {{"p1.png", "p"}, {"ComicInfo.xml", "<A/>"}}, "<A/>", ""},
      {"a folder's, any case", "", {{"p1.png", "p"}, {"COMICINFO.xml", "<A/>"}}, "<A/>", ""},
      {"a folder's, too large", "", {{"p1.png", "p"}, {"ComicInfo.xml", large}}, "", tooLargeReason},
      {"a folder without one", "", {{"p1.png", "p"}, {"Info.xml", "<A/>"}}, std::nullopt, ""},
      {"a folder named so", "", {{"p1.png", "p"}, {"ComicInfo.xml/x", ""}}, std::nullopt, ""},
  };
  for (const ComicInfoCase& c : cases) {
    TempFolder temp;
    std::string book = temp / "book";
    if (c.format.empty()) {
      for (const TestEntry& entry : c.entries) {
        fs::create_directories(fs::path(book + "/" + entry.name).parent_path());
        WriteFile(book + "/" + entry.name, entry.bytes);
      }
    } else {
      book += ".cbz";
      const std::string bytes = ArchiveBytes(c.format, c.entries);
      ASSERT_FALSE(bytes.empty()) << c.what;
      WriteFile(book, bytes);
    }
    const PageSource source = c.format.empty() ? PageSource::ForFolder(book, false) : PageSource::ForArchive(book);
    EXPECT_EQ(source.PageCount(), 1) << c.what << ": ComicInfo.xml is no page";
    EXPECT_TRUE(source.Remarks().empty()) << c.what << ": " << source.Remarks().front();
    EXPECT_TRUE(source.NotPages().empty()) << c.what;
    const std::optional<ComicInfoFile> file = source.ReadComicInfo();
    ASSERT_EQ(file.has_value(), c.bytes.has_value()) << c.what;
    if (!file) continue;
    EXPECT_EQ(file->error.value_or(""), c.error) << c.what;
    EXPECT_EQ(file->bytes, *c.bytes) << c.what;
    EXPECT_EQ(FeedAll(source).size(), 1u) << c.what;
  }
}

}  // namespace
