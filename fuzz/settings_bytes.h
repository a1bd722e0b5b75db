#ifndef VELLORA_FUZZ_SETTINGS_BYTES_H
#define VELLORA_FUZZ_SETTINGS_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "settings/color_table.h"
#include "settings/conversion_settings.h"
#include "settings/settings_file.h"

inline auto SettingsFields(const ConversionSettings& s) {
  return std::tie(s.keepOriginalColors, s.keepColorPictures, s.targetPixels, s.dither,
                  s.rotateLandscapeImages, s.imageInterpolation, s.tightness, s.detectionTolerance,
                  s.pixelThreshold, s.usePngcrush, s.crusherOptions, s.landscapeOutput,
                  s.createKindleFiles, s.deviceHeight, s.deviceWidth, s.numberOfThreads,
                  s.removeBlanks);
}

// One fuzz input for the settings reader, shared by the fuzzer and the test
// that replays what it found. The bytes are read twice: as a whole settings
// file (LoadSettingsFile works on a file name, so they go to
// folder/defaults.ini first) and as a colour-table text. Returns an empty
// text when every property held, else what broke:
//   - a colour table always yields at least one level, each 0..255, sorted;
//   - writing the levels out and parsing them again gives the same levels;
//   - a record loaded from the file, saved and loaded again, is unchanged.
inline std::string CheckSettingsBytes(const std::uint8_t* data, std::size_t size,
                                      const std::string& folder) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::vector<int> levels;
  ParseColorTable(text, levels);
  if (levels.empty()) return "the colour table gave no level";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] < 0 || levels[i] > 255) return "a level outside 0..255";
    if (i > 0 && levels[i - 1] > levels[i]) return "the levels are not sorted";
  }
  std::vector<int> again;
  ParseColorTable(ColorTableText(levels), again);
  if (again != levels) return "the colour table does not survive writing and reading";

  const std::string path = folder + "/defaults.ini";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "";
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  ConversionSettings loaded;
  const bool parsed = !LoadSettingsFile(loaded, path).has_value();
  std::string problem;
  if (parsed) {
    if (loaded.targetPixels.empty()) problem = "the file gave an empty level table";
    if (!SaveSettingsFile(loaded, path).has_value()) {
      ConversionSettings reloaded;
      if (LoadSettingsFile(reloaded, path).has_value()) {
        problem = "a saved file cannot be read back";
      } else if (SettingsFields(reloaded) != SettingsFields(loaded)) {
        problem = "a saved file reads back differently";
      }
    }
  }
  std::remove(path.c_str());
  return problem;
}

#endif
