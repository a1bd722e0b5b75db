// A Kindle book read back by an independent KF8 reader: every page's image
// byte for byte, one spine item per page in order, each page its image's
// size, and the metadata the book info gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "disk/disk_tools.h"
#include "tests/book/azw3_reader.h"
#include "tests/book/book_test_support.h"

namespace {

namespace pt = boost::property_tree;

std::vector<std::string> Strings(const pt::ptree& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.second.get_value<std::string>());
  return out;
}

std::string SizeOf(const BookPage& page) {
  return std::to_string(page.width) + "x" + std::to_string(page.height);
}

TEST(Azw3Book, AnIndependentReaderGetsBackEveryPageAndTheMetadata) {
  struct Case {
    const char* name;
    bool rightToLeft;
    std::string writer;
    std::vector<std::string> authors;  // as the reader lists them
    std::string language;  // empty: not stated
    std::string publisher;
    std::string summary;
    int year, month, day;
    int pages;  // 0: ThreePages
    const char* language_read;
    const char* published;
  };
  const Case cases[] = {
      {"left to right, full metadata", false, "Ana \xC3\x81lvarez & Co, Bo Li",
       {"Ana \xC3\x81lvarez & Co", "Bo Li"}, "es", "Ed. <Norte>",
       "A \"summary\"", 2021, 3, 9, 0, "es", "2021-03-09"},
      {"right to left, nothing stated", true, "", {}, "", "", "", 0, 0, 0, 0, "en", ""},
      // Past 31 pages the embed numbers take two base-32 digits, and the
      // text spans several records.
      {"many pages", true, "\xE5\xB0\xBE\xE7\x94\xB0", {"\xE5\xB0\xBE\xE7\x94\xB0"}, "ja", "", "",
       1999, 12, 0, 40, "ja", "1999-12"},
  };
  TempFolder folder;
  std::set<std::string> asins;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BookPage> pages = ThreePages();
    if (c.pages > 0) {
      pages.clear();
      for (int i = 0; i < c.pages; ++i) pages.push_back(NoisePage(8 + i % 5, 12 + i % 3, 100 + i));
    }
    BookInfo info;
    info.title = "Tom & Jerry <Vol 1> \xE6\x97\xA5\xE6\x9C\xAC";
    info.rightToLeft = c.rightToLeft;
    info.writer = c.writer;
    info.languageIso = c.language;
    info.publisher = c.publisher;
    info.summary = c.summary;
    info.year = c.year;
    info.month = c.month;
    info.day = c.day;
    const std::string book = folder / (std::string(c.name) + ".azw3");
    const BookContent content = WriteBook(BookFormat::kAzw3, book, info, pages);
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(content[0].name, "");
    EXPECT_EQ(content[0].digest, DigestOf(FileBytes(book)));

    const pt::ptree read = ReadKf8(book);
    EXPECT_EQ(read.get<std::string>("title"), info.title);
    EXPECT_EQ(Strings(read.get_child("author")), c.authors);
    EXPECT_EQ(read.get<std::string>("language"), c.language_read);
    EXPECT_EQ(read.get<std::string>("publisher"), c.publisher);
    EXPECT_EQ(read.get<std::string>("description"), c.summary);
    EXPECT_EQ(read.get<std::string>("published"), c.published);
    EXPECT_EQ(read.get<std::string>("direction"), c.rightToLeft ? "rtl" : "ltr");
    EXPECT_EQ(read.get<std::string>("fixedLayout"), "true");
    int width = 0;
    int height = 0;
    for (const BookPage& page : pages) {
      width = std::max(width, page.width);
      height = std::max(height, page.height);
    }
    EXPECT_EQ(read.get<std::string>("originalResolution"),
              std::to_string(width) + "x" + std::to_string(height));
    EXPECT_EQ(read.get<std::string>("coverSha256"), DigestOf(pages[0].bytes).sha256);
    EXPECT_TRUE(asins.insert(read.get<std::string>("asin")).second) << "two books, one ASIN";

    const pt::ptree& spine = read.get_child("spine");
    ASSERT_EQ(spine.size(), pages.size());
    size_t i = 0;
    for (const auto& item : spine) {
      SCOPED_TRACE("page " + std::to_string(i));
      const pt::ptree& page = item.second;
      EXPECT_EQ(page.get<std::string>("id"), std::to_string(i));
      EXPECT_EQ(page.get<std::string>("mime"), "image/png");
      EXPECT_EQ(page.get<std::string>("type"), "image/png");
      EXPECT_EQ(page.get<size_t>("bytes"), pages[i].bytes.size());
      EXPECT_EQ(page.get<std::string>("sha256"), DigestOf(pages[i].bytes).sha256);
      EXPECT_EQ(page.get<std::string>("img"), SizeOf(pages[i]));
      EXPECT_EQ(page.get<std::string>("viewport"), SizeOf(pages[i]));
      EXPECT_TRUE(page.get<bool>("hasHead"));
      EXPECT_TRUE(page.get<bool>("body"));
      ++i;
    }
  }
}

// The bytes of a book, as the writer gave them when it held every page in
// memory until the end; a writer that keeps them elsewhere meanwhile must
// give the same file.
TEST(Azw3Book, WritesTheSameBytesAsEver) {
  TempFolder folder;
  std::vector<BookPage> pages;
  for (int i = 0; i < 40; ++i) pages.push_back(NoisePage(30 + i % 7, 40 + i % 5, 300 + i));
  BookInfo info;
  info.title = "Tom & Jerry <Vol 1> \xE6\x97\xA5\xE6\x9C\xAC";
  info.writer = "Ann, Bo";
  info.series = "Tom";
  info.number = "1.5";
  info.volume = 2;
  info.languageIso = "ja";
  info.rightToLeft = true;
  const BookContent content = WriteBook(BookFormat::kAzw3, folder / "book.azw3", info, pages);
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0].digest.size, 84356u);
  EXPECT_EQ(content[0].digest.sha256, "ab87859b12f3a30ec2d925dcc910d97e57b0dc4dbeddd63df46bc784350e67f3");
}

}  // namespace
