#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/book/book_test_support.h"
#include "tests/support/test_requirements.h"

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

// A source's ComicInfo as the run reads it: markup characters, Japanese,
// accents, every field.
BookInfo FullInfo() {
  BookInfo info;
  info.title = "\xE9\x80\xB2\xE6\x92\x83 & <\"Co\">";
  info.series = "Tom & Jerry's";
  info.number = "1.5";
  info.volume = 3;
  info.count = 12;
  info.summary = "Two <b>lines</b>\nand 'quotes'";
  info.writer = "Ren\xC3\xA9 Goscinny, Ann";
  info.penciller = "Albert Uderzo";
  info.inker = "I";
  info.colorist = "C";
  info.letterer = "L";
  info.coverArtist = "CA";
  info.editor = "E";
  info.publisher = "P & Sons";
  info.year = 2021;
  info.month = 2;
  info.day = 28;
  info.languageIso = "ja";
  info.manga = "YesAndRightToLeft";
  info.rightToLeft = true;
  info.genre = "Action";
  info.tags = "cats";
  info.web = "https://example.org/?a=1&b=2";
  info.ageRating = "Teen";
  return info;
}

std::string SchemaPath() { return std::string(VELLORA_SOURCE_DIR) + "/tests/book/data/ComicInfo.xsd"; }

// The schema's own xs:sequence, in order.
std::vector<std::string> SchemaSequence() {
  pt::ptree xsd;
  pt::read_xml(SchemaPath(), xsd);
  std::vector<std::string> names;
  for (const auto& type : xsd.get_child("xs:schema")) {
    if (type.first != "xs:complexType" || type.second.get("<xmlattr>.name", "") != "ComicInfo") continue;
    for (const auto& element : type.second.get_child("xs:sequence")) {
      if (element.first == "xs:element") names.push_back(element.second.get<std::string>("<xmlattr>.name"));
    }
  }
  return names;
}

TEST(CbzBook, CarriesTheSourcesComicInfoValidAgainstTheSchema) {
  TempFolder folder;
  const std::string book = folder / "book.cbz";
  const BookInfo info = FullInfo();
  WriteBook(BookFormat::kCbz, book, info, ThreePages());
  const std::string xml = Entry(ReadZip(book), "ComicInfo.xml").bytes;

  pt::ptree tree;
  std::istringstream text(xml);
  ASSERT_NO_THROW(pt::read_xml(text, tree));
  std::map<std::string, std::string> values;
  std::vector<std::string> order;
  for (const auto& child : tree.get_child("ComicInfo")) {
    if (child.first == "<xmlattr>") continue;
    order.push_back(child.first);
    values[child.first] = child.second.get_value<std::string>();
  }
  const std::map<std::string, std::string> expected = {
      {"Title", info.title}, {"Series", info.series}, {"Number", info.number},
      {"Count", std::to_string(info.count)}, {"Volume", std::to_string(info.volume)},
      {"Summary", info.summary}, {"Year", std::to_string(info.year)},
      {"Month", std::to_string(info.month)}, {"Day", std::to_string(info.day)},
      {"Writer", info.writer}, {"Penciller", info.penciller}, {"Inker", info.inker},
      {"Colorist", info.colorist}, {"Letterer", info.letterer}, {"CoverArtist", info.coverArtist},
      {"Editor", info.editor}, {"Publisher", info.publisher}, {"Genre", info.genre},
      {"Web", info.web}, {"PageCount", "3"}, {"LanguageISO", info.languageIso},
      {"BlackAndWhite", "Yes"}, {"Manga", "YesAndRightToLeft"}, {"AgeRating", info.ageRating},
      {"Pages", ""}};
  values["Pages"] = "";
  EXPECT_EQ(values, expected);

  // In the schema's order: each element after the one before it.
  const std::vector<std::string> sequence = SchemaSequence();
  ASSERT_FALSE(sequence.empty());
  size_t at = 0;
  for (const std::string& name : order) {
    const auto found = std::find(sequence.begin() + static_cast<std::ptrdiff_t>(at), sequence.end(), name);
    ASSERT_NE(found, sequence.end()) << name << " out of the schema's order";
    at = static_cast<size_t>(found - sequence.begin()) + 1;
  }

  if (!test_support::RequireTool("xmllint", "libxml2-utils")) return;
  const std::string written = folder / "ComicInfo.xml";
  std::ofstream(written, std::ios::binary) << xml;
  EXPECT_EQ(std::system(("xmllint --noout --nonet --schema '" + SchemaPath() + "' '" + written +
                         "' 2>" + (folder / "xmllint.txt")).c_str()),
            0)
      << FileBytes(folder / "xmllint.txt");
}

// Values outside the schema's lists are left out, never written invalid.
TEST(CbzBook, LeavesOutAgeRatingsTheSchemaDoesNotList) {
  TempFolder folder;
  const std::string book = folder / "book.cbz";
  BookInfo info;
  info.title = "T";
  info.ageRating = "PG-13";
  info.manga = "Yes";
  WriteBook(BookFormat::kCbz, book, info, ThreePages());
  pt::ptree tree;
  std::istringstream text(Entry(ReadZip(book), "ComicInfo.xml").bytes);
  pt::read_xml(text, tree);
  EXPECT_EQ(tree.get_optional<std::string>("ComicInfo.AgeRating"), boost::none);
  EXPECT_EQ(tree.get<std::string>("ComicInfo.Manga"), "Yes") << "manga read left to right";
}

}  // namespace
