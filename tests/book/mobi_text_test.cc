// The text records of a Kindle .mobi: 4096 bytes of text each but the
// last, each followed by its multibyte and TBS trailing entries; and the
// KF8 pages laid out on the screen.
#include <gtest/gtest.h>

#include "book/azw3_text.h"
#include "book/mobi_text.h"

namespace {

// How many bytes a trailing entry takes, read backwards from `end` as a
// Kindle reader does.
std::size_t BackwardSize(const std::string& record, std::size_t end) {
  std::size_t size = 0;
  int shift = 0;
  while (end > 0) {
    const auto byte = static_cast<unsigned char>(record[--end]);
    size |= static_cast<std::size_t>(byte & 0x7F) << shift;
    shift += 7;
    if (byte & 0x80) break;
  }
  return size;
}

TEST(MobiText, RecordsHold4096BytesOfTextThenTheirTrailingEntries) {
  for (const std::size_t pages : {std::size_t{1}, std::size_t{60}, std::size_t{200}}) {
    SCOPED_TRACE(pages);
    const Kf7Text text = Kf7PageText(pages);
    const std::vector<std::string> records = TextRecords(text.text, text.pages);
    ASSERT_EQ(records.size(), (text.text.size() + 4095) / 4096);
    std::string joined;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string& record = records[i];
      const std::size_t tbs = BackwardSize(record, record.size());
      ASSERT_GT(tbs, 1u);
      ASSERT_LT(tbs, record.size());
      // The multibyte entry: its count byte says no bytes run on.
      const std::size_t textEnd = record.size() - tbs - 1;
      EXPECT_EQ(record[textEnd], '\0');
      if (i + 1 < records.size()) {
        EXPECT_EQ(textEnd, 4096u);
      }
      joined += record.substr(0, textEnd);
    }
    EXPECT_EQ(joined, text.text);
    EXPECT_EQ(kTrailingEntries, 0x3u);
  }
}

TEST(MobiText, APageSmallerThanTheScreenSitsInItsMiddleAtItsOwnSize) {
  Kf8PageLayout layout;
  layout.screenWidth = 1236;
  layout.screenHeight = 1648;
  layout.mime = "image/jpeg";
  const Kf8Text text = PageText("T", {{100, 1036, 1648}, {100, 1236, 1000}}, layout);
  EXPECT_NE(text.text.find("content=\"width=1236, height=1648\""), std::string::npos);
  EXPECT_EQ(text.text.find("content=\"width=1036"), std::string::npos);
  EXPECT_NE(text.text.find("position:absolute;left:100px;top:0px;margin:0;padding:0;width:1036px;"
                           "height:1648px;"),
            std::string::npos);
  EXPECT_NE(text.text.find("position:absolute;left:0px;top:324px;margin:0;padding:0;width:1236px;"
                           "height:1000px;"),
            std::string::npos);
  EXPECT_NE(text.text.find("kindle:embed:0001?mime=image/jpeg\" width=\"1036\" height=\"1648\""),
            std::string::npos);
}

}  // namespace
