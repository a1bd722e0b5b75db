#include <cstdio>
#include <exception>

#include "batch/run_request.h"
#include "batch/run_verdict.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/effective_settings.h"
#include "cli/settings_output.h"
#include "cli/stop_signals.h"
#include "settings/device_profiles.h"

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr, "vellora-cli: %s\n", problem.c_str());
  return kExitUsage;
}

int RunCommandLine(int argc, char* argv[]) {
  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.error) return Usage(*parsed.error + "\nTry 'vellora-cli --help'.");
  const CliOptions& options = parsed.options;
  if (options.showHelp) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitAllConverted;
  }
  if (options.showVersion) {
    std::puts("vellora-cli " VELLORA_VERSION);
    return kExitAllConverted;
  }
  if (options.listDevices) {
    std::fputs(DeviceListText().c_str(), stdout);
    return kExitAllConverted;
  }

  const EffectiveSettings effective = BuildEffectiveSettings(options, DefaultThreadCount());
  for (const std::string& warning : effective.warnings) {
    std::fprintf(stderr, "vellora-cli: %s\n", warning.c_str());
  }
  if (effective.error) return Usage(*effective.error);

  if (options.saveSettings) {
    const SettingsOutcome saved = WriteSettingsTo(effective.settings, *options.saveSettings);
    if (saved.error) return Usage("the settings could not be saved: " + *saved.error);
    if (saved.wroteFile) std::printf("Settings written to %s\n", options.saveSettings->c_str());
    return kExitAllConverted;
  }
  return RunCommandLineConversion(options, effective.settings);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before any thread exists, so every thread inherits the mask.
  BlockStopSignals();
  // Whatever escapes is a fault of ours or of the system, met before a run
  // could start (a run's own errors end in its summary): say it, as bad usage
  // would be said, rather than abort with a core.
  try {
    return RunCommandLine(argc, argv);
  } catch (const std::exception& error) {
    return Usage(error.what());
  } catch (...) {
    return Usage("unknown error");
  }
}
