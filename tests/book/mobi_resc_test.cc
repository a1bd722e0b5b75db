// Every page's side in a two-page view: alternating from where the book
// opens, the halves of a split spread facing each other.
#include <gtest/gtest.h>

#include "book/mobi_resc.h"

namespace {

TEST(MobiResc, EveryPageTakesASideAndASplitSpreadFacesItself) {
  const std::string L = "page-spread-left";
  const std::string R = "page-spread-right";
  struct Case {
    const char* name;
    std::vector<int> halves;
    bool rightToLeft;
    std::vector<std::string> spreads;
  };
  const Case cases[] = {
      {"left to right opens on the right", {0, 0, 0}, false, {R, L, R}},
      {"right to left opens on the left", {0, 0, 0}, true, {L, R, L}},
      // The spread's first half would fall on the wrong side: it moves over.
      {"left to right, spread after the cover", {0, 1, 2, 0}, false, {R, L, R, L}},
      {"left to right, spread on an odd page", {0, 0, 1, 2, 0}, false, {R, L, L, R, L}},
      {"right to left, spread on an odd page", {0, 0, 1, 2}, true, {L, R, R, L}},
      {"right to left, spread after the cover", {0, 1, 2}, true, {L, R, L}},
      {"two spreads in a row", {1, 2, 1, 2}, true, {R, L, R, L}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PageSpreads(c.halves, c.rightToLeft), c.spreads);
  }
}

TEST(MobiResc, TheRecordHoldsTheSpineWithEachPagesSpreadAndItsOwnSize) {
  const std::string record = RescRecord({"page-spread-left", "page-spread-right"}, true);
  ASSERT_EQ(record.substr(0, 4), "RESC");
  const std::size_t xml = record.find('<');
  ASSERT_NE(xml, std::string::npos);
  const std::string text = record.substr(xml, record.size() - xml - 1);
  EXPECT_EQ(record.back(), '\0');
  // The size field, base 32, counts the XML.
  const std::size_t equals = record.find('=', 16);
  const std::size_t amp = record.find('&', equals);
  EXPECT_EQ(std::stoul(record.substr(equals + 1, amp - equals - 1), nullptr, 32), text.size());
  EXPECT_NE(text.find("page-progression-direction=\"rtl\""), std::string::npos);
  EXPECT_NE(text.find("<itemref idref=\"page0000\" skelid=\"0\" properties=\"page-spread-left\"/>"
                      "<itemref idref=\"page0001\" skelid=\"1\" properties=\"page-spread-right\"/>"),
            std::string::npos);
}

}  // namespace
