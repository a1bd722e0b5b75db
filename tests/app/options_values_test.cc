#include "app/options_values.h"

#include <climits>

#include <gtest/gtest.h>

TEST(DialogColorTableText, ShowsEachLevelAsUpperCaseGrayJoinedByCommaAndSpace) {
  std::vector<int> defaults;
  for (int k = 0; k < 16; ++k) defaults.push_back(17 * k);
  EXPECT_EQ(DialogColorTableText(defaults),
            "000000, 111111, 222222, 333333, 444444, 555555, 666666, 777777, 888888, 999999, "
            "AAAAAA, BBBBBB, CCCCCC, DDDDDD, EEEEEE, FFFFFF");
  // The first entry is upper case too, unlike the settings file's form.
  EXPECT_EQ(DialogColorTableText({255, 0}), "FFFFFF, 000000");
  // Only a level's low 8 bits are a gray value.
  EXPECT_EQ(DialogColorTableText({300, -1}), "2C2C2C, FFFFFF");
  EXPECT_EQ(DialogColorTableText({}), "");
}

TEST(LeadingNumber, ReadsTheLeadingDigitsOnly) {
  const struct {
    const char* text;
    int value;
  } cases[] = {
      {"", 0},          {"0", 0},         {"800", 800},      {"0600", 600},
      {"12px", 12},     {"px12", 0},      {" 12", 0},        {"-5", 0},
      {"2147483647", INT_MAX},            {"99999999999999999999", INT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ThreadCountFromText, IsAtLeastOne) {
  EXPECT_EQ(ThreadCountFromText(""), 1);
  EXPECT_EQ(ThreadCountFromText("0"), 1);
  EXPECT_EQ(ThreadCountFromText("1"), 1);
  EXPECT_EQ(ThreadCountFromText("16"), 16);
}
