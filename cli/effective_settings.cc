#include "cli/effective_settings.h"

#include <algorithm>

#include <boost/algorithm/string/join.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/ini_parser.hpp>

#include "cli/stoppable_io.h"
#include "settings/setting_overrides.h"
#include "settings/settings_file.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char kDefaultSettingsFile[] = "defaults.ini";

bool Exists(const std::string& path) {
  boost::system::error_code error;
  return fs::exists(fs::status(path, error));
}

// Reads and parses `file` as LoadSettingsFile reads it, the messages the
// same, but in a way a stop signal interrupts: then nothing is taken and
// `stopSignal` holds the signal.
std::optional<std::string> ReadSettings(ConversionSettings& settings, const std::string& file,
                                        std::vector<std::string>& rejected,
                                        std::vector<std::string>& warnings, ConsoleStopSignals& signals,
                                        int& stopSignal) {
  namespace ini = boost::property_tree::ini_parser;
  const ReadOutcome read = ReadNamedFile(file, signals);
  if (read.stopSignal != 0) {
    stopSignal = read.stopSignal;
    return std::nullopt;
  }
  if (read.openError != 0) return ini::ini_parser_error("cannot open file", file, 0).what();
  if (read.readError != 0) {
    // The line the parser had come to, as its own reading says it.
    const auto line = std::count(read.bytes.begin(), read.bytes.end(), '\n') + 1;
    return ini::ini_parser_error("read error", file, static_cast<unsigned long>(line)).what();
  }
  return ParseSettingsText(settings, read.bytes, file, &rejected, &warnings);
}

// Reads the file named with --settings: anything short of every value taken
// is an error, since the user pointed at this file on purpose.
// Keys that are no setting are only told: they change nothing.
std::optional<std::string> LoadNamedFile(ConversionSettings& settings, const std::string& file,
                                         std::vector<std::string>& warnings, ConsoleStopSignals& signals,
                                         int& stopSignal) {
  if (!Exists(file)) return "the settings file " + file + " does not exist";
  std::vector<std::string> rejected;
  if (auto problem = ReadSettings(settings, file, rejected, warnings, signals, stopSignal)) {
    return "the settings file can not be read: " + *problem;
  }
  if (stopSignal != 0) return std::nullopt;
  if (!rejected.empty()) {
    return "the settings file " + file + " holds values that cannot be used: " +
           boost::algorithm::join(rejected, ", ");
  }
  return std::nullopt;
}

// defaults.ini may just be lying in the current folder, written by the
// window: its faults are reported, and the run goes on without them.
void LoadDefaultFile(ConversionSettings& settings, std::vector<std::string>& warnings,
                     ConsoleStopSignals& signals, int& stopSignal) {
  if (!Exists(kDefaultSettingsFile)) return;
  std::vector<std::string> rejected;
  ConversionSettings read = settings;
  std::vector<std::string> unknownKeys;
  if (auto problem =
          ReadSettings(read, kDefaultSettingsFile, rejected, unknownKeys, signals, stopSignal)) {
    warnings.push_back("the settings file can not be read, its values are not used: " +
                       *problem);
    return;
  }
  if (stopSignal != 0) return;
  settings = std::move(read);
  warnings.insert(warnings.end(), unknownKeys.begin(), unknownKeys.end());
  if (!rejected.empty()) {
    warnings.push_back(std::string("values of ") + kDefaultSettingsFile +
                       " not used, their defaults are: " + boost::algorithm::join(rejected, ", "));
  }
}

// One option that stands for a settings key; the message names the option.
std::optional<std::string> ApplyOption(ConversionSettings& settings, const std::string& option,
                                       const std::string& path, const std::string& value) {
  if (auto problem = ApplySettingOverride(settings, path, value)) {
    return option + " " + value + ": " + *problem;
  }
  return std::nullopt;
}

std::optional<std::string> ApplyCommandLine(const CliOptions& options,
                                            ConversionSettings& settings) {
  if (options.device) {
    if (options.device->empty() ||
        ApplySettingOverride(settings, "output.device", *options.device)) {
      return "unknown device \"" + *options.device + "\"; see --list-devices";
    }
  }
  for (const std::string& assignment : options.overrides) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) return "--set " + assignment + ": SECTION.KEY=VALUE expected";
    if (auto problem = ApplySettingOverride(settings, assignment.substr(0, equals),
                                            assignment.substr(equals + 1))) {
      if (assignment.compare(0, equals, "output.device") == 0) *problem += "; see --list-devices";
      return "--set " + assignment + ": " + *problem;
    }
  }
  struct KeyedOption {
    const char* name;
    const char* path;
    const std::optional<std::string>& value;
  };
  const KeyedOption keyedOptions[] = {
      {"--format", "output.format", options.format},
      {"--spreads", "ImageProcessing.spreads", options.spreads},
      {"--png-bits", "output.pngBitDepth", options.pngBits},
      {"--levels", "ImageProcessing.levels", options.levels},
      {"--gamma", "ImageProcessing.gamma", options.gamma},
      {"--trim", "ImageProcessing.trim", options.trim},
  };
  for (const KeyedOption& option : keyedOptions) {
    if (!option.value) continue;
    if (auto problem = ApplyOption(settings, option.name, option.path, *option.value)) {
      return problem;
    }
  }
  if (options.rightToLeft) settings.rightToLeft = true;
  if (options.webtoon) settings.webtoon = true;
  if (options.allImageTypes) settings.allImageTypes = true;
  if (options.threads) settings.numberOfThreads = *options.threads;
  if (options.crush) settings.usePngcrush = *options.crush;
  return std::nullopt;
}

}  // namespace

EffectiveSettings BuildEffectiveSettings(const CliOptions& options, int defaultThreadCount,
                                         ConsoleStopSignals& signals) {
  EffectiveSettings result;
  ConversionSettings& settings = result.settings;
  settings.numberOfThreads = defaultThreadCount > 0 ? defaultThreadCount : 1;

  if (options.settingsFile) {
    result.error =
        LoadNamedFile(settings, *options.settingsFile, result.warnings, signals, result.stopSignal);
    if (result.error) return result;
  } else {
    LoadDefaultFile(settings, result.warnings, signals, result.stopSignal);
  }
  if (result.stopSignal != 0) return result;
  result.error = ApplyCommandLine(options, settings);
  return result;
}
