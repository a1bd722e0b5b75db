#include <cstdio>
#include <exception>
#include <optional>

#include "batch/run_request.h"
#include "batch/run_verdict.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/console_stop_signals.h"
#include "cli/effective_settings.h"
#include "cli/settings_output.h"
#include "cli/standard_output.h"
#include "settings/book_formats.h"
#include "settings/device_profiles.h"

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr, "vellora-cli: %s\n", problem.c_str());
  return kExitUsage;
}

int Stopped(const std::string& what) {
  std::fprintf(stderr, "vellora-cli: stopped while %s\n", what.c_str());
  return kExitStopped;
}

int RunCommandLine(int argc, char* argv[], ConsoleStopSignals& signals, StandardOutput& out) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.error) return Usage(*parsed.error + "\nTry 'vellora-cli --help'.");
  const CliOptions& options = parsed.options;
  if (options.showHelp) {
    out.Write(HelpText());
    return kExitAllConverted;
  }
  if (options.showVersion) {
    out.Write("vellora-cli " VELLORA_VERSION "\n");
    return kExitAllConverted;
  }
  if (options.listDevices) {
    out.Write(DeviceListText());
    return kExitAllConverted;
  }
  if (options.listFormats) {
    out.Write(FormatListText());
    return kExitAllConverted;
  }

  const EffectiveSettings effective =
      BuildEffectiveSettings(options, DefaultThreadCount(), signals);
  if (effective.stopSignal != 0) return Stopped("waiting for the settings file");
  for (const std::string& warning : effective.warnings) {
    std::fprintf(stderr, "vellora-cli: %s\n", warning.c_str());
  }
  if (effective.error) return Usage(*effective.error);

  if (options.saveSettings) {
    const SettingsOutcome saved =
        WriteSettingsTo(effective.settings, *options.saveSettings, signals);
    if (saved.stopSignal != 0) return Stopped("waiting to write the settings");
    if (saved.error) return Usage("the settings could not be saved: " + *saved.error);
    if (saved.wroteFile) out.Write("Settings written to " + *options.saveSettings + "\n");
    return kExitAllConverted;
  }
  return RunCommandLineConversion(options, effective.settings, signals, out);
}

}  // namespace

int main(int argc, char* argv[]) {
  // First of all, before any thread exists and before any file is opened
  // (a FIFO may keep the program waiting).
  std::optional<ConsoleStopSignals> signals;
  try {
    signals.emplace();
  } catch (const std::exception& error) {
    return Usage(error.what());
  }
  StandardOutput out;
  // Whatever escapes is a fault of ours or of the system, met before a run
  // could start (a run's own errors end in its summary): say it, as bad usage
  // would be said, rather than abort with a core.
  int status = kExitUsage;
  try {
    status = RunCommandLine(argc, argv, *signals, out);
  } catch (const std::exception& error) {
    status = Usage(error.what());
  } catch (...) {
    status = Usage("unknown error");
  }
  // What was printed (the help, the device list, a summary) did not all
  // arrive: say so, and never with a status that says all went well.
  if (!out.Close()) {
    out.ReportFailure();
    if (status == kExitAllConverted) status = kExitUsage;
  }
  return status;
}
