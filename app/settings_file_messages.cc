#include "app/settings_file_messages.h"

#include "platform/message_box.h"
#include "settings/settings_file.h"

void LoadSettingsOrTell(QWidget* owner, ConversionSettings& settings, const std::string& fileName) {
  if (auto error = LoadSettingsFile(settings, fileName)) {
    ShowMessage(owner,
                "The settings file could not be read, so its settings are not in use:\n" + *error);
  }
}

bool SaveSettingsOrTell(QWidget* owner, const ConversionSettings& settings,
                        const std::string& fileName) {
  if (auto error = SaveSettingsFile(settings, fileName)) {
    ShowMessage(owner, "The settings are applied, but they could not be saved:\n" + *error);
    return false;
  }
  return true;
}
