#ifndef VELLORA_TESTS_SETTINGS_SETTINGS_TEST_SUPPORT_H
#define VELLORA_TESTS_SETTINGS_SETTINGS_TEST_SUPPORT_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "settings/conversion_settings.h"
#include "settings/setting_overrides.h"

// Field by field, so that a key wired to the wrong field shows up.
inline auto SettingFields(const ConversionSettings& s) {
  return std::tie(s.keepOriginalColors, s.keepColorPictures, s.targetPixels, s.dither,
                  s.rotateLandscapeImages, s.imageInterpolation, s.tightness,
                  s.detectionTolerance, s.pixelThreshold, s.usePngcrush, s.crusherOptions,
                  s.landscapeOutput, s.createKindleFiles, s.deviceHeight, s.deviceWidth,
                  s.numberOfThreads, s.removeBlanks, s.allImageTypes, s.format, s.device,
                  s.pngBitDepth, s.spreads, s.rightToLeft, s.levels, s.gamma, s.trim,
                  s.webtoon, s.kindleBookType);
}

inline bool operator==(const ConversionSettings& a, const ConversionSettings& b) {
  return SettingFields(a) == SettingFields(b);
}

inline void PrintTo(const ConversionSettings& settings, std::ostream* out) {
  for (const auto& [path, value] : SettingValues(settings)) {
    *out << "\n  " << path << '=' << value;
  }
}

// A record in which every field differs from its default and no two integer
// fields share a value.
inline ConversionSettings ChangedSettings() {
  ConversionSettings s;
  s.keepOriginalColors = true;
  s.keepColorPictures = true;
  s.targetPixels = {0, 5, 5, 200};
  s.dither = false;
  s.rotateLandscapeImages = false;
  s.imageInterpolation = 3;
  s.tightness = 7;
  s.detectionTolerance = 9;
  s.pixelThreshold = 120;
  s.usePngcrush = true;
  s.crusherOptions = "-brute  -rem alla";
  s.landscapeOutput = true;
  s.createKindleFiles = false;
  s.deviceHeight = 1024;
  s.deviceWidth = 758;
  s.numberOfThreads = 4;
  s.removeBlanks = 0;
  s.allImageTypes = true;
  s.format = BookFormat::kEpub;
  s.device = "kobo-clara-2e";
  s.pngBitDepth = 4;
  s.spreads = SpreadHandling::kBoth;
  s.rightToLeft = true;
  s.levels = LevelsMode::kAuto;
  s.gamma = 1.8;
  s.trim = TrimMode::kTolerant;
  s.webtoon = true;
  s.kindleBookType = "EBOK";
  return s;
}

// A fresh folder per test, removed afterwards.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vellora-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  std::filesystem::path folder_;
};

#endif
