#ifndef VELLORA_CLI_EFFECTIVE_SETTINGS_H
#define VELLORA_CLI_EFFECTIVE_SETTINGS_H

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/console_stop_signals.h"
#include "settings/conversion_settings.h"

struct EffectiveSettings {
  ConversionSettings settings;
  // Reported, and the program goes on: a defaults.ini found in the current
  // folder (not named on the command line) that cannot be parsed, or values
  // of it that cannot be used (those keep their defaults).
  std::vector<std::string> warnings;
  // Bad usage, refused before anything is written: a --settings file that
  // is missing, cannot be read or parsed, or holds a value that cannot be
  // used; a --set or option whose value does not apply.
  std::optional<std::string> error;
  // A stop signal came while a settings file was awaited (a FIFO with no
  // writer): nothing more was done, the program is to end as stopped.
  int stopSignal = 0;
};

// The settings a command-line run uses, built in this order: the defaults
// with numberOfThreads set to `defaultThreadCount`; the settings file
// (--settings, or defaults.ini in the current folder when there is one; the
// command line never creates it); --device; each --set in the order given;
// --format, --spreads, --right-to-left, --png-bits, --all-image-types; then
// --threads and --crush/--no-crush. --device comes before the --set list so
// that an explicit --set output.deviceWidth=... wins over the profile.
// A settings file is read in a way `signals` interrupt (stoppable_io.h).
EffectiveSettings BuildEffectiveSettings(const CliOptions& options, int defaultThreadCount,
                                         ConsoleStopSignals& signals);

#endif
