/*
 * Checks how a PDF is told from an archive by its name, and how its pages come out: as stored JPEG
 * bytes, as decoded pixels, or rendered for a screen. The page tests open a PageSource and collect
 * its pages with FeedAll. The damage tests lay a PdfInput over bytes in memory and hand it to both
 * ListPdf and PdfPageReader, so that an error of the book and an error of one page are seen apart.
 * A page gives its result as bytes, image or error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive_test_support.h"
#include "engine/page_reader.h"
#include "source/archive_name.h"
#include "source/page_source.h"
#include "source/pdf_source.h"

namespace {

// Reads through stream buffer iterators, so whitespace bytes are kept. A file that cannot be
// opened gives an empty vector, not an error, and shows only in the checks that use it.
std::vector<unsigned char> ReadData(const std::string& name) {
  std::ifstream in(TestDataFile(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

VImage Decode(const std::string& entry, const std::vector<unsigned char>& bytes) {
  return DecodePageBytes(entry, bytes.data(), bytes.size()).image;
}

TEST(PdfSource, APdfIsABookFile) {
  for (const char* name : {"Book.pdf", "BOOK.PDF", "a.b.Pdf"}) {
    EXPECT_TRUE(IsPdfName(name)) << name;
    EXPECT_TRUE(IsBookFileName(name)) << name;
    EXPECT_FALSE(IsArchiveName(name)) << name;
  }
  // Only a last extension with its dot counts: the first name has no dot, the second ends in
  // another extension, the third lacks the dot before its last letters.
  for (const char* name : {"pdf", "Book.pdf.txt", "Bookpdf"}) EXPECT_FALSE(IsPdfName(name)) << name;
  EXPECT_TRUE(IsBookFileName("Book.cbz"));
}

// img2pdf stores JPEGs as they are and PNGs' pixels as Flate streams: each
// page comes back as the very JPEG, or as a PNG of the very pixels.
TEST(PdfSource, SingleImagePagesComeOutAsTheImagesThatWentIn) {
  struct Expected {
    const char* file;
    const char* entry;
  };
  const Expected expected[] = {{"pdf-gray.jpg", "page-0001.jpg"},
                               {"pdf-colour.jpg", "page-0002.jpg"},
                               {"pdf-lines.png", "page-0003.png"},
                               {"pdf-shades.png", "page-0004.png"}};
  const std::string pdf = TestDataFile("jpeg-and-png-pages.pdf");
  const PageSource source = PageSource::ForBookFile(pdf, {600, 800});
  // The message after << is evaluated only when the assertion fails, so the optional is
  // dereferenced only when it holds an error.
  ASSERT_FALSE(source.Error()) << *source.Error();
  EXPECT_TRUE(source.Remarks().empty());
  ASSERT_EQ(source.PageCount(), 4);
  const std::vector<SourcePage> pages = FeedAll(source);
  ASSERT_EQ(pages.size(), 4u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(expected[i].file);
    EXPECT_EQ(pages[i].position, static_cast<int>(i));
    EXPECT_EQ(pages[i].entry, expected[i].entry);
    // Positions count from 0 but names and entries from 1: position 0 is "(page 1)" and page-0001.
    EXPECT_EQ(pages[i].name, pdf + " (page " + std::to_string(i + 1) + ")");
    ASSERT_FALSE(pages[i].error) << *pages[i].error;
    const std::vector<unsigned char> original = ReadData(expected[i].file);
    if (pages[i].entry.substr(pages[i].entry.size() - 4) == ".jpg") {
      EXPECT_EQ(pages[i].bytes, original);
      EXPECT_TRUE(pages[i].image.is_empty());
    } else {
      // Decoded by qpdf, the pixels go on as they are: no PNG in between.
      EXPECT_TRUE(pages[i].bytes.empty());
      const VImage want = Decode(expected[i].file, original);
      const VImage& got = pages[i].image;
      // The shape is asserted first, so that a wrong size or channel count is reported as such and
      // not as differing pixels.
      ASSERT_EQ(got.width(), want.width());
      ASSERT_EQ(got.height(), want.height());
      ASSERT_EQ(got.spectrum(), want.spectrum());
      EXPECT_TRUE(got == want);
    }
  }
}

// A page that is not one upright image is rendered so that it covers the
// screen, its shape kept: a vector page (300 x 400 points), and a JPEG page
// (18 x 24 points) turned a quarter by /Rotate.
TEST(PdfSource, OtherPagesAreRenderedToCoverTheScreen) {
  struct Case {
    const char* file;
    PdfScreen screen;
    int width;
    int height;
  };
  // The larger of the two scales wins. 300 x 400 on 1200 x 800 could grow 4 or 2 times, and 4
  // gives 1200 x 1600. The rotated page counts as 24 x 18: on 480 x 720 the scales are 20 and 40,
  // and 40 gives 960 x 720.
  const Case cases[] = {{"vector-page.pdf", {600, 800}, 600, 800},
                        {"vector-page.pdf", {300, 300}, 300, 400},
                        {"vector-page.pdf", {1200, 800}, 1200, 1600},
                        {"rotated-page.pdf", {480, 360}, 480, 360},
                        {"rotated-page.pdf", {480, 720}, 960, 720}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " on " + std::to_string(c.screen.width) + " x " +
                 std::to_string(c.screen.height));
    const PageSource source = PageSource::ForPdf(TestDataFile(c.file), c.screen);
    ASSERT_FALSE(source.Error()) << *source.Error();
    const std::vector<SourcePage> pages = FeedAll(source);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_FALSE(pages[0].error) << *pages[0].error;
    EXPECT_EQ(pages[0].entry, "page-0001.png");
    EXPECT_TRUE(pages[0].bytes.empty());
    const VImage& image = pages[0].image;
    EXPECT_EQ(image.spectrum(), 3);
    EXPECT_NEAR(image.width(), c.width, 1);
    EXPECT_NEAR(image.height(), c.height, 1);
  }
  // The vector page's black box (30..150 x 40..240 points, from the bottom
  // left) is where it is drawn.
  const PageSource vector = PageSource::ForPdf(TestDataFile("vector-page.pdf"), {600, 800});
  const VImage page = FeedAll(vector).at(0).image;
  // At 2 pixels a point the box covers x 60..300 and, counted from the top, y 320..720. Row 500
  // also catches a page drawn upside down, where the box would end at row 480.
  EXPECT_EQ(page(100, 500, 0, 0), 0);
  EXPECT_EQ(page(10, 10, 0, 0), 255);
}

// One way to damage the sample PDF and what should follow. A nonzero keep must be below the file's
// size, as a larger one would pad the copy with zeros instead of cutting it.
struct DamageCase {
  const char* what;
  std::size_t keep;  // bytes kept; 0: all, with a page's image stream spoiled
  const char* bookError;  // part of it; empty: the book opens
};

TEST(PdfSource, ADamagedPdfFailsWithQpdfsWords) {
  const std::vector<unsigned char> whole = ReadData("jpeg-and-png-pages.pdf");
  const DamageCase cases[] = {
      {"cut before its trailer", 400, "unable to find trailer dictionary"},
      {"cut before its page tree", 2500, "qpdf finds no page in it"},
      {"a page's image spoiled", 0, ""},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = whole;
    if (c.keep) {
      bytes.resize(c.keep);
    } else {
      // Page 3's 1-bit image: its Flate data overwritten, its length kept.
      const std::string text(bytes.begin(), bytes.end());
      // Relies on the sample file spelling this dictionary in exactly this order and spacing; the
      // assertion below stops the test if a regenerated file does not.
      const std::size_t dict = text.find("/BitsPerComponent 1 /ColorSpace /DeviceGray");
      ASSERT_NE(dict, std::string::npos);
      // "stream\n" is 7 characters, so data is the index of the stream's first byte.
      const std::size_t data = text.find("stream\n", dict) + 7;
      // The two-byte zlib header stays and the ten bytes after it change. Nothing moves, so the
      // offsets in the file's cross-reference table still hold and only this image is hurt.
      for (std::size_t i = data + 2; i < data + 12; ++i) bytes[i] = 0xA5;
    }
    const PdfInput input = PdfInput::Memory(bytes.data(), bytes.size(), "damaged.pdf");
    const PdfListing listing = ListPdf(input);
    // Made for the unreadable books too: building a reader on a broken file must not throw.
    PdfPageReader reader(input, {60, 80});
    if (*c.bookError) {
      ASSERT_TRUE(listing.error);
      EXPECT_NE(listing.error->find(c.bookError), std::string::npos) << *listing.error;
      EXPECT_EQ(listing.pageCount, 0);
      continue;
    }
    ASSERT_FALSE(listing.error) << *listing.error;
    ASSERT_EQ(listing.pageCount, 4);
    for (int index = 0; index < 4; ++index) {
      const PdfPage page = reader.Read(index);
      // Index 2 is page 3. Index 3 is read after it with the same reader, so one failed page must
      // not spoil the next.
      if (index != 2) {
        EXPECT_FALSE(page.error) << index << ": " << *page.error;
        continue;
      }
      ASSERT_TRUE(page.error);
      EXPECT_TRUE(page.bytes.empty());
      EXPECT_TRUE(page.image.is_empty());
      EXPECT_NE(page.error->find("damaged.pdf"), std::string::npos) << *page.error;
    }
  }
}

TEST(PdfSource, ANonPdfFailsTheBookAndEveryPage) {
  const std::string text = "not a PDF at all";
  const PdfInput input =
      PdfInput::Memory(reinterpret_cast<const unsigned char*>(text.data()), text.size(), "x.pdf");
  const PdfListing listing = ListPdf(input);
  ASSERT_TRUE(listing.error);
  PdfPageReader reader(input, {60, 80});
  // The reader keeps the book's error, and Read must hand back that same message for a page
  // instead of throwing.
  ASSERT_TRUE(reader.Error());
  const PdfPage page = reader.Read(0);
  ASSERT_TRUE(page.error);
  EXPECT_EQ(*page.error, *reader.Error());
}

}  // namespace
