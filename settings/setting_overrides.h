#ifndef VELLORA_SETTINGS_SETTING_OVERRIDES_H
#define VELLORA_SETTINGS_SETTING_OVERRIDES_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/conversion_settings.h"

// Sets one settings-file key from outside the file, e.g. the command line's
// "--set ImageProcessing.tightness=3". `path` is "section.key" as in the file
// (case counts) and `value` is read as the file reads it, taken unchanged
// (no trimming). Where the file would quietly skip a value, this is an error:
// an unknown key or a flag or integer that does not convert gives a message
// and leaves the record as it was.
std::optional<std::string> ApplySettingOverride(ConversionSettings& settings,
                                                const std::string& path,
                                                const std::string& value);

// Every key as "section.key" with the value the settings file would hold for
// `settings`, in file order; for help texts and for showing the settings in use.
std::vector<std::pair<std::string, std::string>> SettingValues(
    const ConversionSettings& settings);

#endif
