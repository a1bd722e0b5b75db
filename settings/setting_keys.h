#ifndef VELLORA_SETTINGS_SETTING_KEYS_H
#define VELLORA_SETTINGS_SETTING_KEYS_H

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "settings/conversion_settings.h"

// One key of the settings file and the record field it stands for. The type
// of the field decides how the value is read and written: a flag, an integer,
// a number, a text, the colour table, or a choice (setting_choices.h).
struct SettingKey {
  using Field = std::variant<bool ConversionSettings::*, int ConversionSettings::*,
                             double ConversionSettings::*, std::string ConversionSettings::*,
                             std::vector<int> ConversionSettings::*,
                             SpreadHandling ConversionSettings::*, LevelsMode ConversionSettings::*,
                             TrimMode ConversionSettings::*, FormatSetting ConversionSettings::*>;

  const char* section;
  const char* key;
  Field field;
  // The first eighteen keys are always written, so a default record keeps
  // the bytes it always had; the later ones only when they differ from
  // their default.
  bool writtenWhenDefault = true;
  // The values an integer key takes, both ends included. Every reader keeps
  // to it: the settings file, --set, the settings dialog's trackbars.
  int lowest = INT_MIN;
  int highest = INT_MAX;
};

// Pixels: more than a scan's widest white border is never meant.
inline constexpr int kMostTightness = 100;

// Every key of the settings file, in the order the file is written and read.
// `dither` is kept under both Color and ImageProcessing; a file may hold
// either or both, and when both are there the later one decides.
// `removeBlanks` is an integer field, so it is written as 1 or 0, not as a flag.
inline constexpr std::array<SettingKey, 29> kSettingKeys = {{
    {"output", "createKindleFiles", &ConversionSettings::createKindleFiles},
    {"output", "deviceHeight", &ConversionSettings::deviceHeight},
    {"output", "deviceWidth", &ConversionSettings::deviceWidth},
    {"output", "landscapeOutput", &ConversionSettings::landscapeOutput},
    {"output", "crusherOptions", &ConversionSettings::crusherOptions},
    {"output", "usePngcrush", &ConversionSettings::usePngcrush},
    {"general", "numberOfThreads", &ConversionSettings::numberOfThreads, true, 1},
    {"Color", "keepOriginalColors", &ConversionSettings::keepOriginalColors},
    {"Color", "keepColorPictures", &ConversionSettings::keepColorPictures},
    {"Color", "targetPixels", &ConversionSettings::targetPixels},
    {"Color", "dither", &ConversionSettings::dither},
    {"ImageProcessing", "dither", &ConversionSettings::dither},
    {"ImageProcessing", "removeBlanks", &ConversionSettings::removeBlanks},
    {"ImageProcessing", "rotateLandscapeImages", &ConversionSettings::rotateLandscapeImages},
    {"ImageProcessing", "imageInterpolation", &ConversionSettings::imageInterpolation, true, 1, 6},
    {"ImageProcessing", "tightness", &ConversionSettings::tightness, true, 0, kMostTightness},
    {"ImageProcessing", "detectionTolerance", &ConversionSettings::detectionTolerance, true, 0, 100},
    {"ImageProcessing", "pixelThreshold", &ConversionSettings::pixelThreshold, true, 0, 255},
    {"input", "allImageTypes", &ConversionSettings::allImageTypes, false},
    {"output", "format", &ConversionSettings::format, false},
    {"output", "device", &ConversionSettings::device, false},
    {"output", "pngBitDepth", &ConversionSettings::pngBitDepth, false},
    {"ImageProcessing", "spreads", &ConversionSettings::spreads, false},
    {"ImageProcessing", "rightToLeft", &ConversionSettings::rightToLeft, false},
    {"ImageProcessing", "levels", &ConversionSettings::levels, false},
    {"ImageProcessing", "gamma", &ConversionSettings::gamma, false},
    {"ImageProcessing", "trim", &ConversionSettings::trim, false},
    {"ImageProcessing", "webtoon", &ConversionSettings::webtoon, false},
    {"output", "kindleBookType", &ConversionSettings::kindleBookType, false},
}};

// Why `value`, read as the key's integer, lies outside the key's range
// ("ImageProcessing.tightness takes a number from 0 to 100, not \"-3\""), or
// nothing: also for a key without a range or a value that is no integer.
std::optional<std::string> SettingRangeProblem(const SettingKey& key, const std::string& value);

// True when `settings` holds the default value of `key`.
bool HoldsDefault(const SettingKey& key, const ConversionSettings& settings);

// "section.key", the key's path in the tree and its name on the command line.
std::string SettingPath(const SettingKey& key);

// The key whose path is `path` (case counts), or nullptr.
const SettingKey* FindSettingKey(const std::string& path);

// What the key's values look like, for messages: "a flag (true, false, 1 or 0)",
// "an integer", "a number", "a text", "a colour table" or "one of its words".
const char* SettingValueForm(const SettingKey& key);

// Copies the key's value from `tree` into its field. A flag or integer that
// is absent or does not convert wholly, or a word that is none of its
// choice's, leaves the field as it was, and the result is false. An absent text keeps the field too; an absent colour table
// rebuilds the levels from kDefaultColorTableText. The result is true
// whenever the tree held a value that was taken.
bool ReadSettingKey(const boost::property_tree::ptree& tree, const SettingKey& key,
                    ConversionSettings& settings);

// Stores the key's field in `tree`: flags as "true"/"false", integers in
// decimal, numbers in decimal with at most 15 significant digits (so 0.1
// stays "0.1"), texts unchanged, the levels as ColorTableText, a choice as
// its word.
void WriteSettingKey(boost::property_tree::ptree& tree, const SettingKey& key,
                     const ConversionSettings& settings);

#endif
