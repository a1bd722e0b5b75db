#include "settings/color_table.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/conversion_settings.h"

namespace {

struct ParseCase {
  std::string text;
  std::vector<int> levels;
};

TEST(ParseColorTable, ReadsEntriesAsTheirLastTwoHexDigitsSorted) {
  const ParseCase cases[] = {
      {"ffffff,000000,808080", {0, 128, 255}},
      {"a1b2c3", {195}},
      {"ff", {255}},
      {" 808080", {128}},
      {"\t7f", {127}},
      {"ABCDEF,abcdef", {239, 239}},
      {"111111,000000,111111", {0, 17, 17}},
      // The options dialog's form: ", " between upper-case entries.
      {"000000, 111111, AAAAAA", {0, 17, 170}},
      // Reading stops at the first non-hex character.
      {"12xyz", {18}},
      // A colour picker's "#RRGGBB".
      {"#000000, #808080,#FFFFFF", {0, 128, 255}},
      {" #7f", {127}},
      {"##80", {0}},
      {"fff00g", {0}},
      {"80 80", {128}},
      {"0x1f", {0}},
      // Entries that are no hex number still count, as level 0.
      {"", {0}},
      {"xyz", {0}},
      {"-1", {0}},
      {"10,,20", {0, 16, 32}},
      {",", {0, 0}},
      // Numbers beyond 32 bits keep their last two digits.
      {"ffffffff", {255}},
      {"123456789abcdef0123", {35}},
  };
  for (const ParseCase& c : cases) {
    std::vector<int> levels = {1, 2, 3, 4, 5};
    ParseColorTable(c.text, levels);
    EXPECT_EQ(levels, c.levels) << '"' << c.text << '"';
  }
}

TEST(ParseColorTable, DefaultTextGivesTheRecordsDefaultLevels) {
  std::vector<int> levels;
  ParseColorTable(kDefaultColorTableText, levels);
  EXPECT_EQ(levels, ConversionSettings().targetPixels);
}

// Each of these reads as some table, and the bad ones as black pages:
// the strict readers must tell them apart.
TEST(ColorTableProblem, AcceptsHexEntriesOnlyAndAtLeastTwoLevels) {
  for (const char* good : {"000000,ffffff", "ff,0", "000000, 111111, AAAAAA", " 7f\t,80",
                           "a1b2c3,000000", "123456789abcdef0123,00",
                           "#000000, #808080, #FFFFFF", "#00,ff"}) {
    EXPECT_EQ(ColorTableProblem(good), std::nullopt) << '"' << good << '"';
  }
  const std::pair<const char*, const char*> bad[] = {
      {"", "no colour given"},         {"   ", "no colour given"},
      {"zzz", "\"zzz\""},             {"12,zz", "\"zz\""},
      {"10,,20", "\"\""},             {",", "\"\""},
      {"80 80", "\"80 80\""},         {"0x1f", "\"0x1f\""},
      {"-1", "\"-1\""},               {"##808080", "\"##808080\""},
      {"ffffff,000000,", "\"\""},     {"# 80,00", "\"# 80\""},
      // One gray level paints every page in it.
      {"000000", "only one gray level"}, {"ff", "only one gray level"},
      {"#808080", "only one gray level"}, {"000000,000000", "only one gray level"},
      {"a1b2c3,c3", "only one gray level"},
  };
  for (const auto& [text, named] : bad) {
    const std::optional<std::string> problem = ColorTableProblem(text);
    ASSERT_TRUE(problem.has_value()) << '"' << text << '"';
    EXPECT_NE(problem->find(named), std::string::npos) << *problem;
  }
}

TEST(ColorTableText, FirstEntryLowerCaseLaterOnesUpperCaseInListOrder) {
  EXPECT_EQ(ColorTableText(ConversionSettings().targetPixels),
            "000000,111111,222222,333333,444444,555555,666666,777777,"
            "888888,999999,AAAAAA,BBBBBB,CCCCCC,DDDDDD,EEEEEE,FFFFFF");
  EXPECT_EQ(ColorTableText({255, 0, 171}), "ffffff,000000,ABABAB");
  EXPECT_EQ(ColorTableText({10}), "0a0a0a");
  EXPECT_EQ(ColorTableText({300}), "2c2c2c");
  EXPECT_EQ(ColorTableText({}), "");
}

TEST(ColorTableText, ParsesBackToTheSameSortedLevels) {
  const std::vector<int> levels = {0, 1, 9, 9, 10, 127, 160, 254, 255};
  std::vector<int> parsed;
  ParseColorTable(ColorTableText(levels), parsed);
  EXPECT_EQ(parsed, levels);
}

}  // namespace
