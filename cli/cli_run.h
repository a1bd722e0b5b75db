#ifndef VELLORA_CLI_CLI_RUN_H
#define VELLORA_CLI_CLI_RUN_H

#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/console_stop_signals.h"
#include "cli/standard_output.h"
#include "settings/conversion_settings.h"

// SOURCE (or --output) as the run uses it: absolute, without trailing
// separators, links kept as written (the folder's name is the name the user
// sees). Nothing when the path is relative and the current folder no longer
// exists (deleted under the shell); an absolute path never needs it.
// Throws nothing but std::bad_alloc.
std::optional<std::string> NormalizeFolderArgument(const std::string& folder);

// Checks SOURCE (a folder or a comic archive), scans it, applies --exclude
// and --output, converts with a progress display on the terminal, prints the
// summary and gives the exit status (batch/run_verdict.h). The stop signals
// are those of `signals`, made before any thread: the first one asks the
// run to stop after the pages in flight, a second one quits at once. A
// failed write of standard output (`out`) stops the run as a first signal
// does, and the run then ends with kExitStopped, as it does when only its
// summary could not be written.
int RunCommandLineConversion(const CliOptions& options, const ConversionSettings& settings,
                             ConsoleStopSignals& signals, StandardOutput& out);

#endif
