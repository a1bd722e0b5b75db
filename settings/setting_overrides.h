#ifndef VELLORA_SETTINGS_SETTING_OVERRIDES_H
#define VELLORA_SETTINGS_SETTING_OVERRIDES_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/conversion_settings.h"

// Sets one settings-file key from outside the file, e.g. the command line's
// "--set ImageProcessing.tightness=3". `path` is "section.key" as in the file
// (case counts) and `value` is read as the file reads it, taken unchanged
// (no trimming). Where the file would quietly skip or misread a value, this
// is an error that leaves the record as it was: an unknown key, a flag or
// integer that does not convert, a value outside its choices
// (SettingChoiceProblem, which covers the integer ranges too), an unknown
// device.
// output.device also takes the device's screen (ApplyDevice): deviceWidth
// and deviceHeight from its profile, and keepColorPictures on for a colour
// screen and off for any other; an empty id only clears the choice.
std::optional<std::string> ApplySettingOverride(ConversionSettings& settings,
                                                const std::string& path,
                                                const std::string& value);

// Why `value` cannot stand for the key at `path` even where it converts, or
// nothing: output.format other than "auto" and the format table's ids;
// ImageProcessing.spreads other than rotate, split or both;
// output.pngBitDepth other than 4 or 8; ImageProcessing.levels other than
// off or auto, ImageProcessing.trim other than exact or tolerant, an
// ImageProcessing.gamma outside 0.1..10; a Color.targetPixels that is no
// colour table (ColorTableProblem); an integer outside its key's range
// (SettingRangeProblem: a thread count below 1, a tightness outside 0..100,
// ...). A value that does not convert at all is
// not this function's business. The message names the key and the choices.
std::optional<std::string> SettingChoiceProblem(const std::string& path,
                                                const std::string& value);

// Every key as "section.key" with the value the settings file would hold for
// `settings`, in file order; for help texts and for showing the settings in use.
std::vector<std::pair<std::string, std::string>> SettingValues(
    const ConversionSettings& settings);

#endif
