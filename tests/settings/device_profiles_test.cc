#include "settings/device_profiles.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/setting_overrides.h"

namespace {

TEST(DeviceProfiles, IdsAreUniqueAndSafeForCommandLinesAndFiles) {
  const std::regex idPattern("[a-z0-9]+(-[a-z0-9]+)*");
  std::set<std::string> seen;
  for (const DeviceProfile& p : DeviceProfiles()) {
    EXPECT_TRUE(std::regex_match(p.id, idPattern)) << p.id;
    EXPECT_TRUE(seen.insert(p.id).second) << "twice: " << p.id;
    EXPECT_NE(std::string(p.name), "") << p.id;
  }
  EXPECT_GE(seen.size(), 20u);
}

TEST(DeviceProfiles, SizesArePortraitScreenPixels) {
  for (const DeviceProfile& p : DeviceProfiles()) {
    EXPECT_LT(p.width, p.height) << p.id;
    EXPECT_GE(p.width, 600) << p.id;
    EXPECT_LE(p.height, 3000) << p.id;
  }
}

TEST(DeviceProfiles, FindsEachProfileByItsIdOnly) {
  for (const DeviceProfile& p : DeviceProfiles()) {
    EXPECT_EQ(FindDeviceProfile(p.id), &p) << p.id;
  }
  const DeviceProfile* paperwhite = FindDeviceProfile("kindle-paperwhite-5");
  ASSERT_NE(paperwhite, nullptr);
  EXPECT_EQ(paperwhite->width, 1236);
  EXPECT_EQ(paperwhite->height, 1648);
  for (const char* unknown : {"", "kindle", "Kindle-Paperwhite-5", "kindle-paperwhite-5 ",
                              "kindle-paperwhite-50"}) {
    EXPECT_EQ(FindDeviceProfile(unknown), nullptr) << '"' << unknown << '"';
  }
}

// Settings and the app name some of these ids directly; the others were
// once wrong, were added later or are checked against their sources.
TEST(DeviceProfiles, RowsOtherCodeNamesOrThatWereCorrectedHaveTheirScreens) {
  struct Expected {
    const char* id;
    int width;
    int height;
    bool color;
  };
  for (const Expected& e : {Expected{"kobo-clara-2e", 1072, 1448, false},
                            Expected{"kobo-libra-colour", 1264, 1680, true},
                            Expected{"kobo-clara-colour", 1072, 1448, true},
                            Expected{"pocketbook-verse", 758, 1024, false},
                            Expected{"pocketbook-inkpad-4", 1404, 1872, false},
                            Expected{"kindle-paperwhite-6", 1272, 1696, false},
                            Expected{"kindle-colorsoft", 1272, 1696, true},
                            Expected{"kindle-scribe-2025", 1986, 2648, false},
                            Expected{"kindle-scribe-colorsoft", 1986, 2648, true},
                            Expected{"remarkable-paper-pro", 1620, 2160, true},
                            Expected{"remarkable-paper-pro-move", 954, 1696, true}}) {
    const DeviceProfile* p = FindDeviceProfile(e.id);
    ASSERT_NE(p, nullptr) << e.id;
    EXPECT_EQ(p->width, e.width) << e.id;
    EXPECT_EQ(p->height, e.height) << e.id;
    EXPECT_EQ(p->color, e.color) << e.id;
  }
}

// Each maker's devices take the format their own reader opens: a KF8 book on
// a Kindle, a kepub on a Kobo, a PDF on a reMarkable, and a CBZ on the
// readers (PocketBook, Boox) that open both comic archives and EPUB.
TEST(DeviceProfiles, NaturalFormatIsAKnownBookFormatChosenByMaker) {
  const struct {
    const char* prefix;
    const char* format;
  } makers[] = {{"kindle-", "mobi"}, {"kobo-", "kepub"}, {"remarkable-", "pdf"},
                {"pocketbook-", "cbz"}, {"boox-", "cbz"}};
  for (const DeviceProfile& p : DeviceProfiles()) {
    const std::string format = p.format;
    // A book file the settings know, never the folder or "auto" itself.
    EXPECT_EQ(SettingChoiceProblem("output.format", format), std::nullopt) << p.id;
    EXPECT_NE(format, "folder") << p.id;
    EXPECT_NE(format, "auto") << p.id;
    const std::string id = p.id;
    bool matched = false;
    for (const auto& maker : makers) {
      if (id.rfind(maker.prefix, 0) != 0) continue;
      matched = true;
      EXPECT_EQ(format, maker.format) << p.id;
    }
    EXPECT_TRUE(matched) << "no maker for " << p.id;
  }
}

TEST(DeviceProfiles, AutoFormatFollowsTheDeviceAndOtherFormatsStay) {
  const struct {
    const char* format;
    const char* device;
    const char* expected;
  } cases[] = {
      {"auto", "kindle-paperwhite-6", "mobi"},
      {"auto", "kindle-5", "mobi"},
      {"auto", "kobo-clara-bw", "kepub"},
      {"auto", "remarkable-2", "pdf"},
      {"auto", "pocketbook-era", "cbz"},
      {"auto", "", "folder"},
      {"auto", "no-such-reader", "folder"},
      {"epub", "kindle-paperwhite-6", "epub"},
      {"folder", "kobo-sage", "folder"},
      {"cbz", "", "cbz"},
  };
  for (const auto& c : cases) {
    ConversionSettings settings;
    settings.format = *ParseFormatSetting(c.format);
    settings.device = c.device;
    EXPECT_STREQ(BookFormatRowOf(EffectiveFormat(settings)).id, c.expected) << c.format << " on \"" << c.device << '"';
  }
}

TEST(DeviceProfiles, OutputFormatTakesAutoAndKeepsItAsSaid) {
  ConversionSettings settings;
  ASSERT_EQ(ApplySettingOverride(settings, "output.device", "kobo-elipsa-2e"), std::nullopt);
  ASSERT_EQ(ApplySettingOverride(settings, "output.format", "auto"), std::nullopt);
  EXPECT_EQ(settings.format, kAutoFormatSetting);
  EXPECT_EQ(EffectiveFormat(settings), BookFormat::kKepub);
  EXPECT_NE(ApplySettingOverride(settings, "output.format", "Auto"), std::nullopt);
  EXPECT_EQ(settings.format, kAutoFormatSetting);
}

TEST(DeviceProfiles, ListHasOneAlignedLinePerProfile) {
  const std::string text = DeviceListText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::istringstream lines(text);
  std::string line;
  std::size_t count = 0;
  std::size_t sizeColumn = std::string::npos;
  std::size_t nameColumn = std::string::npos;
  std::size_t formatColumn = std::string::npos;
  const auto& profiles = DeviceProfiles();
  while (std::getline(lines, line)) {
    ASSERT_LT(count, profiles.size());
    const DeviceProfile& p = profiles[count++];
    const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
    const std::regex shape(std::string("([a-z0-9-]+) {2,}([0-9]+x[0-9]+) {2,}(.+?) {2,}([a-z0-9]+)"));
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
    EXPECT_EQ(parts[1], p.id);
    EXPECT_EQ(parts[2], size);
    EXPECT_EQ(parts[3], p.name);
    EXPECT_EQ(parts[4], p.format);
    // Every line starts its size, its name and its format in the same column.
    const std::size_t thisSize = static_cast<std::size_t>(parts.position(2));
    const std::size_t thisName = static_cast<std::size_t>(parts.position(3));
    const std::size_t thisFormat = static_cast<std::size_t>(parts.position(4));
    if (sizeColumn == std::string::npos) {
      sizeColumn = thisSize;
      nameColumn = thisName;
      formatColumn = thisFormat;
    }
    EXPECT_EQ(thisSize, sizeColumn) << line;
    EXPECT_EQ(thisName, nameColumn) << line;
    EXPECT_EQ(thisFormat, formatColumn) << line;
  }
  EXPECT_EQ(count, profiles.size());
}

}  // namespace
