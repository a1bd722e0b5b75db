#include "source/comic_info_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "archive_test_support.h"

namespace {

// Every field the reader takes, with markup characters, Japanese and an
// accented name, as a tagger writes them (entities, a CDATA section, blanks
// around values, an element it does not know, the page list).
const std::string kFullComicInfo =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<ComicInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "  <Title>\xE9\x80\xB2\xE6\x92\x83 &amp; &lt;\"Co\"&gt;</Title>\n"
    "  <Series>  Tom &amp; Jerry </Series>\n"
    "  <Number>1.5</Number>\n"
    "  <Count>12</Count>\n"
    "  <Volume>3</Volume>\n"
    "  <Summary><![CDATA[Two <b>lines</b>\nand 'quotes']]></Summary>\n"
    "  <Notes>not read</Notes>\n"
    "  <Year>2021</Year><Month>2</Month><Day>28</Day>\n"
    "  <Writer>Ren\xC3\xA9 Goscinny, Ann</Writer>\n"
    "  <Penciller>Albert Uderzo</Penciller>\n"
    "  <Inker>I</Inker><Colorist>C</Colorist><Letterer>L</Letterer>\n"
    "  <CoverArtist>CA</CoverArtist><Editor>E</Editor><Publisher>P &amp; Sons</Publisher>\n"
    "  <Genre>Action, Comedy</Genre><Tags>cats</Tags><Web>https://example.org/?a=1&amp;b=2</Web>\n"
    "  <PageCount>99</PageCount>\n"
    "  <LanguageISO>ja</LanguageISO>\n"
    "  <Manga>yesandrighttoleft</Manga>\n"
    "  <AgeRating>Teen</AgeRating>\n"
    "  <Pages><Page Image=\"0\" Type=\"FrontCover\"/></Pages>\n"
    "</ComicInfo>\n";

TEST(ComicInfoReader, ReadsEveryFieldUnescapedAndTrimmed) {
  BookInfo info;
  info.title = "base name";
  ASSERT_EQ(ReadComicInfoXml(kFullComicInfo, info), std::nullopt);
  EXPECT_EQ(info.title, "\xE9\x80\xB2\xE6\x92\x83 & <\"Co\">");
  EXPECT_EQ(info.series, "Tom & Jerry");
  EXPECT_EQ(info.number, "1.5");
  EXPECT_EQ(info.count, 12);
  EXPECT_EQ(info.volume, 3);
  EXPECT_EQ(info.summary, "Two <b>lines</b>\nand 'quotes'");
  EXPECT_EQ(info.year, 2021);
  EXPECT_EQ(info.month, 2);
  EXPECT_EQ(info.day, 28);
  EXPECT_EQ(info.writer, "Ren\xC3\xA9 Goscinny, Ann");
  EXPECT_EQ(info.penciller, "Albert Uderzo");
  EXPECT_EQ(info.inker, "I");
  EXPECT_EQ(info.colorist, "C");
  EXPECT_EQ(info.letterer, "L");
  EXPECT_EQ(info.coverArtist, "CA");
  EXPECT_EQ(info.editor, "E");
  EXPECT_EQ(info.publisher, "P & Sons");
  EXPECT_EQ(info.genre, "Action, Comedy");
  EXPECT_EQ(info.tags, "cats");
  EXPECT_EQ(info.web, "https://example.org/?a=1&b=2");
  EXPECT_EQ(info.languageIso, "ja");
  EXPECT_EQ(info.manga, "YesAndRightToLeft");
  EXPECT_EQ(info.ageRating, "Teen");
}

// What a file states in a form we cannot use is not stated; what it does
// not state keeps the value the caller gave.
TEST(ComicInfoReader, LeavesUnusableAndMissingFieldsAsTheyWere) {
  struct Case {
    const char* body;
    int BookInfo::*field;
    int expected;
  };
  const Case cases[] = {
      {"<Month>13</Month>", &BookInfo::month, 7},     {"<Month>0</Month>", &BookInfo::month, 7},
      {"<Day>32</Day>", &BookInfo::day, 7},           {"<Year>-1</Year>", &BookInfo::year, 7},
      {"<Count>many</Count>", &BookInfo::count, 7},   {"<Count>3x</Count>", &BookInfo::count, 7},
      {"<Volume>-1</Volume>", &BookInfo::volume, 7},  {"<Volume>99999999999</Volume>", &BookInfo::volume, 7},
      {"<Volume> 4 </Volume>", &BookInfo::volume, 4}, {"<Title>T</Title>", &BookInfo::year, 7},
  };
  for (const Case& c : cases) {
    BookInfo info;
    info.*c.field = 7;
    info.title = "kept";
    ASSERT_EQ(ReadComicInfoXml(std::string("<ComicInfo>") + c.body + "</ComicInfo>", info), std::nullopt)
        << c.body;
    EXPECT_EQ(info.*c.field, c.expected) << c.body;
  }
  BookInfo info;
  info.title = "kept";
  ASSERT_EQ(ReadComicInfoXml("<ComicInfo><Title>  </Title><Manga>Maybe</Manga></ComicInfo>", info),
            std::nullopt);
  EXPECT_EQ(info.title, "kept") << "an empty title states nothing";
  EXPECT_EQ(info.manga, "") << "not one of the schema's values";
}

TEST(ComicInfoReader, ReadsTheEncodingTheFileDeclares) {
  const std::string latin1 =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><ComicInfo><Writer>Ren\xE9</Writer></ComicInfo>";
  std::string utf16 = "\xFF\xFE";  // little-endian, with its byte order mark
  for (const char c : std::string("<ComicInfo><Writer>Ren\xE9</Writer></ComicInfo>")) {
    utf16 += c;
    utf16 += '\0';
  }
  const std::string utf8Bom = "\xEF\xBB\xBF<ComicInfo><Writer>Ren\xC3\xA9</Writer></ComicInfo>";
  for (const std::string& xml : {latin1, utf16, utf8Bom}) {
    BookInfo info;
    ASSERT_EQ(ReadComicInfoXml(xml, info), std::nullopt);
    EXPECT_EQ(info.writer, "Ren\xC3\xA9");
  }
}

// A file that is not a ComicInfo says why, in the library's words, and
// changes nothing.
TEST(ComicInfoReader, RefusesWhatIsNotAComicInfoAndChangesNothing) {
  struct Case {
    const char* xml;
    const char* words;  // part of the reason
  };
  const Case cases[] = {
      {"<ComicInfo><Title>T</Series></ComicInfo>", "line 1: "},
      {"<ComicInfo><Title>T & J</Title></ComicInfo>", "line 1: "},
      {"", ""},
      {"not xml", ""},
      {"<ComicInfo><Title>T</Title>", ""},
      {"<ComicInfo/><ComicInfo/>", ""},
      {"<Book><Title>T</Title></Book>", "its root element is <Book>, not <ComicInfo>"},
  };
  for (const Case& c : cases) {
    BookInfo info;
    info.title = "kept";
    const std::optional<std::string> reason = ReadComicInfoXml(c.xml, info);
    ASSERT_TRUE(reason.has_value()) << c.xml;
    EXPECT_FALSE(reason->empty()) << c.xml;
    EXPECT_NE(reason->find(c.words), std::string::npos) << *reason;
    EXPECT_EQ(info.title, "kept") << c.xml;
  }
}

// No file, no network, no entity: neither a file's text nor a billion
// laughs can reach a field.
TEST(ComicInfoReader, FetchesAndExpandsNoEntity) {
  TempFolder temp;
  const std::string secret = temp / "secret.txt";
  WriteFile(secret, "SECRET");
  const std::string outside =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE ComicInfo [<!ENTITY file SYSTEM \"file://" + secret + "\">"
      "<!ENTITY net SYSTEM \"http://127.0.0.1:9/x\">]>\n"
      "<ComicInfo><Title>a&file;b</Title><Series>&net;</Series></ComicInfo>";
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE ComicInfo [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>\n<ComicInfo><Title>a&l9;b</Title></ComicInfo>";
  BookInfo info;
  ASSERT_EQ(ReadComicInfoXml(outside, info), std::nullopt);
  EXPECT_EQ(info.title, "ab") << "the file's text stays out";
  EXPECT_EQ(info.series, "");
  // The library refuses the amplification outright.
  EXPECT_TRUE(ReadComicInfoXml(laughs, info).has_value());
  EXPECT_EQ(info.title, "ab");
}

}  // namespace
