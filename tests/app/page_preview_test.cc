#include "app/page_preview.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.h"
#include "engine/png_writer.h"
#include "engine/webtoon_cuts.h"

namespace {

// A strip page of drawing only: a checkerboard has no gap row and no blank
// line, so nothing is trimmed and each page keeps its shape.
void WriteStripPage(const std::string& path, int height) {
  VImage page(60, height, 1, 1);
  cimg_forXY(page, x, y) { page(x, y) = static_cast<unsigned char>((x + y) % 2 ? 0 : 255); }
  const std::vector<unsigned char> png = EncodePngPage(page);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
}

class PagePreviewTest : public ::testing::Test {
 protected:
  PagePreviewTest() {
    fs::create_directory(m_scratch / "book");
    WriteStripPage(m_scratch / "book/p1.png", 150);
    WriteStripPage(m_scratch / "book/p2.png", 130);
    m_request.bookPath = m_scratch / "book";
    m_request.pictureSize = QSize(200, 200);
  }
  ScratchFolder m_scratch;
  PreviewRequest m_request;
};

// The screen is 600 x 800: the strip (60 wide) is cut into pages of 60 x 80,
// and the first of them fills the screen, where the first page as stored
// (60 x 150) would fill its height only.
TEST_F(PagePreviewTest, InWebtoonModeAfterIsTheStripsFirstCutPage) {
  const PagePreview stored = MakePagePreview(m_request);
  ASSERT_EQ(stored.error, "");
  ASSERT_EQ(stored.outputs.size(), 1u);
  EXPECT_EQ(stored.outputs[0].size, QSize(320, 800));

  m_request.settings.webtoon = true;
  const PagePreview cut = MakePagePreview(m_request);
  ASSERT_EQ(cut.error, "");
  EXPECT_EQ(cut.before.size, QSize(60, 150)) << "Before stays the page as stored";
  ASSERT_EQ(cut.outputs.size(), 1u);
  EXPECT_EQ(cut.outputs[0].size, QSize(600, 800));
  const int step = 80 - StripOverlap(80);
  const int pages = 1 + (280 - 80 + step - 1) / step;
  EXPECT_EQ(cut.stripPages, pages);
  const std::string caption = AfterCaption(cut, 0);
  EXPECT_NE(caption.find("; the strip's page 1 of " + std::to_string(pages)), std::string::npos) << caption;
}

// A page that cannot be read is left out of the strip, as a run leaves it
// out: the preview shows the strip without it and names it.
TEST_F(PagePreviewTest, AWebtoonPreviewEndsWhenANewerOneIsAskedForAndSaysWhatFails) {
  m_request.settings.webtoon = true;
  EXPECT_EQ(MakePagePreview(m_request, [] { return true; }).error, kSupersededPreview);
  const PagePreview whole = MakePagePreview(m_request);
  ASSERT_EQ(whole.error, "");

  std::ofstream(m_scratch / "book/p3.png") << "not a page";
  const PagePreview holed = MakePagePreview(m_request);
  EXPECT_EQ(holed.error, "");
  ASSERT_EQ(holed.leftOut.size(), 1u);
  EXPECT_EQ(holed.leftOut[0].rfind("p3.png: ", 0), 0u) << holed.leftOut[0];
  EXPECT_EQ(holed.stripPages, whole.stripPages);
  ASSERT_EQ(holed.outputs.size(), whole.outputs.size());
  EXPECT_TRUE(holed.outputs[0].full == whole.outputs[0].full);

  std::ofstream(m_scratch / "book/p2.png") << "nor this";
  std::ofstream(m_scratch / "book/p1.png") << "nor this";
  const PagePreview failed = MakePagePreview(m_request);
  EXPECT_NE(failed.error.find("p1.png"), std::string::npos) << failed.error;
  EXPECT_TRUE(failed.outputs.empty());
}

}  // namespace
