#ifndef VELLORA_CLI_CLI_RUN_H
#define VELLORA_CLI_CLI_RUN_H

#include <string>

#include "cli/cli_options.h"
#include "engine/conversion_settings.h"

// The exit statuses of vellora-cli.
enum ExitStatus {
  kExitAllConverted = 0,
  kExitSomeFailed = 1,
  kExitUsage = 2,  // bad usage, or a run that could not start
};

// SOURCE as the run uses it: absolute, without trailing separators, links
// kept as written (the folder's name is the name the user sees).
std::string NormalizeFolderArgument(const std::string& folder);

// Scans SOURCE, applies --exclude and --output, converts with a progress
// display on the terminal, prints the summary and gives the exit status.
// SIGINT and SIGTERM must be blocked in every thread when this is called:
// the first one asks the run to stop after the pages in flight, a second
// one ends the program at once.
int RunCommandLineConversion(const CliOptions& options, const ConversionSettings& settings);

#endif
