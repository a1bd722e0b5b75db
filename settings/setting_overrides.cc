#include "settings/setting_overrides.h"

#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>

#include "engine/gamma.h"
#include "settings/book_formats.h"
#include "settings/color_table.h"
#include "settings/device_profiles.h"
#include "settings/setting_choices.h"
#include "settings/setting_keys.h"

namespace {

std::string Rejection(const std::string& path, const char* form, const std::string& value) {
  return (boost::format("%1% takes %2%, not \"%3%\"") % path % form % value).str();
}

// Why `value` is no word of the choice at `path`, or nothing.
template <typename Choice>
std::optional<std::string> ChoiceProblem(const std::string& path, const std::string& value) {
  if (ParseChoice<Choice>(value)) return std::nullopt;
  return Rejection(path, ChoiceWordsText<Choice>().c_str(), value);
}

// The value as the file would read it into a copy of `settings`; nothing
// when it does not convert.
std::optional<ConversionSettings> ReadAlone(const SettingKey& key, const std::string& value,
                                            const ConversionSettings& settings) {
  boost::property_tree::ptree tree;
  tree.put(SettingPath(key), value);
  ConversionSettings read = settings;
  if (!ReadSettingKey(tree, key, read)) return std::nullopt;
  return read;
}

}  // namespace

std::optional<std::string> SettingChoiceProblem(const std::string& path,
                                                const std::string& value) {
  if (path == "output.format" && !ParseFormatSetting(value)) {
    return Rejection(path, FormatChoicesText("or").c_str(), value);
  }
  if (path == "ImageProcessing.spreads") return ChoiceProblem<SpreadHandling>(path, value);
  if (path == "output.pngBitDepth") {
    const std::optional<ConversionSettings> read =
        ReadAlone(*FindSettingKey(path), value, ConversionSettings());
    if (read && read->pngBitDepth != 4 && read->pngBitDepth != 8) {
      return Rejection(path, "4 or 8", value);
    }
  }
  if (path == "ImageProcessing.levels") return ChoiceProblem<LevelsMode>(path, value);
  if (path == "ImageProcessing.trim") return ChoiceProblem<TrimMode>(path, value);
  if (path == "output.kindleBookType" && value != "PDOC" && value != "EBOK") {
    return Rejection(path, "PDOC or EBOK", value);
  }
  if (path == "ImageProcessing.gamma") {
    const std::optional<ConversionSettings> read =
        ReadAlone(*FindSettingKey(path), value, ConversionSettings());
    if (read && !(read->gamma >= kMinGamma && read->gamma <= kMaxGamma)) {
      return Rejection(path, "a number from 0.1 to 10", value);
    }
  }
  if (path == "Color.targetPixels") {
    if (auto problem = ColorTableProblem(value)) return path + ": " + *problem;
  }
  if (const SettingKey* key = FindSettingKey(path)) {
    if (auto problem = SettingRangeProblem(*key, value)) return problem;
  }
  return std::nullopt;
}

std::optional<std::string> ApplySettingOverride(ConversionSettings& settings,
                                                const std::string& path,
                                                const std::string& value) {
  const SettingKey* key = FindSettingKey(path);
  if (key == nullptr) {
    return (boost::format("unknown setting \"%1%\"") % path).str();
  }
  if (auto problem = SettingChoiceProblem(path, value)) return problem;
  std::optional<ConversionSettings> read = ReadAlone(*key, value, settings);
  if (!read) return Rejection(path, SettingValueForm(*key), value);
  if (path == "output.device" && !value.empty()) {
    const DeviceProfile* profile = FindDeviceProfile(value);
    if (profile == nullptr) return (boost::format("unknown device \"%1%\"") % value).str();
    ApplyDevice(*read, *profile);
  }
  settings = std::move(*read);
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> SettingValues(
    const ConversionSettings& settings) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const SettingKey& key : kSettingKeys) {
    boost::property_tree::ptree tree;
    WriteSettingKey(tree, key, settings);
    const std::string path = SettingPath(key);
    values.emplace_back(path, tree.get<std::string>(path));
  }
  return values;
}
