#include "cli/effective_settings.h"

#include <boost/algorithm/string/join.hpp>
#include <boost/filesystem/operations.hpp>

#include "settings/setting_overrides.h"
#include "settings/settings_file.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char kDefaultSettingsFile[] = "defaults.ini";

bool Exists(const std::string& path) {
  boost::system::error_code error;
  return fs::exists(fs::status(path, error));
}

// Reads the file named with --settings: anything short of every value taken
// is an error, since the user pointed at this file on purpose.
std::optional<std::string> LoadNamedFile(ConversionSettings& settings, const std::string& file) {
  if (!Exists(file)) return "the settings file " + file + " does not exist";
  std::vector<std::string> rejected;
  if (auto problem = LoadSettingsFile(settings, file, &rejected)) {
    return "the settings file can not be read: " + *problem;
  }
  if (!rejected.empty()) {
    return "the settings file " + file + " holds values that cannot be used: " +
           boost::algorithm::join(rejected, ", ");
  }
  return std::nullopt;
}

// defaults.ini may just be lying in the current folder, written by the
// window: its faults are reported, and the run goes on without them.
void LoadDefaultFile(ConversionSettings& settings, std::vector<std::string>& warnings) {
  if (!Exists(kDefaultSettingsFile)) return;
  std::vector<std::string> rejected;
  ConversionSettings read = settings;
  if (auto problem = LoadSettingsFile(read, kDefaultSettingsFile, &rejected)) {
    warnings.push_back("the settings file can not be read, its values are not used: " +
                       *problem);
    return;
  }
  settings = std::move(read);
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
  };
  for (const KeyedOption& option : keyedOptions) {
    if (!option.value) continue;
    if (auto problem = ApplyOption(settings, option.name, option.path, *option.value)) {
      return problem;
    }
  }
  if (options.rightToLeft) settings.rightToLeft = true;
  if (options.allImageTypes) settings.allImageTypes = true;
  if (options.threads) settings.numberOfThreads = *options.threads;
  if (options.crush) settings.usePngcrush = *options.crush;
  return std::nullopt;
}

}  // namespace

EffectiveSettings BuildEffectiveSettings(const CliOptions& options, int defaultThreadCount) {
  EffectiveSettings result;
  ConversionSettings& settings = result.settings;
  settings.numberOfThreads = defaultThreadCount > 0 ? defaultThreadCount : 1;

  if (options.settingsFile) {
    result.error = LoadNamedFile(settings, *options.settingsFile);
    if (result.error) return result;
  } else {
    LoadDefaultFile(settings, result.warnings);
  }
  result.error = ApplyCommandLine(options, settings);
  return result;
}
