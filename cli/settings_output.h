#ifndef VELLORA_CLI_SETTINGS_OUTPUT_H
#define VELLORA_CLI_SETTINGS_OUTPUT_H

#include <optional>
#include <string>

#include "cli/console_stop_signals.h"
#include "settings/conversion_settings.h"

// Where --save-settings puts the settings file's text.
struct SettingsOutcome {
  std::optional<std::string> error;  // nothing was replaced when set
  bool wroteFile = false;            // a regular file now holds the text: worth saying so
  int stopSignal = 0;                // a stop signal came while waiting for a reader
};

// "-" is standard output. A regular file (or none yet, or a link to one) is
// replaced whole by rename, as the window saves. Anything else that can be
// written, a FIFO or a character device such as /dev/null or /dev/stdout
// (or a link to one), is written through: replacing it by a regular file
// would break whatever reads it, or take /dev/null away. A folder is refused.
// Waiting for a FIFO's reader, or for standard output to take the text, ends
// on a stop signal (stoppable_io.h).
SettingsOutcome WriteSettingsTo(const ConversionSettings& settings, const std::string& target,
                                ConsoleStopSignals& signals);

#endif
