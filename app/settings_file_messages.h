#ifndef VELLORA_APP_SETTINGS_FILE_MESSAGES_H
#define VELLORA_APP_SETTINGS_FILE_MESSAGES_H

#include <optional>
#include <string>
#include <vector>

#include "settings/conversion_settings.h"

class QWidget;

// The window keeps its settings in this file, in the current folder.
inline constexpr const char kSettingsFileName[] = "defaults.ini";

// The settings file for the window: a file that cannot be read or written is
// told in a message over `owner`, and the program goes on with the record as
// it is. Values that the settings rules refuse are told and not taken, keys
// that are no setting are told with their lines (one message for both).
void LoadSettingsOrTell(QWidget* owner, ConversionSettings& settings, const std::string& fileName);
// False (after the message) when the file could not be written.
bool SaveSettingsOrTell(QWidget* owner, const ConversionSettings& settings,
                        const std::string& fileName);

// What that message says: the values not taken ("section.key: value") and
// the lines naming no setting; nothing when there are none.
std::optional<std::string> SettingsFileFindingsText(const std::string& fileName,
                                                    const std::vector<std::string>& rejected,
                                                    const std::vector<std::string>& unknownKeys);

// What a failed save says: the file's full path and the system's reason
// (`libraryWords` when the system sees none).
std::string SaveFailureText(const std::string& fileName, const std::string& libraryWords);

#endif
