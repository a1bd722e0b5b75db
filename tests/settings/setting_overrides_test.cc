#include "settings/setting_overrides.h"

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/conversion_settings.h"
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
      {"ImageProcessing.pixelThreshold", "-300",
       [](ConversionSettings& s) { s.pixelThreshold = -300; }},
      {"general.numberOfThreads", "2", [](ConversionSettings& s) { s.numberOfThreads = 2; }},
      {"ImageProcessing.removeBlanks", "0", [](ConversionSettings& s) { s.removeBlanks = 0; }},
      {"output.usePngcrush", "1", [](ConversionSettings& s) { s.usePngcrush = true; }},
      {"output.createKindleFiles", "false",
       [](ConversionSettings& s) { s.createKindleFiles = false; }},
      {"Color.dither", "0", [](ConversionSettings& s) { s.dither = false; }},
      {"ImageProcessing.dither", "false", [](ConversionSettings& s) { s.dither = false; }},
      {"Color.targetPixels", "ff, 00,80", [](ConversionSettings& s) { s.targetPixels = {0, 128, 255}; }},
      {"output.crusherOptions", " -brute ", [](ConversionSettings& s) { s.crusherOptions = " -brute "; }},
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
  ConversionSettings settings;
  for (const auto& [path, value] : SettingValues(ChangedSettings())) {
    EXPECT_EQ(ApplySettingOverride(settings, path, value), std::nullopt) << path;
  }
  EXPECT_EQ(settings, ChangedSettings());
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
  };
  for (const RejectedCase& c : cases) {
    ConversionSettings settings = ChangedSettings();
    EXPECT_EQ(ApplySettingOverride(settings, c.path, c.value), c.message);
    EXPECT_EQ(settings, ChangedSettings()) << c.path;
  }
}

TEST(SettingValues, ListsEveryKeyInFileOrderWithTheirFileValues) {
  const auto values = SettingValues(ConversionSettings());
  ASSERT_EQ(values.size(), 24u);
  EXPECT_EQ(values.front(), std::make_pair(std::string("output.createKindleFiles"),
                                           std::string("true")));
  EXPECT_EQ(values[6], std::make_pair(std::string("general.numberOfThreads"), std::string("-1")));
  EXPECT_EQ(values[12], std::make_pair(std::string("ImageProcessing.removeBlanks"),
                                       std::string("1")));
  EXPECT_EQ(values[17], std::make_pair(std::string("ImageProcessing.pixelThreshold"),
                                       std::string("80")));
  EXPECT_EQ(values[19], std::make_pair(std::string("output.format"), std::string("folder")));
  EXPECT_EQ(values.back(), std::make_pair(std::string("ImageProcessing.rightToLeft"),
                                          std::string("false")));
}

}  // namespace
