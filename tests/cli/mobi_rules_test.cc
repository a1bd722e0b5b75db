// The dual KF7+KF8 Kindle book (--format mobi) held to what a Kindle
// enforces, read by the tests' own walker (tests/support/pdb_walker.h) and
// opened by mobitool: a book of three pages, one of them a spread that is
// split, at a small, a Paperwhite and a Scribe screen, read either way.
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"
#include "../support/pdb_walker.h"
#include "../support/test_requirements.h"
#include "settings/device_profiles.h"

namespace {

namespace fs = boost::filesystem;
using test_support::BigEndian;
using test_support::ReadBytes;
using test_support::TempFolder;

constexpr std::size_t kMostImageBytes = 127 * 1024;
constexpr std::size_t kTextRecordBytes = 4096;
constexpr const char* kTitle = "Three Pages";

struct Screen {
  const char* device;
  int width;
  int height;
};

struct BookCase {
  Screen screen;
  bool rightToLeft;
};

void PrintTo(const BookCase& c, std::ostream* out) {
  *out << c.screen.device << (c.rightToLeft ? " right to left" : " left to right");
}

std::string CaseName(const testing::TestParamInfo<BookCase>& info) {
  std::string name = info.param.screen.device;
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name + (info.param.rightToLeft ? "RightToLeft" : "LeftToRight");
}

// Pages with fine detail, each its own, so that no page compresses to a
// few bytes and no two pages are alike; the middle one a double-page
// spread that --spreads split cuts in two.
void WriteSourcePages(const std::string& folder) {
  const int sizes[3][2] = {{900, 1300}, {1800, 1300}, {900, 1300}};
  for (int page = 0; page < 3; ++page) {
    const int width = sizes[page][0];
    const int height = sizes[page][1];
    VImage image(width, height, 1, 1, 0);
    std::uint32_t state = 2463534242u + 977u * static_cast<std::uint32_t>(page);
    cimg_forXY(image, x, y) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int tone = ((x / (8 + 4 * page)) + (y / 12)) % 2 ? 200 : 60;
      image(x, y) = static_cast<unsigned char>((tone + static_cast<int>(state % 56)) & 0xFF);
    }
    fs::create_directories(folder);
    const std::string path = folder + "/00" + std::to_string(page + 1) + ".png";
    image.save_png(path.c_str());
  }
  test_support::WriteText(folder + "/ComicInfo.xml",
                          "<?xml version=\"1.0\"?>\n<ComicInfo><Title>" + std::string(kTitle) +
                              "</Title><Writer>Ann Author, Bo Writer</Writer><LanguageISO>ja</LanguageISO>"
                              "</ComicInfo>\n");
}

// vellora-cli with `arguments`; its status, what it said in `log`.
int RunCli(const std::string& arguments, const std::string& log) {
  const std::string command = "'" VELLORA_CLI_PATH "' " + arguments + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FolderPages(const std::string& folder) {
  std::vector<std::string> paths;
  if (!fs::is_directory(folder)) return paths;
  for (fs::directory_iterator it(folder), end; it != end; ++it) {
    if (it->path().extension() == ".png") paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> pages;
  for (const std::string& path : paths) pages.push_back(ReadBytes(path));
  return pages;
}

// One book made for a case: the .mobi's bytes (twice, from two runs) and
// the folder output's pages of the same source and settings.
struct Made {
  std::string failure;  // "" when every run made its output
  std::string mobi;
  std::string secondMobi;
  std::vector<std::string> folderPages;
  std::string mobiPath;
};

// Each case's book is made once per test program run, into a folder that
// lasts as long as the program.
const Made& MakeBook(const BookCase& c) {
  static TempFolder keep;
  static std::map<std::pair<std::string, bool>, Made> made;
  const auto key = std::make_pair(std::string(c.screen.device), c.rightToLeft);
  const auto found = made.find(key);
  if (found != made.end()) return found->second;
  Made book;
  const std::string root = keep / (key.first + (c.rightToLeft ? "-rtl" : "-ltr"));
  WriteSourcePages(root + "/Book");
  const std::string common = "--device " + key.first + " --spreads split -j 2 " +
                             (c.rightToLeft ? "--right-to-left " : "");
  const std::string runs[3] = {"Folder", "Mobi", "MobiAgain"};
  for (const std::string& run : runs) {
    const std::string format = run == "Folder" ? "folder" : "mobi";
    const std::string log = root + "/" + run + ".log";
    const int status = RunCli(common + "--format " + format + " -o '" + root + "/" + run + "' '" + root + "/Book'",
                              log);
    if (status != 0 && book.failure.empty()) {
      book.failure = "--format " + format + " ended with status " + std::to_string(status) + ": " + ReadBytes(log);
    }
  }
  book.folderPages = FolderPages(root + "/Folder/Book");
  book.mobiPath = root + "/Mobi/Book.mobi";
  book.mobi = ReadBytes(book.mobiPath);
  book.secondMobi = ReadBytes(root + "/MobiAgain/Book.mobi");
  if (book.failure.empty() && book.mobi.empty()) book.failure = "no " + book.mobiPath;
  return made.emplace(key, std::move(book)).first->second;
}

// The records the KF7 header counts as images and resources: from its
// first image up to the boundary.
std::vector<std::size_t> SharedImageRecords(const test_support::DualBook& book) {
  std::vector<std::size_t> images;
  for (std::size_t i = book.kf7.firstImage; i + 1 < book.kf8->recordIndex; ++i) {
    if (test_support::IsImageRecord(book.pdb.records[i])) images.push_back(i);
  }
  return images;
}

// Every picture a Kindle decodes from a record stays within 127 KiB, a
// JPEG among them baseline and gray on a black-and-white screen; KF7 sees
// at least one per page.
void ExpectImageRecordsFit(const test_support::DualBook& book, std::size_t pages) {
  std::size_t images = 0;
  for (std::size_t i = 0; i < book.pdb.records.size(); ++i) {
    const std::string& record = book.pdb.records[i];
    if (!test_support::IsImageRecord(record)) continue;
    ++images;
    EXPECT_LE(record.size(), kMostImageBytes) << "record " << i;
    if (!test_support::IsJpeg(record)) continue;
    const std::optional<test_support::JpegFrame> frame = test_support::ReadJpegFrame(record);
    ASSERT_TRUE(frame.has_value()) << "record " << i << " is a JPEG without a frame header";
    EXPECT_EQ(frame->marker, 0xC0u) << "record " << i << " is no baseline JPEG";
    EXPECT_EQ(frame->components, 1u) << "record " << i << " is no gray JPEG";
  }
  EXPECT_GE(SharedImageRecords(book).size(), pages);
  EXPECT_GE(images, pages);
}

// The HD container: CONT, one CRES record or placeholder per image, its
// boundary, EXTH 536 in the KF8 header; the pictures are the folder
// output's pages byte for byte, in order, as 8-bit PNGs.
void ExpectHdContainerHolds(const test_support::DualBook& book, const std::vector<std::string>& folderPages) {
  const test_support::HdContainer hd = test_support::ReadHdContainer(book.pdb);
  ASSERT_TRUE(hd.header.has_value()) << "no CONT record";
  ASSERT_TRUE(hd.boundary.has_value()) << "no CONTBOUNDARY record after the CONT record";
  EXPECT_GT(*hd.header, book.kf8->recordIndex);
  EXPECT_TRUE(book.kf8->ExthText(536).has_value()) << "no EXTH 536 in the KF8 header";
  EXPECT_EQ(hd.images.size() + hd.placeholders, SharedImageRecords(book).size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < hd.images.size(); ++i) {
    EXPECT_TRUE(std::find(folderPages.begin(), folderPages.end(), hd.images[i]) != folderPages.end())
        << "CRES " << i << " is none of the folder output's pages";
    if (next < folderPages.size() && hd.images[i] == folderPages[next]) ++next;
  }
  EXPECT_EQ(next, folderPages.size()) << "the folder output's pages, in order, in the HD container";
  for (const std::string& image : hd.images) {
    EXPECT_TRUE(test_support::IsPng(image));
    EXPECT_EQ(image.size() > 24 ? static_cast<unsigned char>(image[24]) : 0, 8) << "bit depth";
  }
}

class MobiRules : public testing::TestWithParam<BookCase> {
 protected:
  void SetUp() override {
    book_ = &MakeBook(GetParam());
    ASSERT_EQ(book_->failure, "");
    ASSERT_EQ(book_->folderPages.size(), 4u) << "three pages, the spread split in two";
    dual_ = test_support::ReadDualBook(book_->mobi);
    ASSERT_TRUE(dual_.problems.empty()) << dual_.problems.front();
    ASSERT_TRUE(dual_.kf8.has_value()) << "record 0 names no KF8 part (EXTH 121)";
  }

  const test_support::PdbFile& Pdb() const { return dual_.pdb; }
  const test_support::MobiHeader& Kf7() const { return dual_.kf7; }
  const test_support::MobiHeader& Kf8() const { return *dual_.kf8; }
  std::size_t Pages() const { return book_->folderPages.size(); }
  std::string Screen() const {
    return std::to_string(GetParam().screen.width) + "x" + std::to_string(GetParam().screen.height);
  }

  std::vector<std::size_t> ImageRecords() const { return SharedImageRecords(dual_); }

  const Made* book_ = nullptr;
  test_support::DualBook dual_;
};

// A KF7 (MOBI 6) record 0 whose EXTH 121 names the record after a
// "BOUNDARY" record, a KF8 record 0 there; a BOOKMOBI database.
TEST_P(MobiRules, IsADualKf7AndKf8Book) {
  EXPECT_EQ(Pdb().type + Pdb().creator, "BOOKMOBI");
  EXPECT_EQ(Kf7().fileVersion, 6u);
  EXPECT_EQ(Kf8().fileVersion, 8u);
  EXPECT_EQ(Pdb().records[Kf8().recordIndex - 1], "BOUNDARY");
  EXPECT_EQ(Kf7().encryption, 0u);
  EXPECT_EQ(Kf8().encryption, 0u);
  EXPECT_EQ(Kf7().fullName, kTitle);
  EXPECT_EQ(Kf8().fullName, kTitle);
  EXPECT_EQ(Pdb().records.back(), std::string("\xE9\x8E\r\n", 4)) << "the end-of-file record";
}

TEST_P(MobiRules, EveryImageRecordIsAtMost127KiB) { ExpectImageRecordsFit(dual_, Pages()); }

// A part's text: 4096 bytes in every record but the last, trailing
// entries in every one as the header's flags say (the multibyte flag and
// TBS among them), the lengths adding up to the header's.
void ExpectFullTextRecords(const test_support::PdbFile& pdb, const test_support::MobiHeader& header) {
  SCOPED_TRACE("the part at record " + std::to_string(header.recordIndex));
  EXPECT_EQ(header.textRecordSize, kTextRecordBytes);
  EXPECT_EQ(header.extraDataFlags & 3u, 3u) << "multibyte and TBS trailing entries";
  ASSERT_GE(header.textRecordCount, 1u);
  std::size_t total = 0;
  for (std::size_t i = 1; i <= header.textRecordCount; ++i) {
    const std::size_t index = header.recordIndex + i;
    ASSERT_LT(index, pdb.records.size());
    const std::string& record = pdb.records[index];
    const test_support::TrailingEntries trailing = test_support::ReadTrailingEntries(record, header.extraDataFlags);
    ASSERT_EQ(trailing.problem, "") << "text record " << i;
    // The TBS entry opens with its type, a forward number, before its size.
    if (header.extraDataFlags & 2u) {
      const std::string tbs = trailing.entries.front();
      std::size_t at = 0;
      EXPECT_TRUE(test_support::ReadForwardNumber(tbs, at).has_value() && at < tbs.size())
          << "text record " << i << ": the TBS entry holds no type";
    }
    const std::size_t text = test_support::RecordText(header, record).size();
    total += text;
    if (i < header.textRecordCount) {
      EXPECT_EQ(text, kTextRecordBytes) << "text record " << i << " of " << header.textRecordCount;
    } else {
      EXPECT_GE(text, 1u);
      EXPECT_LE(text, kTextRecordBytes);
    }
  }
  EXPECT_EQ(total, header.textLength);
}

// A part's NCX index: an entry per page.
void ExpectIndexEntryPerPage(const test_support::PdbFile& pdb, const test_support::MobiHeader& header,
                             std::size_t pages) {
  SCOPED_TRACE("the header in record " + std::to_string(header.recordIndex));
  ASSERT_NE(header.ncxIndex, 0xFFFFFFFFu) << "no NCX index";
  const test_support::IndexRecords index = test_support::ReadIndex(pdb, header.recordIndex + header.ncxIndex);
  EXPECT_TRUE(index.problems.empty()) << index.problems.front();
  EXPECT_EQ(index.totalEntries, pages);
  EXPECT_EQ(index.entriesInRecords, pages);
}

// libmobi's text of a part (mobitool -d; -7 for KF7), trailing entries
// taken off as its flags say, is the walker's.
void ExpectMobitoolText(const std::string& file, const test_support::PdbFile& pdb,
                        const test_support::MobiHeader& header, bool kf7) {
  TempFolder raw;
  const std::string command = std::string("mobitool ") + (kf7 ? "-7 " : "") + "-d -o '" + raw.Path() + "' '" +
                              file + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string stem = fs::path(file).stem().string();
  EXPECT_TRUE(ReadBytes(raw / (stem + ".rawml")) == test_support::BookText(pdb, header))
      << (kf7 ? "KF7" : "KF8") << " text differs from libmobi's";
}

TEST_P(MobiRules, TextRecordsHold4096BytesAndTheirTrailingEntries) {
  ExpectFullTextRecords(Pdb(), Kf7());
  ExpectFullTextRecords(Pdb(), Kf8());
}

// A book long enough for several text records in each part: the same
// rules where they bite, and an index entry for each of its pages.
TEST(MobiText, ALongBookFillsEveryTextRecordButTheLast) {
  TempFolder temp;
  constexpr int kPages = 80;
  for (int page = 1; page <= kPages; ++page) {
    const std::string number = std::to_string(page);
    test_support::WritePage(temp / ("Long/" + std::string(3 - number.size(), '0') + number + ".png"), 30 + page, 60);
  }
  ASSERT_EQ(RunCli("--device kindle-5 --format mobi -o '" + temp / "Out" + "' '" + temp / "Long" + "'",
                   temp / "log.txt"),
            0)
      << ReadBytes(temp / "log.txt");
  const std::string file = temp / "Out/Long.mobi";
  const test_support::DualBook book = test_support::ReadDualBook(ReadBytes(file));
  ASSERT_TRUE(book.problems.empty()) << book.problems.front();
  ASSERT_TRUE(book.kf8.has_value());
  EXPECT_GE(book.kf8->textRecordCount, 2u) << "too short a text to show the rule";
  for (const test_support::MobiHeader* header : {&book.kf7, &*book.kf8}) {
    ExpectFullTextRecords(book.pdb, *header);
    ExpectIndexEntryPerPage(book.pdb, *header, kPages);
  }
  if (!test_support::RequireTool("mobitool", "libmobi-tools")) return;
  ExpectMobitoolText(file, book.pdb, book.kf7, true);
  ExpectMobitoolText(file, book.pdb, *book.kf8, false);
}

TEST_P(MobiRules, TheHdContainerHoldsTheFolderPagesByteForByte) {
  ExpectHdContainerHolds(dual_, book_->folderPages);
}

// A RESC record whose spine gives every page a page-spread property,
// alternating, the spread's halves facing each other in the reading
// direction (left then right for left to right, right then left for
// right to left), and the direction itself.
TEST_P(MobiRules, TheRescRecordGivesEveryPageItsSide) {
  const std::optional<std::size_t> resc = test_support::FindRecord(Pdb(), "RESC");
  ASSERT_TRUE(resc.has_value()) << "no RESC record";
  const std::string text = test_support::RescText(Pdb().records[*resc]);
  const std::vector<std::string> spines = test_support::Tags(text, "spine");
  ASSERT_EQ(spines.size(), 1u) << text;
  const bool rtl = GetParam().rightToLeft;
  EXPECT_EQ(test_support::TagAttribute(spines[0], "page-progression-direction").value_or("ltr"),
            rtl ? "rtl" : "ltr");
  std::vector<std::string> sides;
  for (const std::string& itemref : test_support::Tags(text, "itemref")) {
    if (test_support::TagAttribute(itemref, "linear") == std::optional<std::string>("no")) continue;
    const std::string properties = test_support::TagAttribute(itemref, "properties").value_or("");
    const bool left = properties.find("page-spread-left") != std::string::npos;
    const bool right = properties.find("page-spread-right") != std::string::npos;
    EXPECT_NE(left, right) << itemref;
    sides.push_back(left ? "left" : right ? "right" : "none");
  }
  ASSERT_EQ(sides.size(), Pages()) << text;
  // Pages 2 and 3 are the spread's halves.
  const std::vector<std::string> expected =
      rtl ? std::vector<std::string>{"left", "right", "left", "right"}
          : std::vector<std::string>{"right", "left", "right", "left"};
  EXPECT_EQ(sides, expected) << text;
  EXPECT_EQ(Kf8().ExthText(527).value_or(""), rtl ? "rtl" : "ltr");
}

// PDOC, a cover and a thumbnail that are image records, the screen as the
// original resolution, fixed layout locked to portrait, the ComicInfo's
// language and writers; the same in the KF7 header a library reads.
TEST_P(MobiRules, TheHeadersNameADocumentWithCoverThumbnailAndScreen) {
  for (const test_support::MobiHeader* header : {&Kf7(), &Kf8()}) {
    SCOPED_TRACE("the header in record " + std::to_string(header->recordIndex));
    EXPECT_EQ(header->ExthText(501).value_or(""), "PDOC");
    EXPECT_TRUE(header->ExthNumber(201).has_value()) << "no cover (EXTH 201)";
    EXPECT_TRUE(header->ExthNumber(202).has_value()) << "no thumbnail (EXTH 202)";
    EXPECT_EQ(header->ExthText(524).value_or(""), "ja") << "the ComicInfo's language (EXTH 524)";
    EXPECT_EQ(header->Exth(100), (std::vector<std::string>{"Ann Author", "Bo Writer"})) << "its writers";
    for (const std::string& title : header->Exth(503)) EXPECT_EQ(title, kTitle);
  }
  std::size_t coverRecord = 0;
  for (const std::uint32_t type : {201u, 202u}) {
    const std::optional<std::uint32_t> offset = Kf7().ExthNumber(type);
    if (!offset) continue;
    const std::size_t record = Kf7().firstImage + *offset;
    ASSERT_LT(record, Kf8().recordIndex) << "EXTH " << type;
    EXPECT_TRUE(test_support::IsImageRecord(Pdb().records[record])) << "EXTH " << type << ": record " << record;
    if (type == 201) coverRecord = record;
    if (type == 202) {
      EXPECT_NE(record, coverRecord);
      EXPECT_LT(Pdb().records[record].size(), Pdb().records[coverRecord].size()) << "a thumbnail is small";
    }
  }
  // The parts share their images, so they name the same ones.
  EXPECT_EQ(Kf8().ExthNumber(201), Kf7().ExthNumber(201));
  EXPECT_EQ(Kf8().ExthNumber(202), Kf7().ExthNumber(202));
  EXPECT_EQ(Kf8().ExthText(126).value_or(""), Screen()) << "original-resolution";
  EXPECT_EQ(Kf8().ExthText(122).value_or(""), "true") << "fixed-layout";
  EXPECT_EQ(Kf8().ExthText(124).value_or(""), "portrait") << "orientation-lock";
}

// Every page laid out on the screen: the KF8 text's viewports are the
// screen's size, one per page at least, and each page's picture keeps the
// folder output's size.
TEST_P(MobiRules, EveryPageIsLaidOutOnTheScreen) {
  const std::string text = test_support::BookText(Pdb(), Kf8());
  const std::regex viewport("width\\s*=\\s*" + std::to_string(GetParam().screen.width) +
                            "\\s*,\\s*height\\s*=\\s*" + std::to_string(GetParam().screen.height));
  const auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), viewport), std::sregex_iterator());
  EXPECT_GE(static_cast<std::size_t>(count), Pages()) << text.substr(0, 2000);
  // Each page's picture at its own pixel size, never stretched to the screen.
  const std::vector<std::string> images = test_support::Tags(text, "img");
  // (A cover page of its own may come first.)
  ASSERT_GE(images.size(), Pages()) << text.substr(0, 2000);
  const std::size_t first = images.size() - Pages();
  for (std::size_t page = 0; page < Pages(); ++page) {
    const std::string& png = book_->folderPages[page];
    const std::string& image = images[first + page];
    EXPECT_EQ(test_support::TagAttribute(image, "width").value_or(""), std::to_string(BigEndian(png, 16, 4))) << image;
    EXPECT_EQ(test_support::TagAttribute(image, "height").value_or(""), std::to_string(BigEndian(png, 20, 4))) << image;
  }
}

// The record an image reference names: KF7's recindex and KF8's
// kindle:embed (base 32) count from 1 at the KF7 header's first image,
// the images both parts share.
std::size_t ReferencedRecord(const test_support::MobiHeader& kf7, const std::string& number, int base) {
  return kf7.firstImage + std::stoul(number, nullptr, base) - 1;
}

// Each part's text shows every page through an image record: KF7 with
// <img recindex>, KF8 with kindle:embed.
TEST_P(MobiRules, BothPartsShowEveryPageFromAnImageRecord) {
  struct Part {
    const test_support::MobiHeader* header;
    std::regex reference;
    int base;
  };
  const Part parts[] = {
      {&Kf7(), std::regex("recindex\\s*=\\s*[\"']?([0-9]+)"), 10},
      {&Kf8(), std::regex("kindle:embed:([0-9A-V]{4})"), 32},
  };
  for (const Part& part : parts) {
    SCOPED_TRACE("the part at record " + std::to_string(part.header->recordIndex));
    const std::string text = test_support::BookText(Pdb(), *part.header);
    std::vector<std::size_t> records;
    for (std::sregex_iterator it(text.begin(), text.end(), part.reference), end; it != end; ++it) {
      const std::size_t record = ReferencedRecord(Kf7(), (*it)[1].str(), part.base);
      ASSERT_LT(record, Kf8().recordIndex) << it->str();
      EXPECT_TRUE(test_support::IsImageRecord(Pdb().records[record])) << it->str();
      if (std::find(records.begin(), records.end(), record) == records.end()) records.push_back(record);
    }
    EXPECT_GE(records.size(), Pages()) << text.substr(0, 3000);
  }
}

// An NCX index in both parts with an entry per page, and a table of
// contents libmobi makes of it.
TEST_P(MobiRules, BothPartsHaveAnIndexEntryPerPage) {
  ExpectIndexEntryPerPage(Pdb(), Kf7(), Pages());
  ExpectIndexEntryPerPage(Pdb(), Kf8(), Pages());
}

// mobitool (libmobi) opens both parts whole: it rebuilds each part's
// source with a picture per page, its text is the walker's, and the KF8
// part's table of contents lists every page.
void ExpectMobitoolOpens(const std::string& file, const test_support::DualBook& book, std::size_t pages) {
  if (!test_support::RequireTool("mobitool", "libmobi-tools")) return;
  for (const bool kf7 : {false, true}) {
    SCOPED_TRACE(kf7 ? "mobitool -7" : "mobitool");
    TempFolder dump;
    const std::string command = std::string("mobitool ") + (kf7 ? "-7 " : "") + "-s -o '" + dump.Path() +
                                "' '" + file + "' >'" + dump / "log.txt" + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(dump / "log.txt");
    std::size_t pictures = 0;
    std::string ncx;
    for (fs::recursive_directory_iterator it(dump.Path()), end; it != end; ++it) {
      const std::string extension = it->path().extension().string();
      if (extension == ".jpg" || extension == ".png" || extension == ".gif") ++pictures;
      if (extension == ".ncx") ncx = ReadBytes(it->path().string());
    }
    EXPECT_GE(pictures, pages) << ReadBytes(dump / "log.txt");
    ExpectMobitoolText(file, book.pdb, kf7 ? book.kf7 : *book.kf8, kf7);
    if (!kf7) {
      std::size_t entries = 0;
      for (std::size_t at = ncx.find("<navPoint"); at != std::string::npos; at = ncx.find("<navPoint", at + 1)) {
        ++entries;
      }
      EXPECT_EQ(entries, pages) << ncx;
    }
  }
}

TEST_P(MobiRules, MobitoolOpensBothParts) { ExpectMobitoolOpens(book_->mobiPath, dual_, Pages()); }

TEST_P(MobiRules, TheSameSourceGivesTheSameBytes) {
  EXPECT_TRUE(book_->mobi == book_->secondMobi) << "two runs wrote different books";
}

// --format auto makes the dual .mobi for every Kindle in the device table.
TEST(MobiAuto, EveryKindleGetsTheDualMobi) {
  TempFolder temp;
  test_support::WritePage(temp / "Book/001.png", 60, 80);
  test_support::WritePage(temp / "Book/002.png", 64, 80);
  std::size_t kindles = 0;
  for (const DeviceProfile& device : DeviceProfiles()) {
    const std::string id = device.id;
    if (id.compare(0, 7, "kindle-") != 0) continue;
    SCOPED_TRACE(id);
    ++kindles;
    const std::string out = temp / ("Out-" + id);
    ASSERT_EQ(RunCli("--device " + id + " --format auto -o '" + out + "' '" + temp / "Book" + "'", temp / "log.txt"),
              0)
        << ReadBytes(temp / "log.txt");
    EXPECT_FALSE(fs::exists(out + "/Book.azw3"));
    if (!fs::exists(out + "/Book.mobi")) {
      ADD_FAILURE() << "no Book.mobi";
      continue;
    }
    const test_support::DualBook book = test_support::ReadDualBook(ReadBytes(out + "/Book.mobi"));
    EXPECT_TRUE(book.problems.empty()) << book.problems.front();
    EXPECT_TRUE(book.kf8.has_value()) << "not a dual book";
  }
  EXPECT_GE(kindles, 10u);
}

// EBOK only when asked for, in both headers; PDOC otherwise (the rules
// above), and the same pages either way.
TEST(MobiBookType, EbokIsASettingOfItsOwn) {
  TempFolder temp;
  test_support::WritePage(temp / "Book/001.png", 60, 80);
  for (const char* type : {"EBOK", "PDOC"}) {
    SCOPED_TRACE(type);
    const std::string out = temp / (std::string("Out-") + type);
    ASSERT_EQ(RunCli(std::string("--device kindle-5 --format mobi --set output.kindleBookType=") + type + " -o '" +
                         out + "' '" + temp / "Book" + "'",
                     temp / "log.txt"),
              0)
        << ReadBytes(temp / "log.txt");
    const test_support::DualBook book = test_support::ReadDualBook(ReadBytes(out + "/Book.mobi"));
    ASSERT_TRUE(book.problems.empty() && book.kf8.has_value());
    EXPECT_EQ(book.kf7.ExthText(501).value_or(""), type);
    EXPECT_EQ(book.kf8->ExthText(501).value_or(""), type);
  }
}

// Real manga and comic pages (the shared corpus, some of them in colour)
// at a Paperwhite's and a Scribe's screen, right to left: stand-ins that
// fit, the pages themselves in the HD container, both parts opened.
TEST(MobiCorpus, RealPagesKeepTheRulesAtPaperwhiteAndScribeSize) {
  const std::string corpus = test_support::RequireCorpus("pages");
  if (corpus.empty()) return;
  TempFolder temp;
  std::size_t sources = 0;
  for (fs::directory_iterator it(corpus), end; it != end; ++it) {
    const std::string extension = it->path().extension().string();
    if (extension != ".jpg" && extension != ".png") continue;
    fs::create_directories(temp / "Manga");
    fs::copy_file(it->path(), temp / ("Manga/" + it->path().filename().string()));
    ++sources;
  }
  ASSERT_GE(sources, 5u);
  for (const char* device : {"kindle-paperwhite-5", "kindle-scribe-2025"}) {
    SCOPED_TRACE(device);
    const std::string common = std::string("--device ") + device + " --right-to-left -j 2 ";
    const std::string out = temp / (std::string("Out-") + device);
    ASSERT_EQ(RunCli(common + "--format auto -o '" + out + "' '" + temp / "Manga" + "'", temp / "log.txt"), 0)
        << ReadBytes(temp / "log.txt");
    ASSERT_EQ(RunCli(common + "--format folder -o '" + out + "-folder' '" + temp / "Manga" + "'", temp / "log.txt"),
              0)
        << ReadBytes(temp / "log.txt");
    const std::vector<std::string> pages = FolderPages(out + "-folder/Manga");
    ASSERT_GE(pages.size(), sources);
    const std::string file = out + "/Manga.mobi";
    const test_support::DualBook book = test_support::ReadDualBook(ReadBytes(file));
    ASSERT_TRUE(book.problems.empty()) << book.problems.front();
    ASSERT_TRUE(book.kf8.has_value()) << "not a dual book";
    ExpectImageRecordsFit(book, pages.size());
    ExpectHdContainerHolds(book, pages);
    ExpectMobitoolOpens(file, book, pages.size());
  }
}

// What `check` reports as failures, all of them joined, without failing
// the test that asks.
std::string FailuresOf(const std::function<void()>& check) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    check();
  }
  std::string messages;
  for (int i = 0; i < results.size(); ++i) messages += std::string(results.GetTestPartResult(i).message()) + "\n";
  return messages;
}

// The checks above bite: a real book spoiled in one place fails each.
TEST(MobiRulesBite, ASpoiledBookFailsEachCheck) {
  const Made& made = MakeBook({{"kindle-5", 600, 800}, false});
  ASSERT_EQ(made.failure, "");
  const test_support::DualBook good = test_support::ReadDualBook(made.mobi);
  ASSERT_TRUE(good.problems.empty() && good.kf8.has_value());
  const std::size_t pages = made.folderPages.size();

  test_support::DualBook big = good;
  const std::size_t image = SharedImageRecords(big).front();
  big.pdb.records[image] += std::string(kMostImageBytes, '\0');
  EXPECT_NE(FailuresOf([&] { ExpectImageRecordsFit(big, pages); }).find("130048"), std::string::npos);

  std::vector<std::string> otherPages = made.folderPages;
  otherPages[1].back() ^= 1;
  EXPECT_NE(FailuresOf([&] { ExpectHdContainerHolds(good, otherPages); }).find("none of the folder output's pages"),
            std::string::npos);
  EXPECT_EQ(FailuresOf([&] { ExpectHdContainerHolds(good, made.folderPages); }), "");

  test_support::DualBook shortText = good;
  std::string& first = shortText.pdb.records[shortText.kf7.recordIndex + 1];
  first.insert(0, "x");  // one byte more of text than the header counts
  EXPECT_NE(FailuresOf([&] { ExpectFullTextRecords(shortText.pdb, shortText.kf7); }).find("textLength"),
            std::string::npos);

  test_support::DualBook noIndex = good;
  noIndex.pdb.records[noIndex.kf8->recordIndex + noIndex.kf8->ncxIndex].replace(0, 4, "XXXX");
  EXPECT_NE(FailuresOf([&] { ExpectIndexEntryPerPage(noIndex.pdb, *noIndex.kf8, pages); }).find("no INDX record"),
            std::string::npos);
}

const Screen kScreens[] = {
    {"kindle-5", 600, 800},
    {"kindle-paperwhite-5", 1236, 1648},
    {"kindle-scribe-2025", 1986, 2648},
};

std::vector<BookCase> AllCases() {
  std::vector<BookCase> cases;
  for (const Screen& screen : kScreens) {
    cases.push_back({screen, false});
    cases.push_back({screen, true});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ThreeScreensBothWays, MobiRules, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
