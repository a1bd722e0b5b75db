#include <csignal>
#include <cstdio>

#include <boost/thread/thread.hpp>

#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "cli/effective_settings.h"
#include "settings/settings_file.h"

int main(int argc, char* argv[]) {
  // Before any thread exists, so every thread inherits it: the stop signals
  // are taken by the main loop alone (cli_run.h).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
  if (parsed.error) {
    std::fprintf(stderr, "vellora-cli: %s\nTry 'vellora-cli --help'.\n", parsed.error->c_str());
    return kExitUsage;
  }
  const CliOptions& options = parsed.options;
  if (options.showHelp) {
    std::fputs(HelpText().c_str(), stdout);
    return kExitAllConverted;
  }
  if (options.showVersion) {
    std::puts("vellora-cli " VELLORA_VERSION);
    return kExitAllConverted;
  }

  const EffectiveSettings effective =
      BuildEffectiveSettings(options, boost::thread::hardware_concurrency());
  for (const std::string& warning : effective.warnings) {
    std::fprintf(stderr, "vellora-cli: %s\n", warning.c_str());
  }
  if (effective.error) {
    std::fprintf(stderr, "vellora-cli: %s\n", effective.error->c_str());
    return kExitUsage;
  }

  if (options.saveSettings) {
    if (auto problem = SaveSettingsFile(effective.settings, *options.saveSettings)) {
      std::fprintf(stderr, "vellora-cli: the settings could not be saved: %s\n", problem->c_str());
      return kExitUsage;
    }
    std::printf("Settings written to %s\n", options.saveSettings->c_str());
    return kExitAllConverted;
  }
  return RunCommandLineConversion(options, effective.settings);
}
