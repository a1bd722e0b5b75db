#ifndef VELLORA_SETTINGS_SETTINGS_FILE_H
#define VELLORA_SETTINGS_SETTINGS_FILE_H

#include <optional>
#include <string>

#include "engine/conversion_settings.h"

// Both operations throw nothing: a failure comes back as the text of the
// library that failed (for the INI parser: file name, line in parentheses
// where there is one, ": " and the problem), std::nullopt means success.

// Fills `settings` from the INI file `fileName` as far as the file has
// values (keys and reading rules: setting_keys.h). When nothing of that name
// exists, an empty file is created first, so the user finds where the
// settings live. A file that cannot be opened, read or parsed leaves every
// field as it was.
std::optional<std::string> LoadSettingsFile(ConversionSettings& settings,
                                            const std::string& fileName);

// Replaces `fileName` with the whole record: four sections, eighteen keys,
// CR LF line ends, nothing else, whatever the file held before. The text goes
// to "<fileName>.new" first and then takes the file's place, so a save that
// fails leaves the previous file as it was (a symbolic link is followed and
// the file it names is replaced).
std::optional<std::string> SaveSettingsFile(const ConversionSettings& settings,
                                            const std::string& fileName);

#endif
