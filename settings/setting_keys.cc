#include "settings/setting_keys.h"

#include <locale>
#include <sstream>
#include <type_traits>

#include <boost/format.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>

#include "settings/color_table.h"
#include "settings/setting_choices.h"

namespace {

template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// The tree's default translator follows the global locale, which a front end
// may change; the file must read and write the same digits regardless.
template <typename Value>
boost::property_tree::stream_translator<char, std::char_traits<char>, std::allocator<char>,
                                        Value>
ClassicTranslator() {
  return boost::property_tree::stream_translator<char, std::char_traits<char>,
                                                 std::allocator<char>, Value>(
      std::locale::classic());
}

template <typename Value>
bool TakeIfPresent(const boost::optional<Value>& value, Value& field) {
  if (value) {
    field = *value;
  }
  return value.has_value();
}

}  // namespace

std::string SettingPath(const SettingKey& key) {
  return std::string(key.section) + '.' + key.key;
}

const SettingKey* FindSettingKey(const std::string& path) {
  for (const SettingKey& key : kSettingKeys) {
    if (SettingPath(key) == path) {
      return &key;
    }
  }
  return nullptr;
}

const char* SettingValueForm(const SettingKey& key) {
  return std::visit(
      Overloaded{
          [](bool ConversionSettings::*) { return "a flag (true, false, 1 or 0)"; },
          [](int ConversionSettings::*) { return "an integer"; },
          [](double ConversionSettings::*) { return "a number"; },
          [](std::string ConversionSettings::*) { return "a text"; },
          [](std::vector<int> ConversionSettings::*) { return "a colour table"; },
          [](auto) { return "one of its words"; },
      },
      key.field);
}

bool ReadSettingKey(const boost::property_tree::ptree& tree, const SettingKey& key,
                    ConversionSettings& settings) {
  const std::string path = SettingPath(key);
  return std::visit(
      Overloaded{
          [&](bool ConversionSettings::*field) {
            return TakeIfPresent(tree.get_optional<bool>(path, ClassicTranslator<bool>()),
                                 settings.*field);
          },
          [&](int ConversionSettings::*field) {
            return TakeIfPresent(tree.get_optional<int>(path, ClassicTranslator<int>()),
                                 settings.*field);
          },
          [&](double ConversionSettings::*field) {
            return TakeIfPresent(tree.get_optional<double>(path, ClassicTranslator<double>()),
                                 settings.*field);
          },
          [&](std::string ConversionSettings::*field) {
            return TakeIfPresent(tree.get_optional<std::string>(path), settings.*field);
          },
          [&](std::vector<int> ConversionSettings::*field) {
            const boost::optional<std::string> text = tree.get_optional<std::string>(path);
            ParseColorTable(text.value_or(kDefaultColorTableText), settings.*field);
            return text.has_value();
          },
          [&](FormatSetting ConversionSettings::*field) {
            const boost::optional<std::string> text = tree.get_optional<std::string>(path);
            if (!text) return false;
            const std::optional<FormatSetting> value = ParseFormatSetting(*text);
            if (value) settings.*field = *value;
            return value.has_value();
          },
          [&](auto field) {
            const boost::optional<std::string> text = tree.get_optional<std::string>(path);
            if (!text) return false;
            using Choice = std::remove_reference_t<decltype(settings.*field)>;
            const std::optional<Choice> value = ParseChoice<Choice>(*text);
            if (value) settings.*field = *value;
            return value.has_value();
          },
      },
      key.field);
}

void WriteSettingKey(boost::property_tree::ptree& tree, const SettingKey& key,
                     const ConversionSettings& settings) {
  const std::string path = SettingPath(key);
  std::visit(Overloaded{
                 [&](bool ConversionSettings::*field) {
                   tree.put(path, settings.*field, ClassicTranslator<bool>());
                 },
                 [&](int ConversionSettings::*field) {
                   tree.put(path, settings.*field, ClassicTranslator<int>());
                 },
                 [&](double ConversionSettings::*field) {
                   std::ostringstream text;
                   text.imbue(std::locale::classic());
                   text.precision(15);
                   text << settings.*field;
                   tree.put(path, text.str());
                 },
                 [&](std::string ConversionSettings::*field) {
                   tree.put(path, settings.*field);
                 },
                 [&](std::vector<int> ConversionSettings::*field) {
                   tree.put(path, ColorTableText(settings.*field));
                 },
                 [&](FormatSetting ConversionSettings::*field) {
                   tree.put(path, std::string(FormatSettingWord(settings.*field)));
                 },
                 [&](auto field) { tree.put(path, std::string(ChoiceWord(settings.*field))); },
             },
             key.field);
}

std::optional<std::string> SettingRangeProblem(const SettingKey& key, const std::string& value) {
  if (key.lowest == INT_MIN && key.highest == INT_MAX) return std::nullopt;
  boost::property_tree::ptree tree;
  const std::string path = SettingPath(key);
  tree.put(path, value);
  const boost::optional<int> number = tree.get_optional<int>(path, ClassicTranslator<int>());
  if (!number || (*number >= key.lowest && *number <= key.highest)) return std::nullopt;
  const std::string range =
      key.highest == INT_MAX
          ? (boost::format("a number of %1% or more") % key.lowest).str()
          : (boost::format("a number from %1% to %2%") % key.lowest % key.highest).str();
  return (boost::format("%1% takes %2%, not \"%3%\"") % path % range % value).str();
}

bool HoldsDefault(const SettingKey& key, const ConversionSettings& settings) {
  static_assert(std::is_aggregate_v<ConversionSettings>);
  const ConversionSettings defaults;
  return std::visit([&](auto field) { return settings.*field == defaults.*field; }, key.field);
}
