#include "settings/setting_overrides.h"

#include <boost/format.hpp>
#include <boost/property_tree/ptree.hpp>

#include "settings/setting_keys.h"

std::optional<std::string> ApplySettingOverride(ConversionSettings& settings,
                                                const std::string& path,
                                                const std::string& value) {
  const SettingKey* key = FindSettingKey(path);
  if (key == nullptr) {
    return (boost::format("unknown setting \"%1%\"") % path).str();
  }
  boost::property_tree::ptree tree;
  tree.put(path, value);
  if (!ReadSettingKey(tree, *key, settings)) {
    return (boost::format("%1% takes %2%, not \"%3%\"") % path % SettingValueForm(*key) % value)
        .str();
  }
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
