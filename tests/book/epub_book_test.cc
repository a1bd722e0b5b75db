#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <algorithm>
#include <cstdio>
#include <future>
#include <map>
#include <sstream>
#include <sys/wait.h>

#include "tests/book/book_test_support.h"
#include "tests/support/test_requirements.h"

namespace {

namespace pt = boost::property_tree;

pt::ptree ParseXml(const std::string& bytes) {
  pt::ptree xml;
  std::istringstream text(bytes);
  pt::read_xml(text, xml);
  return xml;
}

std::string Identifier(const std::string& book) {
  return ParseXml(Entry(ReadZip(book), "OEBPS/content.opf").bytes)
      .get<std::string>("package.metadata.dc:identifier");
}

TEST(EpubBook, IsAFixedLayoutBookOfTheGivenPages) {
  TempFolder folder;
  const std::vector<BookPage> pages = ThreePages();
  BookInfo info;
  info.title = kHostileTitle;
  info.rightToLeft = true;
  const std::string book = folder / "book.epub";
  WriteBook(BookFormat::kEpub, book, info, pages);

  // Readers sniff the type from the first local header: "mimetype", no extra
  // field, stored, so its text sits at a fixed offset.
  const std::string raw = FileBytes(book);
  ASSERT_GT(raw.size(), 58u);
  EXPECT_EQ(raw.substr(30, 28), "mimetypeapplication/epub+zip");

  const std::vector<ZipEntry> entries = ReadZip(book);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].name, "mimetype");
  EXPECT_EQ(entries[0].method, 0);
  EXPECT_EQ(entries[0].localExtra, 0u);
  EXPECT_EQ(entries[0].centralExtra, 0u);

  const pt::ptree opf = ParseXml(Entry(entries, "OEBPS/content.opf").bytes);
  const pt::ptree& package = opf.get_child("package");
  EXPECT_EQ(package.get<std::string>("metadata.dc:title"), kHostileTitleRead);
  std::map<std::string, std::string> properties;
  for (const auto& child : package.get_child("metadata")) {
    if (child.first == "meta") {
      const pt::ptree& a = child.second.get_child("<xmlattr>");
      properties[a.get("property", a.get("name", ""))] =
          a.get("content", child.second.get_value<std::string>());
    }
  }
  EXPECT_EQ(properties["rendition:layout"], "pre-paginated");
  EXPECT_EQ(properties["fixed-layout"], "true");
  EXPECT_EQ(properties["original-resolution"], "60x64");
  EXPECT_EQ(properties["primary-writing-mode"], "horizontal-rl");
  EXPECT_EQ(package.get<std::string>("spine.<xmlattr>.page-progression-direction"), "rtl");

  std::map<std::string, pt::ptree> manifest;
  for (const auto& item : package.get_child("manifest")) {
    manifest[item.second.get<std::string>("<xmlattr>.id")] = item.second.get_child("<xmlattr>");
  }
  std::vector<std::string> spine;
  for (const auto& itemref : package.get_child("spine")) {
    if (itemref.first == "itemref") spine.push_back(itemref.second.get<std::string>("<xmlattr>.idref"));
  }
  ASSERT_EQ(spine.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    // Follow the spine to the page document, and the page document to its image.
    const std::string document = "OEBPS/" + manifest.at(spine[i]).get<std::string>("href");
    const pt::ptree xhtml = ParseXml(Entry(entries, document).bytes);
    std::string viewport;
    for (const auto& child : xhtml.get_child("html.head")) {
      if (child.first == "meta" && child.second.get("<xmlattr>.name", "") == "viewport") {
        viewport = child.second.get<std::string>("<xmlattr>.content");
      }
    }
    EXPECT_EQ(viewport, "width=" + std::to_string(pages[i].width) +
                            ", height=" + std::to_string(pages[i].height));
    // Sized as the page, so a reader that ignores fixed layout keeps its shape.
    EXPECT_EQ(xhtml.get<int>("html.body.img.<xmlattr>.width"), pages[i].width);
    EXPECT_EQ(xhtml.get<int>("html.body.img.<xmlattr>.height"), pages[i].height);
    const std::string src = xhtml.get<std::string>("html.body.img.<xmlattr>.src");
    ASSERT_EQ(src.rfind("../", 0), 0u);
    const ZipEntry& image = Entry(entries, "OEBPS/" + src.substr(3));
    EXPECT_EQ(image.method, 0) << "pages are stored";
    EXPECT_TRUE(image.bytes == pages[i].bytes);
    bool isCover = false;
    for (const auto& item : manifest) {
      if ("OEBPS/" + item.second.get<std::string>("href") == image.name) {
        isCover = item.second.get("properties", "") == "cover-image";
      }
    }
    EXPECT_EQ(isCover, i == 0);
  }
}

// The image fits the screen with its aspect kept: bounded by the width and
// the height, never stretched to both.
TEST(EpubBook, StyleFitsThePageWithoutStretchingIt) {
  TempFolder folder;
  const std::string book = folder / "book.epub";
  WriteBook(BookFormat::kEpub, book, BookInfo(), ThreePages());
  std::string css = Entry(ReadZip(book), "OEBPS/page.css").bytes;
  css.erase(std::remove(css.begin(), css.end(), ' '), css.end());
  const size_t rule = css.find("img{");
  ASSERT_NE(rule, std::string::npos) << css;
  const std::string img = css.substr(rule, css.find('}', rule) - rule);
  for (const char* wanted : {"width:auto", "height:auto", "max-width:100%", "max-height:100vh"}) {
    EXPECT_NE(img.find(wanted), std::string::npos) << wanted << " in " << img;
  }
  EXPECT_EQ(css.find("height:100%"), std::string::npos) << css;
}

// A source's ComicInfo: markup characters, Japanese, accents, a person in
// two roles, two writers in one field.
BookInfo MetadataInfo() {
  BookInfo info;
  info.title = "\xE9\x80\xB2\xE6\x92\x83 & <\"Co\">";
  info.series = "Tom & Jerry's";
  info.number = "1.5";
  info.volume = 3;
  info.summary = "Two <b>lines</b> & 'quotes'";
  info.writer = "Ren\xC3\xA9 Goscinny, Ann";
  info.penciller = "Ann";
  info.coverArtist = "Albert Uderzo";
  info.publisher = "P & Sons";
  info.year = 2021;
  info.month = 2;
  info.day = 30;  // no such day: the date says the month
  info.languageIso = "ja";
  info.genre = "Action, Comedy";
  info.rightToLeft = true;
  return info;
}

TEST(EpubBook, CarriesTheSourcesMetadata) {
  TempFolder folder;
  const std::string book = folder / "book.epub";
  const BookInfo info = MetadataInfo();
  WriteBook(BookFormat::kEpub, book, info, ThreePages());
  const std::vector<ZipEntry> entries = ReadZip(book);
  const pt::ptree opf = ParseXml(Entry(entries, "OEBPS/content.opf").bytes);
  const pt::ptree& package = opf.get_child("package");
  const pt::ptree& metadata = package.get_child("metadata");
  EXPECT_EQ(package.get<std::string>("<xmlattr>.xml:lang"), "ja");
  EXPECT_EQ(metadata.get<std::string>("dc:language"), "ja");
  EXPECT_EQ(metadata.get<std::string>("dc:title"), info.title);
  EXPECT_EQ(metadata.get<std::string>("dc:publisher"), info.publisher);
  EXPECT_EQ(metadata.get<std::string>("dc:description"), info.summary);
  EXPECT_EQ(metadata.get<std::string>("dc:date"), "2021-02");

  std::vector<std::string> creators;
  std::vector<std::string> subjects;
  std::map<std::string, std::vector<std::string>> refined;  // "#id property" -> values
  std::map<std::string, std::string> named;
  std::string collection;
  for (const auto& child : metadata) {
    if (child.first == "dc:creator") {
      creators.push_back(child.second.get<std::string>("<xmlattr>.id") + "=" + child.second.data());
    }
    if (child.first == "dc:subject") subjects.push_back(child.second.data());
    if (child.first != "meta") continue;
    const pt::ptree& a = child.second.get_child("<xmlattr>");
    if (a.count("refines")) {
      refined[a.get<std::string>("refines") + " " + a.get<std::string>("property")].push_back(child.second.data());
    } else if (a.count("name")) {
      named[a.get<std::string>("name")] = a.get<std::string>("content");
    } else if (a.get("property", "") == "belongs-to-collection") {
      collection = a.get<std::string>("id") + "=" + child.second.data();
    }
  }
  EXPECT_EQ(creators, (std::vector<std::string>{"creator-1=Ren\xC3\xA9 Goscinny", "creator-2=Ann",
                                                 "creator-3=Albert Uderzo"}));
  EXPECT_EQ(refined["#creator-1 role"], std::vector<std::string>{"aut"});
  EXPECT_EQ(refined["#creator-2 role"], (std::vector<std::string>{"aut", "art"}));
  EXPECT_EQ(refined["#creator-3 role"], std::vector<std::string>{"cov"});
  EXPECT_EQ(subjects, (std::vector<std::string>{"Action", "Comedy"}));
  EXPECT_EQ(collection, "series=" + info.series);
  EXPECT_EQ(refined["#series collection-type"], std::vector<std::string>{"series"});
  EXPECT_EQ(refined["#series group-position"], std::vector<std::string>{"1.5"});
  EXPECT_EQ(named["calibre:series"], info.series);
  EXPECT_EQ(named["calibre:series_index"], "1.5");

  const pt::ptree nav = ParseXml(Entry(entries, "OEBPS/nav.xhtml").bytes);
  EXPECT_EQ(nav.get<std::string>("html.<xmlattr>.xml:lang"), "ja");
  for (const char* page : {"OEBPS/pages/000000.xhtml", "OEBPS/pages/000002.xhtml"}) {
    const pt::ptree document = ParseXml(Entry(entries, page).bytes);
    EXPECT_EQ(document.get<std::string>("html.<xmlattr>.xml:lang"), "ja") << page;
    EXPECT_EQ(document.get<std::string>("html.<xmlattr>.lang"), "ja") << page;
  }
}

TEST(EpubBook, StatesEnglishWhenTheSourceGivesNoUsableLanguage) {
  for (const char* stated : {"", "Japanese!", "x", "en-"}) {
    TempFolder folder;
    BookInfo info;
    info.languageIso = stated;
    WriteBook(BookFormat::kEpub, folder / "book.epub", info, ThreePages());
    const std::vector<ZipEntry> entries = ReadZip(folder / "book.epub");
    EXPECT_EQ(ParseXml(Entry(entries, "OEBPS/content.opf").bytes)
                  .get<std::string>("package.metadata.dc:language"),
              "en")
        << stated;
    EXPECT_EQ(ParseXml(Entry(entries, "OEBPS/pages/000001.xhtml").bytes)
                  .get<std::string>("html.<xmlattr>.xml:lang"),
              "en")
        << stated;
  }
}

TEST(EpubBook, IdentifierFollowsTitleAndPageContent) {
  TempFolder folder;
  BookInfo info;
  info.title = "Volume";
  WriteBook(BookFormat::kEpub, folder / "a.epub", info, ThreePages(1));
  WriteBook(BookFormat::kEpub, folder / "b.epub", info, ThreePages(7));  // same sizes, other pixels
  info.title = "Volume 2";
  WriteBook(BookFormat::kEpub, folder / "c.epub", info, ThreePages(7));
  const std::string a = Identifier(folder / "a.epub");
  const std::string b = Identifier(folder / "b.epub");
  const std::string c = Identifier(folder / "c.epub");
  EXPECT_EQ(a.rfind("urn:uuid:", 0), 0u) << a;
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
}

struct EpubcheckResult {
  int exitCode = -1;
  std::string output;
};

// Debian installs epubcheck as an executable jar, which runs by itself only
// where binfmt_misc knows jars; java -jar runs it everywhere. A short run
// needs no optimising compiler: the quick one alone halves its CPU time.
EpubcheckResult RunEpubcheck(const std::string& book) {
  const std::string command =
      "e=$(readlink -f \"$(command -v epubcheck)\"); "
      "case \"$e\" in *.jar) exec java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar \"$e\" \"$0\" ;; *) exec \"$e\" \"$0\" ;; esac";
  EpubcheckResult result;
  FILE* pipe = ::popen(("sh -c '" + command + "' '" + book + "' 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// epubcheck starts a JVM, many seconds each: one test checks both
// directions and the source's metadata, the two runs side by side.
TEST(EpubBook, PassesEpubcheckInBothDirections) {
  if (!test_support::RequireTool("epubcheck")) return;
  TempFolder folder;
  const std::vector<BookPage> pages = ThreePages();
  std::vector<std::future<EpubcheckResult>> checks;
  for (bool rightToLeft : {false, true}) {
    // The right-to-left book also carries everything a source's ComicInfo gives.
    BookInfo info = rightToLeft ? MetadataInfo() : BookInfo();
    info.title = kHostileTitle;
    info.rightToLeft = rightToLeft;
    const std::string book = folder / (rightToLeft ? "rtl.epub" : "ltr.epub");
    WriteBook(BookFormat::kEpub, book, info, pages);
    checks.push_back(std::async(std::launch::async, RunEpubcheck, book));
  }
  for (std::future<EpubcheckResult>& check : checks) {
    const EpubcheckResult result = check.get();
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("ERROR"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("FATAL"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("WARNING"), std::string::npos) << result.output;
  }
}

}  // namespace
