#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <sstream>

#include "tests/book/book_test_support.h"

namespace {

namespace pt = boost::property_tree;

struct ComicInfoCase {
  bool rightToLeft;
  bool blackAndWhite;
  const char* manga;
  const char* blackAndWhiteText;
};

void PrintTo(const ComicInfoCase& c, std::ostream* out) { *out << c.manga; }

class CbzBookTest : public ::testing::TestWithParam<ComicInfoCase> {};

TEST_P(CbzBookTest, HoldsEveryPageStoredInReadingOrderThenComicInfo) {
  const ComicInfoCase& c = GetParam();
  TempFolder folder;
  const std::vector<BookPage> pages = ThreePages();
  BookInfo info;
  info.title = kHostileTitle;
  info.rightToLeft = c.rightToLeft;
  info.blackAndWhite = c.blackAndWhite;
  const std::string book = folder / "book.cbz";
  WriteBook(BookFormat::kCbz, book, info, pages);

  const std::vector<ZipEntry> entries = ReadZip(book);
  ASSERT_EQ(EntryNames(entries),
            (std::vector<std::string>{"000000.png", "000001.png", "000002.png", "ComicInfo.xml"}));
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(entries[i].method, 0) << "page " << i << " must be stored";
    EXPECT_TRUE(entries[i].bytes == pages[i].bytes) << "page " << i;
  }

  pt::ptree xml;
  std::istringstream text(entries.back().bytes);
  ASSERT_NO_THROW(pt::read_xml(text, xml));
  const pt::ptree& comic = xml.get_child("ComicInfo");
  // The schema is an xs:sequence: order matters to validating readers.
  std::vector<std::string> elements;
  for (const auto& child : comic) {
    if (child.first != "<xmlattr>") elements.push_back(child.first);
  }
  EXPECT_EQ(elements, (std::vector<std::string>{"Title", "PageCount", "BlackAndWhite", "Manga", "Pages"}));
  EXPECT_EQ(comic.get<std::string>("Title"), kHostileTitleRead);
  EXPECT_EQ(comic.get<int>("PageCount"), 3);
  EXPECT_EQ(comic.get<std::string>("BlackAndWhite"), c.blackAndWhiteText);
  EXPECT_EQ(comic.get<std::string>("Manga"), c.manga);

  size_t index = 0;
  for (const auto& child : comic.get_child("Pages")) {
    ASSERT_EQ(child.first, "Page");
    ASSERT_LT(index, pages.size());
    const pt::ptree& a = child.second.get_child("<xmlattr>");
    EXPECT_EQ(a.get<size_t>("Image"), index);
    EXPECT_EQ(a.get<int>("ImageWidth"), pages[index].width);
    EXPECT_EQ(a.get<int>("ImageHeight"), pages[index].height);
    EXPECT_EQ(a.get<size_t>("ImageSize"), pages[index].bytes.size());
    EXPECT_EQ(a.get<std::string>("Type", "Story"), index == 0 ? "FrontCover" : "Story");
    ++index;
  }
  EXPECT_EQ(index, pages.size());
}

INSTANTIATE_TEST_SUITE_P(Directions, CbzBookTest,
                         ::testing::Values(ComicInfoCase{true, true, "YesAndRightToLeft", "Yes"},
                                           ComicInfoCase{false, false, "No", "No"}));

}  // namespace
