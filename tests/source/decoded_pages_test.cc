#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive_test_support.h"
#include "engine/page_reader.h"
#include "engine/png_writer.h"
#include "source/page_source.h"

namespace {

// The pages a source decodes itself (a PDF's lossless images and
// renderings, a webtoon's cuts) go to the converter as they are. They used
// to go as PNGs of themselves, decoded again in the run: the converter sees
// the very same samples only when that round trip gives back every one of
// them, which is what keeps the books the same to the byte.
void ExpectSameAfterAPngRoundTrip(const PageSource& source, int decodedPagesAtLeast) {
  ASSERT_FALSE(source.Error()) << *source.Error();
  int decoded = 0;
  for (const SourcePage& page : FeedAll(source)) {
    SCOPED_TRACE(page.name);
    ASSERT_FALSE(page.error) << *page.error;
    if (page.image.is_empty()) continue;
    ++decoded;
    EXPECT_TRUE(page.bytes.empty());
    const std::vector<unsigned char> png = EncodePngPage(page.image);
    const DecodedPage again = DecodePageBytes(page.entry, png.data(), png.size());
    EXPECT_TRUE(again.warnings.empty());
    ASSERT_EQ(again.image.width(), page.image.width());
    ASSERT_EQ(again.image.height(), page.image.height());
    ASSERT_EQ(again.image.depth(), page.image.depth());
    ASSERT_EQ(again.image.spectrum(), page.image.spectrum());
    EXPECT_TRUE(again.image == page.image);
  }
  EXPECT_GE(decoded, decodedPagesAtLeast);
}

TEST(DecodedPages, APdfsDecodedPagesAreWhatTheirPngsDecodeTo) {
  struct Case {
    std::string pdf;
    int decoded;  // the pages that are not a JPEG as stored
  };
  std::vector<Case> cases = {{TestDataFile("jpeg-and-png-pages.pdf"), 2},  // lossless gray and RGB
                             {TestDataFile("vector-page.pdf"), 1},         // rendered
                             {TestDataFile("rotated-page.pdf"), 1}};       // rendered, turned
  // Real books: rendered pages of text and pictures.
  const std::string corpus = CorpusFolder("archives/B15_test_pdf.pdf");
  if (std::filesystem::exists(corpus)) {
    cases.push_back({corpus, 1});
  } else {
    ASSERT_EQ(std::getenv("CI"), nullptr) << corpus << " is missing";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdf);
    ExpectSameAfterAPngRoundTrip(PageSource::ForPdf(c.pdf, {600, 800}), c.decoded);
  }
}

TEST(DecodedPages, AWebtoonsCutsAreWhatTheirPngsDecodeTo) {
  TempFolder temp;
  std::filesystem::create_directory(temp / "gray");
  std::filesystem::create_directory(temp / "colour");
  for (int k = 0; k < 3; ++k) {
    VImage gray(60, 170 + 20 * k, 1, 1, 255);
    cimg_forXY(gray, x, y) {
      if ((y / 40) % 2 == 0) gray(x, y) = static_cast<unsigned char>((x * 7 + y * 3 + k) % 256);
    }
    VImage colour(50 + 10 * k, 150, 1, 3, 255);
    cimg_forXYC(colour, x, y, c) {
      if ((y / 30) % 2 == 1) colour(x, y, 0, c) = static_cast<unsigned char>(x * 3 + y + 80 * c);
    }
    const std::vector<unsigned char> grayPng = EncodePngPage(gray);
    const std::vector<unsigned char> colourPng = EncodePngPage(colour);
    WriteFile(temp / ("gray/p" + std::to_string(k) + ".png"), std::string(grayPng.begin(), grayPng.end()));
    WriteFile(temp / ("colour/p" + std::to_string(k) + ".png"),
              std::string(colourPng.begin(), colourPng.end()));
  }
  PageSettings settings;  // 600 x 800: pages of 60 x 80 for the gray strip
  for (const char* book : {"gray", "colour"}) {
    SCOPED_TRACE(book);
    const std::optional<PageSource> cut = PageSource::ForFolder(temp / book, false).AsWebtoon(settings);
    ASSERT_TRUE(cut);
    ExpectSameAfterAPngRoundTrip(*cut, 3);
  }
  // A PDF read as a webtoon: its decoded pages join the strip as they are.
  const std::optional<PageSource> pdfStrip =
      PageSource::ForPdf(TestDataFile("jpeg-and-png-pages.pdf"), {600, 800}).AsWebtoon(settings);
  ASSERT_TRUE(pdfStrip);
  EXPECT_TRUE(pdfStrip->PagesLeftOut().empty());
  ExpectSameAfterAPngRoundTrip(*pdfStrip, 1);
}

}  // namespace
