#include "cli/settings_output.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/stoppable_io.h"
#include "settings/settings_file.h"

namespace {

// The outcome of writing through, with `what` naming the file in a message.
SettingsOutcome OutcomeOf(const WriteOutcome& written, const std::string& what) {
  SettingsOutcome outcome;
  outcome.stopSignal = written.stopSignal;
  if (written.error != 0) outcome.error = what + ": " + std::strerror(written.error);
  return outcome;
}

}  // namespace

SettingsOutcome WriteSettingsTo(const ConversionSettings& settings, const std::string& target,
                                ConsoleStopSignals& signals) {
  SettingsOutcome outcome;
  const std::string text = SettingsFileText(settings);
  if (target == "-") {
    std::fflush(stdout);
    return OutcomeOf(WriteToFd(STDOUT_FILENO, text, signals), "standard output");
  }
  struct stat status {};
  if (stat(target.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      outcome.error = target + " is a folder";
      return outcome;
    }
    if (!S_ISREG(status.st_mode)) return OutcomeOf(WriteThroughFile(target, text, signals), target);
  }
  outcome.error = SaveSettingsFile(settings, target);
  outcome.wroteFile = !outcome.error;
  return outcome;
}
