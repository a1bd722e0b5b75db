#ifndef VELLORA_CLI_EFFECTIVE_SETTINGS_H
#define VELLORA_CLI_EFFECTIVE_SETTINGS_H

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "engine/conversion_settings.h"

struct EffectiveSettings {
  ConversionSettings settings;
  // Reported, and the program goes on: a settings file that cannot be parsed.
  std::vector<std::string> warnings;
  // Bad usage: a missing --settings file, a --set that does not apply.
  std::optional<std::string> error;
};

// The settings a command-line run uses, built in this order: the defaults
// with numberOfThreads set to `processorCount` (at least 1); the settings
// file (--settings, or defaults.ini in the current folder when there is one;
// the command line never creates it); each --set in the order given; then
// --threads and --crush/--no-crush.
EffectiveSettings BuildEffectiveSettings(const CliOptions& options, unsigned processorCount);

#endif
