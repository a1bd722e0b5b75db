#include "cli/settings_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/settings_file.h"

namespace {

std::optional<std::string> WriteAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t got = write(fd, text.data() + written, text.size() - written);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::string(std::strerror(errno));
    written += static_cast<size_t>(got);
  }
  return std::nullopt;
}

std::optional<std::string> WriteThrough(const std::string& target, const std::string& text) {
  const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return target + ": " + std::strerror(errno);
  std::optional<std::string> problem = WriteAll(fd, text);
  if (close(fd) != 0 && !problem) problem = std::string(std::strerror(errno));
  if (problem) return target + ": " + *problem;
  return std::nullopt;
}

}  // namespace

SettingsOutcome WriteSettingsTo(const ConversionSettings& settings, const std::string& target) {
  SettingsOutcome outcome;
  const std::string text = SettingsFileText(settings);
  if (target == "-") {
    std::fflush(stdout);
    if (auto problem = WriteAll(STDOUT_FILENO, text)) outcome.error = "standard output: " + *problem;
    return outcome;
  }
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      outcome.error = target + " is a folder";
      return outcome;
    }
    if (!S_ISREG(status.st_mode)) {
      outcome.error = WriteThrough(target, text);
      return outcome;
    }
  }
  outcome.error = SaveSettingsFile(settings, target);
  outcome.wroteFile = !outcome.error;
  return outcome;
}
