#include "settings/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "disk/disk.h"
#include "disk/disk_tools.h"
#include "settings/setting_keys.h"
#include "settings/setting_overrides.h"

namespace fs = std::filesystem;
namespace ini = boost::property_tree::ini_parser;

namespace {

std::string IniError(const char* message, const std::string& fileName) {
  return ini::ini_parser_error(message, fileName, 0).what();
}

// Replacing through a link would swap the link for a plain file.
fs::path FileBehindLinks(const std::string& fileName) {
  std::error_code error;
  if (fs::is_symlink(fileName, error)) {
    fs::path target = fs::weakly_canonical(fileName, error);
    if (!error) {
      return target;
    }
  }
  return fileName;
}

// An existing file that we may not write stays as it is, as it would with a
// plain write: the replacement must not go round its permissions.
bool ExistingFileIsWritable(const fs::path& target) {
  std::error_code error;
  if (!fs::exists(target, error)) {
    return true;
  }
  return ::access(target.c_str(), W_OK) == 0;
}

// Reads one key strictly: a value present that the key cannot take is
// listed instead of read.
void ReadSettingKeyStrictly(const boost::property_tree::ptree& tree, const SettingKey& key,
                            ConversionSettings& settings, std::vector<std::string>& rejected) {
  const std::string path = SettingPath(key);
  const boost::optional<std::string> text = tree.get_optional<std::string>(path);
  if (text && SettingChoiceProblem(path, *text)) {
    rejected.push_back(path + ": " + *text);
    return;
  }
  if (!ReadSettingKey(tree, key, settings) && text) rejected.push_back(path + ": " + *text);
}

void ReadSettingKeys(const boost::property_tree::ptree& tree, ConversionSettings& settings,
                     std::vector<std::string>* rejectedValues) {
  for (const SettingKey& key : kSettingKeys) {
    if (rejectedValues) {
      ReadSettingKeyStrictly(tree, key, settings, *rejectedValues);
    } else {
      ReadSettingKey(tree, key, settings);
    }
  }
}

// Editors on Windows start a UTF-8 file with one; the parser would take it
// for part of the first line.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string WithoutByteOrderMark(const std::string& text) {
  return boost::algorithm::starts_with(text, kByteOrderMark) ? text.substr(3) : text;
}

// The setting a key the file misspells most likely means: the same name in
// another case, or the same key name under its section.
const SettingKey* MeantSettingKey(const std::string& section, const std::string& key) {
  for (const SettingKey& known : kSettingKeys) {
    const bool sameKey = section.empty() ? boost::algorithm::iequals(key, known.key)
                                         : boost::algorithm::iequals(section, known.section) &&
                                               boost::algorithm::iequals(key, known.key);
    if (sameKey) return &known;
  }
  return nullptr;
}

// The parser takes any key it can place and the reading looks only for its
// own, so a misspelt one would be left without a word. The lines are seen
// here as the parser sees them: trimmed, ';' and '#' comments, "[section]".
std::vector<std::string> UnknownKeyLines(const std::string& text, const std::string& fileName) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  std::string line;
  std::string section;
  bool inSection = false;
  for (unsigned long number = 1; std::getline(lines, line); ++number) {
    boost::algorithm::trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      section = boost::algorithm::trim_copy(line.substr(1, line.find(']') - 1));
      inSection = true;
      continue;
    }
    const std::string key = boost::algorithm::trim_copy(line.substr(0, line.find('=')));
    const std::string where = fileName + "(" + std::to_string(number) + "): ";
    if (!inSection) {
      std::string warning = where + "\"" + key + "\" stands before any section and is ignored";
      if (const SettingKey* meant = MeantSettingKey("", key)) {
        warning += " (it belongs under [" + std::string(meant->section) + "])";
      }
      found.push_back(warning);
      continue;
    }
    if (FindSettingKey(section + "." + key)) continue;
    std::string warning = where + "\"" + section + "." + key + "\" is no setting and is ignored";
    if (const SettingKey* meant = MeantSettingKey(section, key)) {
      warning += " (names count with their case: " + SettingPath(*meant) + ")";
    }
    found.push_back(warning);
  }
  return found;
}

// The bytes of `fileName`, or the parser's own words for why not.
std::optional<std::string> ReadFileBytes(const std::string& fileName, std::string& bytes) {
  std::ifstream stream(fileName, std::ios::binary);
  if (!stream.is_open()) return IniError("cannot open file", fileName);
  char chunk[4096];
  while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(stream.gcount()));
  }
  if (stream.bad()) {
    // The line the parser had come to, as its own reading says it.
    const auto line = std::count(bytes.begin(), bytes.end(), '\n') + 1;
    return ini::ini_parser_error("read error", fileName, static_cast<unsigned long>(line)).what();
  }
  return std::nullopt;
}

}  // namespace

// The file is meant to be edited on Windows too, hence CR LF whatever the
// platform's own line end is.
std::string SettingsFileText(const ConversionSettings& settings) {
  boost::property_tree::ptree tree;
  for (const SettingKey& key : kSettingKeys) {
    if (key.writtenWhenDefault || !HoldsDefault(key, settings)) WriteSettingKey(tree, key, settings);
  }
  std::ostringstream text;
  ini::write_ini(text, tree);
  return boost::algorithm::replace_all_copy(text.str(), "\n", "\r\n");
}

std::optional<std::string> LoadSettingsFile(ConversionSettings& settings,
                                            const std::string& fileName) {
  return LoadSettingsFile(settings, fileName, nullptr);
}

std::optional<std::string> LoadSettingsFile(ConversionSettings& settings,
                                            const std::string& fileName,
                                            std::vector<std::string>* rejectedValues,
                                            std::vector<std::string>* unknownKeys) {
  std::error_code error;
  if (!fs::exists(fs::status(fileName, error))) {
    if (rejectedValues) return IniError("cannot open file", fileName);
    // Created exclusively: whatever appeared there meanwhile stays as it is.
    SystemDisk disk;
    std::unique_ptr<WritableFile> created;
    if (disk.Create(fileName, created) == 0) created->Close();
  }
  std::string bytes;
  if (auto problem = ReadFileBytes(fileName, bytes)) return problem;
  return ParseSettingsText(settings, bytes, fileName, rejectedValues, unknownKeys);
}

std::optional<std::string> ParseSettingsText(ConversionSettings& settings,
                                             const std::string& fileText,
                                             const std::string& fileName,
                                             std::vector<std::string>* rejectedValues,
                                             std::vector<std::string>* unknownKeys) {
  const std::string text = WithoutByteOrderMark(fileText);
  boost::property_tree::ptree tree;
  std::istringstream stream(text);
  try {
    ini::read_ini(stream, tree);
  } catch (const ini::ini_parser_error& parseError) {
    // As reading the file by its name reports it.
    return ini::ini_parser_error(parseError.message(), fileName, parseError.line()).what();
  } catch (const boost::property_tree::ptree_error& parseError) {
    return parseError.what();
  }
  ReadSettingKeys(tree, settings, rejectedValues);
  if (unknownKeys) {
    for (std::string& warning : UnknownKeyLines(text, fileName)) {
      unknownKeys->push_back(std::move(warning));
    }
  }
  return std::nullopt;
}

std::optional<std::string> SaveSettingsFile(const ConversionSettings& settings,
                                            const std::string& fileName) {
  SystemDisk disk;
  return SaveSettingsFile(disk, settings, fileName);
}

std::optional<std::string> SaveSettingsFile(Disk& disk, const ConversionSettings& settings,
                                            const std::string& fileName) {
  const std::string text = SettingsFileText(settings);
  const fs::path target = FileBehindLinks(fileName);
  if (!ExistingFileIsWritable(target)) {
    return IniError("cannot open file", fileName);
  }
  DiskEntry entry;
  if (disk.Stat(target.string(), entry) == 0 && entry.kind == DiskEntry::Kind::kFolder) {
    return IniError("cannot open file", fileName);
  }
  std::error_code ignored;
  const bool existed = fs::exists(target, ignored);
  const fs::perms permissions = fs::status(target, ignored).permissions();
  const int error = ReplaceThroughFreshFile(disk, target.string(), text, [&](const std::string& fresh) {
    if (existed) fs::permissions(fresh, permissions, ignored);
  });
  if (error == 0) return std::nullopt;
  // Nothing of the new text reached the folder: the file could not be made.
  if (error == ENOENT || error == EACCES || error == EROFS || error == EEXIST) {
    return IniError("cannot open file", fileName);
  }
  return ini::ini_parser_error("write error: " + std::generic_category().message(error), fileName, 0)
      .what();
}
