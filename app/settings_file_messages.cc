#include "app/settings_file_messages.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

std::string FullPath(const std::string& fileName) {
  std::error_code error;
  const fs::path full = fs::absolute(fileName, error);
  return error ? fileName : full.lexically_normal().string();
}

// The settings library says only that the file could not be opened; the
// user needs the system's reason to mend it. Asked again here, without
// creating or changing anything: the file itself, else its folder.
std::string SystemReason(const std::string& fullPath, const std::string& libraryWords) {
  std::error_code error;
  if (fs::is_directory(fullPath, error)) return std::strerror(EISDIR);
  if (fs::exists(fullPath, error)) {
    const int descriptor = ::open(fullPath.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    ::close(descriptor);
  }
  const std::string folder = fs::path(fullPath).parent_path().string();
  if (::access(folder.c_str(), W_OK) != 0) return std::strerror(errno);
  return libraryWords;
}

}  // namespace

std::string SaveFailureText(const std::string& fileName, const std::string& libraryWords) {
  const std::string full = FullPath(fileName);
  return "The settings are applied, but they could not be saved to " + full + ":\n" +
         SystemReason(full, libraryWords);
}

std::optional<std::string> SettingsFileFindingsText(const std::string& fileName,
                                                    const std::vector<std::string>& rejected,
                                                    const std::vector<std::string>& unknownKeys) {
  if (rejected.empty() && unknownKeys.empty()) return std::nullopt;
  std::string text;
  if (!rejected.empty()) {
    text = "These values of " + FullPath(fileName) +
           " cannot be used, so those settings keep their defaults:";
    for (const std::string& value : rejected) text += "\n" + value;
  }
  if (!unknownKeys.empty()) {
    if (!text.empty()) text += "\n\n";
    text += "These lines of the settings file name no setting and are ignored:";
    for (const std::string& line : unknownKeys) text += "\n" + line;
  }
  return text;
}

void LoadSettingsOrTell(QWidget* owner, ConversionSettings& settings, const std::string& fileName) {
  std::error_code error;
  if (!fs::exists(fs::status(fileName, error))) {
    // Only made, empty, so the user finds where the settings live.
    if (auto failure = LoadSettingsFile(settings, fileName)) {
      ShowMessage(owner, "The settings file could not be read, so its settings are not in use:\n" +
                             *failure);
    }
    return;
  }
  // Read as the command line reads it: a value no reader accepts (a one-level
  // colour table, a tightness of -3) must not reach a run, nor the dialog.
  std::vector<std::string> rejected;
  std::vector<std::string> unknownKeys;
  if (auto failure = LoadSettingsFile(settings, fileName, &rejected, &unknownKeys)) {
    ShowMessage(owner,
                "The settings file could not be read, so its settings are not in use:\n" + *failure);
    return;
  }
  if (auto findings = SettingsFileFindingsText(fileName, rejected, unknownKeys)) {
    ShowMessage(owner, *findings);
  }
}

bool SaveSettingsOrTell(QWidget* owner, const ConversionSettings& settings,
                        const std::string& fileName) {
  if (auto error = SaveSettingsFile(settings, fileName)) {
    ShowMessage(owner, SaveFailureText(fileName, *error));
    return false;
  }
  return true;
}
