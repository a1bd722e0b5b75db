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

void LoadSettingsOrTell(QWidget* owner, ConversionSettings& settings, const std::string& fileName) {
  if (auto error = LoadSettingsFile(settings, fileName)) {
    ShowMessage(owner,
                "The settings file could not be read, so its settings are not in use:\n" + *error);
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
