#ifndef VELLORA_CLI_CLI_OPTIONS_H
#define VELLORA_CLI_CLI_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

// What the user asked for on the command line, before anything is checked
// against the disk.
struct CliOptions {
  bool showHelp = false;
  bool showVersion = false;
  bool listDevices = false;
  bool listFormats = false;
  std::string source;                      // empty when not given
  std::optional<std::string> output;       // --output
  std::vector<std::string> excludes;       // --exclude, relative to the source
  std::optional<std::string> settingsFile; // --settings
  std::vector<std::string> overrides;      // --set, "SECTION.KEY=VALUE", in order
  std::optional<std::string> device;       // --device
  std::optional<std::string> format;       // --format
  std::optional<std::string> spreads;      // --spreads
  std::optional<std::string> pngBits;      // --png-bits
  std::optional<std::string> levels;       // --levels
  std::optional<std::string> gamma;        // --gamma
  std::optional<std::string> trim;         // --trim
  bool rightToLeft = false;                // --right-to-left
  bool webtoon = false;                    // --webtoon
  bool allImageTypes = false;              // --all-image-types
  std::optional<int> threads;              // --threads
  std::optional<bool> crush;               // --crush / --no-crush
  bool prune = false;                      // --prune: a run option, never a settings key
  std::optional<std::string> saveSettings; // --save-settings
};

struct ParsedCommandLine {
  CliOptions options;
  std::optional<std::string> error;  // bad usage, said as the user should read it
};

ParsedCommandLine ParseCommandLine(int argc, const char* const argv[]);

// The --help text.
std::string HelpText();

#endif
