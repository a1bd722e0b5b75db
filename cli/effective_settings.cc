#include "cli/effective_settings.h"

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

}  // namespace

EffectiveSettings BuildEffectiveSettings(const CliOptions& options, unsigned processorCount) {
  EffectiveSettings result;
  ConversionSettings& settings = result.settings;
  settings.numberOfThreads = processorCount > 0 ? static_cast<int>(processorCount) : 1;

  std::optional<std::string> file;
  if (options.settingsFile) {
    if (!Exists(*options.settingsFile)) {
      result.error = "the settings file " + *options.settingsFile + " does not exist";
      return result;
    }
    file = options.settingsFile;
  } else if (Exists(kDefaultSettingsFile)) {
    file = kDefaultSettingsFile;
  }
  if (file) {
    if (auto problem = LoadSettingsFile(settings, *file)) {
      result.warnings.push_back("the settings file can not be read, its values are not used: " +
                                *problem);
    }
  }

  for (const std::string& assignment : options.overrides) {
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos) {
      result.error = "--set " + assignment + ": SECTION.KEY=VALUE expected";
      return result;
    }
    if (auto problem = ApplySettingOverride(settings, assignment.substr(0, equals),
                                            assignment.substr(equals + 1))) {
      result.error = "--set " + assignment + ": " + *problem;
      return result;
    }
  }
  if (options.threads) settings.numberOfThreads = *options.threads;
  if (options.crush) settings.usePngcrush = *options.crush;
  return result;
}
