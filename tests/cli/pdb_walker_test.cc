// The tests' own Kindle book reader, held to small databases built here
// byte by byte and to today's KF8-only book as mobitool (libmobi) reads it.
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"
#include "../support/pdb_walker.h"
#include "../support/test_requirements.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;
using test_support::TempFolder;

// Writes the low `width` bytes of `value`, highest first, as the integers in these formats are
// stored. Higher bits are dropped silently: Be(0x108, 2) gives 01 08, while a width of 1 would
// leave just 08.
std::string Be(std::uint32_t value, int width) {
  std::string bytes;
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// Overwrites in place, so the length stays the same and offsets already worked out still hold.
// This needs `at + width` to lie within `bytes`; a field that hangs over the end would lengthen
// the string.
void Put(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  bytes.replace(at, static_cast<std::size_t>(width), Be(value, width));
}

// A Palm database of `records`, laid out as the wiki's PDB page says.
std::string Pdb(const std::vector<std::string>& records) {
  std::string head(78, '\0');
  head.replace(0, 4, "Test");
  head.replace(60, 8, "BOOKMOBI");
  Put(head, 76, static_cast<std::uint32_t>(records.size()), 2);
  // The first record starts after the 78-byte header, 8 bytes of list per record and a 2-byte gap.
  // With 18 records that is 78 + 144 + 2 = 224. Each later offset adds the size of the record
  // before it, so records lie back to back and a record's end is the next one's offset.
  std::size_t offset = 78 + 8 * records.size() + 2;
  for (std::size_t i = 0; i < records.size(); ++i) {
    head += Be(static_cast<std::uint32_t>(offset), 4) + Be(static_cast<std::uint32_t>(2 * i), 4);
    offset += records[i].size();
  }
  head += std::string(2, '\0');
  for (const std::string& record : records) head += record;
  return head;
}

// One metadata entry of record 0. `data` holds the raw value, so numbers must be passed through Be
// first; Record0 adds the type and length in front.
struct Exth {
  std::uint32_t type;
  std::string data;
};

// A record 0 with a 0xE8-byte (KF7) or 0x108-byte (KF8) MOBI header.
std::string Record0(std::uint32_t version, std::uint32_t textRecords, std::uint32_t textLength,
                    std::uint32_t firstImage, std::uint32_t extraFlags, std::uint32_t ncx,
                    const std::vector<Exth>& exth, const std::string& title) {
  const std::uint32_t headerLength = version == 8 ? 0x108 : 0xE8;
  std::string r(16 + headerLength, '\0');
  // Compression type 1 means plain text, so the text records hold their characters as they are and
  // BookText has nothing to unpack.
  Put(r, 0, 1, 2);
  Put(r, 4, textLength, 4);
  Put(r, 8, textRecords, 2);
  Put(r, 10, 4096, 2);
  r.replace(16, 4, "MOBI");
  Put(r, 20, headerLength, 4);
  Put(r, 24, 2, 4);
  Put(r, 28, 65001, 4);
  Put(r, 36, version, 4);
  Put(r, 0x6C, firstImage, 4);
  Put(r, 0x80, 0x50, 4);
  // Says what trails each text record: bit 0 a multibyte tail, each higher bit one more entry.
  // With 3, both the tail and one entry must follow the text of a record.
  Put(r, 0xF2, extraFlags, 2);
  // The last field of the shorter header: 0xF4 + 4 is 248, which is exactly 16 + 0xE8. A field
  // placed any further on would run over the end of a KF7 header.
  Put(r, 0xF4, ncx, 4);
  std::string block;
  for (const Exth& entry : exth) {
    // An entry's length counts its own 8 bytes of type and length, so "PDOC" is written with 12.
    // The block's length below likewise counts its 12-byte head.
    block += Be(entry.type, 4) + Be(static_cast<std::uint32_t>(entry.data.size() + 8), 4) + entry.data;
  }
  r += "EXTH" + Be(static_cast<std::uint32_t>(block.size() + 12), 4) +
       Be(static_cast<std::uint32_t>(exth.size()), 4) + block;
  // Must come after the EXTH block is appended, since the size of `r` at this moment is where the
  // title will start. For the KF7 half of DualBook that is 248 + 60 = 308.
  Put(r, 0x54, static_cast<std::uint32_t>(r.size()), 4);
  Put(r, 0x58, static_cast<std::uint32_t>(title.size()), 4);
  return r + title + std::string(4, '\0');
}

// An index of `entries` entries: its first record and one entry record.
std::vector<std::string> Index(std::uint32_t entries) {
  std::string head(0xC0, '\0');
  head.replace(0, 4, "INDX");
  Put(head, 4, 0xC0, 4);
  // In the first record this field counts the entry records that follow; in an entry record, the
  // same offset counts the entries held there. The total over the whole index stands at 0x24.
  Put(head, 0x18, 1, 4);
  Put(head, 0x24, entries, 4);
  head += "TAGX" + Be(12, 4) + Be(1, 4);
  std::string body(0xC0, '\0');
  body.replace(0, 4, "INDX");
  Put(body, 4, 0xC0, 4);
  Put(body, 0x18, entries, 4);
  // Taken before the IDXT is appended, so it holds the offset at which IDXT begins, 0xC0. Swapped
  // with the next line, it would point past the table.
  Put(body, 0x14, static_cast<std::uint32_t>(body.size()), 4);
  body += "IDXT" + std::string(2 * entries, '\0');
  return {head, body};
}

const std::string kJpeg = "\xFF\xD8\xFF\xE0 a stand-in";
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + " the page";

// What a dual book with an HD container and a RESC record is made of.
std::string DualBook() {
  // Records refer to each other by position, so inserting or removing one means changing the
  // numbers too: first image 3, NCX 6 and KF8 header 10 (EXTH 121). The tests also expect the HD
  // container at 12 to 16 and 18 records in all.
  std::vector<std::string> records;
  // Read from the end, 0x81 is an entry of one byte, itself, and 0x00 is a multibyte tail of one
  // byte. That leaves 4096 characters, and the next record's 4 make up the text length of 4100.
  // The explicit length 2 keeps the NUL, at which a plain literal would stop.
  const std::string text7 = std::string(4096, 'a') + std::string("\x00\x81", 2);  // multibyte + TBS
  records.push_back(Record0(6, 2, 4100, 3, 3, 6,
                            {{121, Be(10, 4)}, {501, "PDOC"}, {201, Be(0, 4)}, {202, Be(1, 4)}}, "Dual"));
  records.push_back(text7);
  records.push_back(std::string("bcde") + std::string("\x00\x81", 2));
  records.push_back(kJpeg);
  records.push_back(kJpeg + "2");
  // The text has a prefix before the XML and NUL padding after it, and one itemref uses double
  // quotes, the other single ones. RescText must cut away both ends and TagAttribute must accept
  // both quotes.
  records.push_back(std::string("RESC") + std::string(12, '\0') +
                    "size=40&version=1&type=1<package><spine page-progression-direction=\"rtl\">"
                    "<itemref idref=\"p1\" properties=\"page-spread-right\"/>"
                    "<itemref idref='p2' properties='page-spread-left'/></spine></package>" +
                    std::string(3, '\0'));
  const std::vector<std::string> index = Index(2);
  records.insert(records.end(), index.begin(), index.end());
  records.push_back(std::string("\xE9\x8E\r\n", 4));
  records.push_back("BOUNDARY");
  // 0xFFFFFFFF stands for no record: this half has neither a first image nor an NCX of its own.
  // Its 10 bytes of text are the next record without the two trailing ones.
  records.push_back(Record0(8, 1, 10, 0xFFFFFFFF, 3, 0xFFFFFFFF, {{536, "0-4"}, {126, "600x800"}}, "Dual"));
  records.push_back(std::string("<p>kf8</p>") + std::string("\x00\x81", 2));
  records.push_back("CONT" + std::string(44, '\0'));
  records.push_back("CRES" + std::string(8, '\0') + kPng);
  records.push_back("\xA0\xA0\xA0\xA0");
  records.push_back("kindle:embed:0001");
  records.push_back("CONTBOUNDARY");
  records.push_back(std::string("\xE9\x8E\r\n", 4));
  return Pdb(records);
}

TEST(PdbWalker, WalksBothPartsOfADualBook) {
  const test_support::DualBook book = test_support::ReadDualBook(DualBook());
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(book.problems.empty()) << book.problems.front();
  EXPECT_EQ(book.pdb.type + book.pdb.creator, "BOOKMOBI");
  ASSERT_EQ(book.pdb.records.size(), 18u);
  EXPECT_EQ(book.kf7.fileVersion, 6u);
  EXPECT_EQ(book.kf7.fullName, "Dual");
  EXPECT_EQ(book.kf7.ExthText(501), "PDOC");
  EXPECT_EQ(book.kf7.ExthNumber(202), 1u);
  EXPECT_EQ(book.kf7.firstImage, 3u);
  // ASSERT leaves the test here if there is no KF8 half; the lines below dereference the optional.
  ASSERT_TRUE(book.kf8.has_value());
  EXPECT_EQ(book.kf8->recordIndex, 10u);
  EXPECT_EQ(book.kf8->fileVersion, 8u);
  EXPECT_EQ(book.kf8->ExthText(126), "600x800");
  EXPECT_EQ(test_support::BookText(book.pdb, book.kf7), std::string(4096, 'a') + "bcde");
  EXPECT_EQ(test_support::BookText(book.pdb, *book.kf8), "<p>kf8</p>");

  const test_support::HdContainer hd = test_support::ReadHdContainer(book.pdb);
  EXPECT_EQ(hd.header, 12u);
  EXPECT_EQ(hd.boundary, 16u);
  // The image is expected without the 12 bytes, "CRES" and eight NULs, that precede it in record
  // 13.
  EXPECT_EQ(hd.images, std::vector<std::string>{kPng});
  EXPECT_EQ(hd.placeholders, 1u);
  EXPECT_TRUE(hd.description);

  const std::optional<std::size_t> resc = test_support::FindRecord(book.pdb, "RESC");
  ASSERT_TRUE(resc.has_value());
  const std::string text = test_support::RescText(book.pdb.records[*resc]);
  EXPECT_EQ(text.substr(0, 9), "<package>");
  EXPECT_EQ(text.substr(text.size() - 10), "</package>");
  const std::vector<std::string> itemrefs = test_support::Tags(text, "itemref");
  ASSERT_EQ(itemrefs.size(), 2u);
  EXPECT_EQ(test_support::TagAttribute(itemrefs[0], "properties"), "page-spread-right");
  EXPECT_EQ(test_support::TagAttribute(itemrefs[1], "properties"), "page-spread-left");
  EXPECT_EQ(test_support::TagAttribute(itemrefs[1], "idref"), "p2");
  EXPECT_EQ(test_support::TagAttribute(test_support::Tags(text, "spine").at(0), "page-progression-direction"),
            "rtl");

  const test_support::IndexRecords ncx = test_support::ReadIndex(book.pdb, book.kf7.ncxIndex);
  EXPECT_TRUE(ncx.problems.empty()) << ncx.problems.front();
  EXPECT_EQ(ncx.totalEntries, 2u);
  EXPECT_EQ(ncx.entryRecords, 1u);
  EXPECT_EQ(ncx.entriesInRecords, 2u);
}

// A database that lies about itself is told, never read past its end.
TEST(PdbWalker, TellsWhatDoesNotHoldTogether) {
  const std::string good = DualBook();
  struct Case {
    const char* what;
    std::string bytes;
    std::string problem;
  };
  std::string listPastEnd = good;
  // A list of 60000 records would take 480000 bytes, far more than the file has, while the count
  // still fits its two bytes.
  Put(listPastEnd, 76, 60000, 2);
  std::string offsetsBackwards = good;
  // Gives record 2 the offset 100, which lies before record 1 and even inside the record list, as
  // record 0 starts at 224.
  Put(offsetsBackwards, 78 + 8 * 2, 100, 4);
  std::string noBoundary = good;
  // Finds record 9, the first match, and not the later CONTBOUNDARY. The replacement is as long as
  // the original, so the offsets stay right and the marker is the one thing wrong.
  noBoundary.replace(noBoundary.find("BOUNDARY"), 8, "BOUNDARX");
  std::string exthTooLong = good;
  const std::size_t exth = exthTooLong.find("EXTH");
  // Skips the block's 12-byte head and the first entry's type to reach that entry's length. It now
  // claims 5000 bytes in a block whose entries take 48.
  Put(exthTooLong, exth + 12 + 4, 5000, 4);
  const std::vector<Case> cases = {
      {"half a header", good.substr(0, 40), "shorter than a database header"},
      {"more records than bytes", listPastEnd, "does not fit"},
      {"offsets out of order", offsetsBackwards, "out of order"},
      {"no boundary record", noBoundary, "not \"BOUNDARY\""},
      {"an EXTH entry longer than its block", exthTooLong, "EXTH entry 0 of 4 does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::DualBook book = test_support::ReadDualBook(c.bytes);
    ASSERT_FALSE(book.problems.empty());
    // Just the first problem is compared, as a substring, so follow-on problems and longer wording
    // do not fail the case.
    EXPECT_NE(book.problems.front().find(c.problem), std::string::npos) << book.problems.front();
  }
}

// An index whose offsets point past its records is told, not read.
TEST(PdbWalker, TellsAnIndexThatPointsPastItsRecords) {
  std::vector<std::string> index = Index(3);
  // Both offsets now lead outside their records: the header length, after which TAGX is looked
  // for, and the place of IDXT. The database around them stays well formed, which the check on
  // `pdb` confirms first.
  Put(index[0], 4, 0xFFFF, 4);
  Put(index[1], 0x14, 0xFFFFFF, 4);
  const test_support::PdbFile pdb = test_support::ReadPdb(Pdb(index));
  ASSERT_TRUE(pdb.problems.empty());
  const test_support::IndexRecords read = test_support::ReadIndex(pdb, 0);
  ASSERT_EQ(read.problems.size(), 2u);
  EXPECT_EQ(read.problems[0], "no TAGX after the INDX header");
  EXPECT_EQ(read.problems[1], "entry record 1 has no IDXT for its 3 entries");
  // The database has two records, so an index past the list must come back as a problem too.
  EXPECT_EQ(test_support::ReadIndex(pdb, 5).problems, std::vector<std::string>{"record 5 is no INDX record"});
}

// Sizes are read backwards, seven bits a byte, until a byte with the high bit set, and they count
// their own bytes. The multibyte tail comes last in this reading, directly after the text; the low
// two bits of its final byte plus one give its length.
TEST(PdbWalker, ReadsTrailingEntriesFromTheRecordsEnd) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::string record;
    std::size_t textBytes;
    std::size_t entries;
    std::string multibyte;
    bool broken;
  };
  // The size bytes 81 48, read from the end, give 0x48 + (1 << 7) = 200: these 198 bytes and the
  // two size bytes themselves.
  const std::string long198(198, 'x');
  // In "two entries", 81 is an entry of one byte and 83 one of three (82 82 83), leaving "hello".
  // Among the broken ones, 90 claims 16 bytes of a 3-byte record, and 03 claims a tail of 4 in a
  // record of one byte.
  const std::vector<Case> cases = {
      {"no entries", 0, "hello", 5, 0, "", false},
      {"two bytes of a split character", 1, std::string("hello\xE2\x82\x02"), 5, 0, "\xE2\x82\x02", false},
      {"TBS and multibyte", 3, std::string("hello\x00\x82\x80\x83", 9), 5, 1, std::string("\x00", 1), false},
      {"a TBS entry of 200 bytes", 2, "hello" + long198 + "\x81\x48", 5, 1, "", false},
      {"two entries", 6, std::string("hello\x82\x82\x83\x81", 9), 5, 2, "", false},
      {"a size that is never marked", 2, "hello\x7F", 0, 0, "", true},
      {"an entry longer than its record", 2, "ab\x90", 0, 0, "", true},
      {"a multibyte count past the start", 1, "\x03", 0, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TrailingEntries trailing = test_support::ReadTrailingEntries(c.record, c.flags);
    EXPECT_EQ(!trailing.problem.empty(), c.broken) << trailing.problem;
    // A broken record has no meaningful split, so the zeros in its row are not compared.
    if (c.broken) continue;
    EXPECT_EQ(trailing.textBytes, c.textBytes);
    EXPECT_EQ(trailing.entries.size(), c.entries);
    EXPECT_EQ(trailing.multibyte, c.multibyte);
  }
  std::size_t at = 0;
  // Forward numbers run the other way: the high bit marks the last byte. 01 85 is (1 << 7) + 5 =
  // 133, and `at` moves past both bytes, so it is set back before the next read. Without a marked
  // byte there is no number.
  EXPECT_EQ(test_support::ReadForwardNumber("\x01\x85", at), 133u);
  EXPECT_EQ(at, 2u);
  at = 0;
  EXPECT_EQ(test_support::ReadForwardNumber("\x01\x05", at), std::nullopt);
}

TEST(PdbWalker, UnpacksPalmDocText) {
  // A literal run, a plain byte, a space pair and a copy five back.
  EXPECT_EQ(test_support::PalmDocUncompressed(std::string("\x02" "ab" "c\xE4\x80\x28", 7)), "abc dabc");
}

// The frame header of JPEGs that ImageMagick writes: baseline or
// progressive, gray or colour, and its size.
TEST(PdbWalker, ReadsAJpegsFrameHeader) {
  if (!test_support::RequireTool("convert", "imagemagick")) return;
  TempFolder temp;
  struct Case {
    const char* options;
    unsigned marker;
    unsigned components;
  };
  // C0 marks a baseline frame and C2 a progressive one; gray has one component and colour three.
  // The 37 by 21 size is uneven, so width and height taken in the wrong order would show.
  const std::vector<Case> cases = {
      {"-colorspace Gray", 0xC0, 1},
      {"-colorspace Gray -interlace JPEG", 0xC2, 1},
      {"-type TrueColor", 0xC0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string path = temp / "page.jpg";
    ASSERT_EQ(std::system(("/usr/bin/convert -size 37x21 gradient:red-blue " + std::string(c.options) +
                           " -quality 80 '" + path + "'")
                              .c_str()),
              0);
    const std::optional<test_support::JpegFrame> frame = test_support::ReadJpegFrame(ReadBytes(path));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->marker, c.marker);
    EXPECT_EQ(frame->components, c.components);
    EXPECT_EQ(frame->width, 37u);
    EXPECT_EQ(frame->height, 21u);
  }
  // kJpeg has a JPEG's first bytes but no frame header after them, so there is no frame to report.
  EXPECT_EQ(test_support::ReadJpegFrame(kJpeg), std::nullopt);
}

// Today's KF8-only book, read by the walker and by mobitool: the same
// header values, its pages in the image records byte for byte.
TEST(PdbWalker, ReadsTheKf8BookAsMobitoolDoes) {
  if (!test_support::RequireTool("mobitool", "libmobi-tools")) return;
  TempFolder temp;
  test_support::WritePage(temp / "Book/001.png", 300, 400);
  test_support::WritePage(temp / "Book/002.png", 320, 400);
  // Ends inside an open quote on purpose of the two commands below: one closes it at once and
  // writes to Out, the other adds an F first and writes to OutF.
  const std::string run = "'" VELLORA_CLI_PATH "' --device kindle-5 -o '" + temp / "Out";
  ASSERT_EQ(std::system((run + "' --format azw3 '" + temp / "Book" + "' >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((run + "F' --format folder '" + temp / "Book" + "' >/dev/null").c_str()), 0);
  const std::string file = temp / "Out/Book.azw3";
  ASSERT_EQ(std::system(("mobitool -i '" + file + "' >'" + temp / "info.txt" + "'").c_str()), 0);
  const std::string info = ReadBytes(temp / "info.txt");

  const test_support::DualBook book = test_support::ReadDualBook(ReadBytes(file));
  ASSERT_TRUE(book.problems.empty()) << book.problems.front();
  // In a KF8-only book the one header is in record 0, so it is found in `kf7` with version 8, and
  // `kf8` stays empty.
  EXPECT_FALSE(book.kf8.has_value());
  EXPECT_EQ(book.kf7.fileVersion, 8u);
  for (const std::uint32_t type : {122u, 126u, 501u, 524u, 527u}) {
    const std::optional<std::string> value = book.kf7.ExthText(type);
    ASSERT_TRUE(value.has_value()) << type;
    // The closing newline pins the end of the value, so one that is merely the start of mobitool's
    // value does not match.
    EXPECT_NE(info.find("(" + std::to_string(type) + "): " + *value + "\n"), std::string::npos) << type;
  }
  EXPECT_NE(info.find("Cover offset (201): " + std::to_string(*book.kf7.ExthNumber(201))), std::string::npos);
  EXPECT_NE(info.find("Full name: " + book.kf7.fullName + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("extra record flags: " + std::to_string(book.kf7.extraDataFlags) + "\n"),
            std::string::npos);
  EXPECT_EQ(test_support::BookText(book.pdb, book.kf7).size(), book.kf7.textLength);
  ASSERT_EQ(std::system(("mobitool -d -o '" + temp.Path() + "' '" + file + "' >/dev/null").c_str()), 0);
  // Compared inside EXPECT_TRUE, so a mismatch does not print both whole texts.
  EXPECT_TRUE(test_support::BookText(book.pdb, book.kf7) == ReadBytes(temp / "Book.rawml"));

  std::vector<std::string> folder;
  for (fs::directory_iterator it(temp / "OutF/Book"), end; it != end; ++it) {
    if (it->path().extension() == ".png") folder.push_back(it->path().string());
  }
  // Directory iteration has no set order; sorting makes the page number in a failure message refer
  // to the same file each time.
  std::sort(folder.begin(), folder.end());
  ASSERT_EQ(folder.size(), 2u);
  std::vector<std::string> images;
  for (std::size_t i = book.kf7.firstImage; i < book.pdb.records.size(); ++i) {
    if (test_support::IsImageRecord(book.pdb.records[i])) images.push_back(book.pdb.records[i]);
  }
  // The book may hold more images than pages, so each page is looked for anywhere among them;
  // their order is not checked.
  ASSERT_GE(images.size(), folder.size());
  for (std::size_t page = 0; page < folder.size(); ++page) {
    EXPECT_TRUE(std::find(images.begin(), images.end(), ReadBytes(folder[page])) != images.end()) << page;
  }
}

}  // namespace
