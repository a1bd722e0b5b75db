/*
 * Checks that page names are zero-padded to six digits and that longer positions keep every digit.
 */
#include "book/page_file.h"

#include <gtest/gtest.h>

namespace {

TEST(PageFile, NamesPagesBySixDigitPositions) {
  EXPECT_EQ(PageEntryName(0), "000000.png");
  EXPECT_EQ(PageEntryName(7), "000007.png");
  EXPECT_EQ(PageEntryName(123456), "123456.png");
  EXPECT_EQ(PageEntryName(1000000), "1000000.png");
}

}  // namespace
