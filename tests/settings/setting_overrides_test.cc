#include "settings/setting_overrides.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/book_formats.h"
#include "settings/conversion_settings.h"
#include "settings/device_profiles.h"
#include "settings_test_support.h"

namespace {

struct OverrideCase {
  std::string path;
  std::string value;
  std::function<void(ConversionSettings&)> change;
};

TEST(ApplySettingOverride, SetsTheFieldOfTheNamedKeyAsTheFileWouldReadIt) {
  const OverrideCase cases[] = {
      {"ImageProcessing.tightness", "3", [](ConversionSettings& s) { s.tightness = 3; }},
      {"ImageProcessing.pixelThreshold", "255",
       [](ConversionSettings& s) { s.pixelThreshold = 255; }},
      {"ImageProcessing.tightness", "100", [](ConversionSettings& s) { s.tightness = 100; }},
      {"ImageProcessing.detectionTolerance", "40",
       [](ConversionSettings& s) { s.detectionTolerance = 40; }},
      {"ImageProcessing.imageInterpolation", "1",
       [](ConversionSettings& s) { s.imageInterpolation = 1; }},
      {"Color.targetPixels", "#000000, #808080, #FFFFFF",
       [](ConversionSettings& s) { s.targetPixels = {0, 128, 255}; }},
      {"general.numberOfThreads", "2", [](ConversionSettings& s) { s.numberOfThreads = 2; }},
      {"ImageProcessing.removeBlanks", "0", [](ConversionSettings& s) { s.removeBlanks = 0; }},
      {"output.usePngcrush", "1", [](ConversionSettings& s) { s.usePngcrush = true; }},
      {"output.createKindleFiles", "false",
       [](ConversionSettings& s) { s.createKindleFiles = false; }},
      {"Color.dither", "0", [](ConversionSettings& s) { s.dither = false; }},
      {"ImageProcessing.dither", "false", [](ConversionSettings& s) { s.dither = false; }},
      {"Color.targetPixels", "ff, 00,80", [](ConversionSettings& s) { s.targetPixels = {0, 128, 255}; }},
      {"output.crusherOptions", " -brute ", [](ConversionSettings& s) { s.crusherOptions = " -brute "; }},
      {"output.format", "kepub", [](ConversionSettings& s) { s.format = BookFormat::kKepub; }},
      {"ImageProcessing.spreads", "split", [](ConversionSettings& s) { s.spreads = SpreadHandling::kSplit; }},
      {"output.pngBitDepth", "4", [](ConversionSettings& s) { s.pngBitDepth = 4; }},
      {"ImageProcessing.levels", "auto", [](ConversionSettings& s) { s.levels = LevelsMode::kAuto; }},
      {"ImageProcessing.trim", "tolerant", [](ConversionSettings& s) { s.trim = TrimMode::kTolerant; }},
      {"ImageProcessing.webtoon", "true", [](ConversionSettings& s) { s.webtoon = true; }},
      {"ImageProcessing.gamma", "2.2", [](ConversionSettings& s) { s.gamma = 2.2; }},
      {"ImageProcessing.gamma", "0.1", [](ConversionSettings& s) { s.gamma = 0.1; }},
      {"ImageProcessing.gamma", "10", [](ConversionSettings& s) { s.gamma = 10; }},
      {"general.numberOfThreads", "1000", [](ConversionSettings& s) { s.numberOfThreads = 1000; }},
  };
  for (const OverrideCase& c : cases) {
    SCOPED_TRACE(c.path + "=" + c.value);
    ConversionSettings expected;
    c.change(expected);
    ConversionSettings settings;
    EXPECT_EQ(ApplySettingOverride(settings, c.path, c.value), std::nullopt);
    EXPECT_EQ(settings, expected);
  }
}

TEST(ApplySettingOverride, EveryListedKeyTakesItsListedValue) {
  // The device goes first: it sets the screen size, which the listed sizes
  // then override, as --device before --set does on the command line.
  // An id of the device table: an unknown one is refused.
  ConversionSettings changed = ChangedSettings();
  changed.device = DeviceProfiles().back().id;
  auto values = SettingValues(changed);
  std::stable_partition(values.begin(), values.end(),
                        [](const auto& entry) { return entry.first == "output.device"; });
  ConversionSettings settings;
  for (const auto& [path, value] : values) {
    EXPECT_EQ(ApplySettingOverride(settings, path, value), std::nullopt) << path;
  }
  EXPECT_EQ(settings, changed);
}

// Every profile of the table: its size, and colour pictures for a colour
// screen only, whatever an earlier device or the file said (a gray screen
// takes colour away); the choice of no device leaves the size alone.
TEST(ApplySettingOverride, ADeviceBringsItsScreenFromItsProfile) {
  int profiles = 0;
  for (const bool colourBefore : {false, true}) {
    for (const DeviceProfile& profile : DeviceProfiles()) {
      ++profiles;
      SCOPED_TRACE(std::string(profile.id) + (colourBefore ? ", colour before" : ""));
      ConversionSettings expected = ChangedSettings();
      expected.keepColorPictures = colourBefore;
      ConversionSettings settings = expected;
      expected.device = profile.id;
      expected.deviceWidth = profile.width;
      expected.deviceHeight = profile.height;
      expected.keepColorPictures = profile.color;
      EXPECT_EQ(ApplySettingOverride(settings, "output.device", profile.id), std::nullopt);
      EXPECT_EQ(settings, expected);
      ConversionSettings applied = ChangedSettings();
      applied.keepColorPictures = colourBefore;
      ApplyDevice(applied, profile);
      EXPECT_EQ(applied, expected) << "the same as ApplyDevice";
    }
  }
  EXPECT_GT(profiles, 2);

  ConversionSettings settings = ChangedSettings();
  ConversionSettings expected = ChangedSettings();
  expected.device = "";
  EXPECT_EQ(ApplySettingOverride(settings, "output.device", ""), std::nullopt);
  EXPECT_EQ(settings, expected);
}

struct RejectedCase {
  std::string path;
  std::string value;
  std::string message;
};

TEST(ApplySettingOverride, RejectsUnknownKeysAndValuesThatDoNotConvert) {
  const RejectedCase cases[] = {
      {"ImageProcessing.tightness", "5 px",
       "ImageProcessing.tightness takes an integer, not \"5 px\""},
      {"output.deviceHeight", "2147483648",
       "output.deviceHeight takes an integer, not \"2147483648\""},
      {"ImageProcessing.removeBlanks", "true",
       "ImageProcessing.removeBlanks takes an integer, not \"true\""},
      {"output.usePngcrush", "yes",
       "output.usePngcrush takes a flag (true, false, 1 or 0), not \"yes\""},
      {"Color.dither", "True", "Color.dither takes a flag (true, false, 1 or 0), not \"True\""},
      {"Output.deviceHeight", "1", "unknown setting \"Output.deviceHeight\""},
      {"deviceHeight", "1", "unknown setting \"deviceHeight\""},
      {"output.deviceHeight.x", "1", "unknown setting \"output.deviceHeight.x\""},
      {"", "1", "unknown setting \"\""},
      // Values that convert but are none of the choices, or would ruin every page.
      {"general.numberOfThreads", "0",
       "general.numberOfThreads takes a number of 1 or more, not \"0\""},
      {"general.numberOfThreads", "-1",
       "general.numberOfThreads takes a number of 1 or more, not \"-1\""},
      {"output.deviceWidth", "99999999999",
       "output.deviceWidth takes an integer, not \"99999999999\""},
      {"output.format", "lit", "output.format takes auto, folder, cbz, epub, kepub, azw3, mobi or pdf, not \"lit\""},
      {"output.format", "EPUB", "output.format takes auto, folder, cbz, epub, kepub, azw3, mobi or pdf, not \"EPUB\""},
      {"ImageProcessing.spreads", "", "ImageProcessing.spreads takes rotate, split or both, not \"\""},
      {"output.pngBitDepth", "16", "output.pngBitDepth takes 4 or 8, not \"16\""},
      {"output.pngBitDepth", "four", "output.pngBitDepth takes an integer, not \"four\""},
      {"ImageProcessing.levels", "on", "ImageProcessing.levels takes off or auto, not \"on\""},
      {"ImageProcessing.trim", "Tolerant",
       "ImageProcessing.trim takes exact or tolerant, not \"Tolerant\""},
      {"output.kindleBookType", "pdoc",
       "output.kindleBookType takes PDOC or EBOK, not \"pdoc\""},
      {"ImageProcessing.gamma", "0.09",
       "ImageProcessing.gamma takes a number from 0.1 to 10, not \"0.09\""},
      {"ImageProcessing.gamma", "10.5",
       "ImageProcessing.gamma takes a number from 0.1 to 10, not \"10.5\""},
      {"ImageProcessing.gamma", "-1",
       "ImageProcessing.gamma takes a number from 0.1 to 10, not \"-1\""},
      {"ImageProcessing.gamma", "nan", "ImageProcessing.gamma takes a number, not \"nan\""},
      {"ImageProcessing.gamma", "1.8x", "ImageProcessing.gamma takes a number, not \"1.8x\""},
      {"Color.targetPixels", "zzz", "Color.targetPixels: \"zzz\" is no hexadecimal colour (such as 808080)"},
      {"Color.targetPixels", "12,zz", "Color.targetPixels: \"zz\" is no hexadecimal colour (such as 808080)"},
      {"Color.targetPixels", "",
       "Color.targetPixels: no colour given: the table takes hexadecimal colours such as "
       "000000,808080,FFFFFF"},
      {"Color.targetPixels", "000000",
       "Color.targetPixels: \"000000\" names only one gray level: the table needs at least "
       "two, such as 000000,FFFFFF"},
      // Each key's range, from the one table every reader keeps to.
      {"ImageProcessing.pixelThreshold", "-300",
       "ImageProcessing.pixelThreshold takes a number from 0 to 255, not \"-300\""},
      {"ImageProcessing.pixelThreshold", "300",
       "ImageProcessing.pixelThreshold takes a number from 0 to 255, not \"300\""},
      {"ImageProcessing.detectionTolerance", "101",
       "ImageProcessing.detectionTolerance takes a number from 0 to 100, not \"101\""},
      {"ImageProcessing.tightness", "-3",
       "ImageProcessing.tightness takes a number from 0 to 100, not \"-3\""},
      {"ImageProcessing.imageInterpolation", "0",
       "ImageProcessing.imageInterpolation takes a number from 1 to 6, not \"0\""},
      {"output.device", "no-such-reader", "unknown device \"no-such-reader\""},
  };
  for (const RejectedCase& c : cases) {
    ConversionSettings settings = ChangedSettings();
    EXPECT_EQ(ApplySettingOverride(settings, c.path, c.value), c.message);
    EXPECT_EQ(settings, ChangedSettings()) << c.path;
  }
}

TEST(SettingValues, ListsEveryKeyInFileOrderWithTheirFileValues) {
  const auto values = SettingValues(ConversionSettings());
  ASSERT_EQ(values.size(), 29u);
  EXPECT_EQ(values.front(), std::make_pair(std::string("output.createKindleFiles"),
                                           std::string("true")));
  EXPECT_EQ(values[6], std::make_pair(std::string("general.numberOfThreads"), std::string("-1")));
  EXPECT_EQ(values[12], std::make_pair(std::string("ImageProcessing.removeBlanks"),
                                       std::string("1")));
  EXPECT_EQ(values[17], std::make_pair(std::string("ImageProcessing.pixelThreshold"),
                                       std::string("80")));
  EXPECT_EQ(values[19], std::make_pair(std::string("output.format"), std::string("folder")));
  EXPECT_EQ(values[23], std::make_pair(std::string("ImageProcessing.rightToLeft"),
                                       std::string("false")));
  EXPECT_EQ(values[24], std::make_pair(std::string("ImageProcessing.levels"), std::string("off")));
  EXPECT_EQ(values[25], std::make_pair(std::string("ImageProcessing.gamma"), std::string("1")));
  EXPECT_EQ(values[26], std::make_pair(std::string("ImageProcessing.trim"), std::string("exact")));
  EXPECT_EQ(values[27], std::make_pair(std::string("ImageProcessing.webtoon"), std::string("false")));
  EXPECT_EQ(values.back(), std::make_pair(std::string("output.kindleBookType"),
                                          std::string("PDOC")));
}

// Every word of every choice is read into its value and written back as it
// was read, so a saved file keeps the words its user wrote, byte for byte.
TEST(SettingValues, EveryChoiceWordIsWrittenBackAsItWasRead) {
  std::vector<std::pair<std::string, std::string>> words = {{"output.format", "auto"}};
  for (const BookFormatRow& row : BookFormats()) words.emplace_back("output.format", row.id);
  for (const char* word : {"rotate", "split", "both"}) {
    words.emplace_back("ImageProcessing.spreads", word);
  }
  for (const char* word : {"off", "auto"}) words.emplace_back("ImageProcessing.levels", word);
  for (const char* word : {"exact", "tolerant"}) words.emplace_back("ImageProcessing.trim", word);
  for (const auto& [path, word] : words) {
    ConversionSettings settings;
    ASSERT_EQ(ApplySettingOverride(settings, path, word), std::nullopt) << path << "=" << word;
    const auto values = SettingValues(settings);
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&path = path](const auto& value) { return value.first == path; });
    ASSERT_NE(found, values.end()) << path;
    EXPECT_EQ(found->second, word) << path;
  }
}

}  // namespace
