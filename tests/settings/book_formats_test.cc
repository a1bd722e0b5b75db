/*
 * Checks the table of book formats and the functions that read it: lookups by id, by format and by
 * file name, the parsing and writing of the format setting, and the text of --list-formats. Most
 * tests walk BookFormats() itself, so a new row is covered at once, while the expected list of
 * choices and the file name cases are written out by hand. "auto" is a word of the setting but no
 * row of the table, and the tests treat it apart throughout.
 */
#include "settings/book_formats.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/device_profiles.h"

namespace {

TEST(BookFormats, IdsAndExtensionsAreUniqueAndEachRowIsItsFormats) {
  const std::regex idPattern("[a-z0-9]+");
  // Starting with "auto" in the set makes a row of that id fail as a duplicate.
  std::set<std::string> ids = {kAutoFormat};
  std::set<std::string> extensions;
  std::set<BookFormat> formats;
  for (const BookFormatRow& row : BookFormats()) {
    SCOPED_TRACE(row.id);
    EXPECT_TRUE(std::regex_match(row.id, idPattern));
    EXPECT_TRUE(ids.insert(row.id).second) << "twice, or \"auto\"";
    EXPECT_TRUE(formats.insert(row.format).second);
    EXPECT_NE(std::string(row.label), "");
    // Comparing addresses shows that the lookups return the table's own row and not a copy.
    EXPECT_EQ(FindBookFormat(row.id), &row);
    EXPECT_EQ(&BookFormatRowOf(row.format), &row);
    EXPECT_EQ(BookFormatOf(row.id), row.format);
    // A book file is told by its extension; a folder has none.
    EXPECT_EQ(row.oneFile, std::string(row.extension) != "");
    if (row.oneFile) {
      EXPECT_EQ(row.extension[0], '.');
      EXPECT_TRUE(extensions.insert(row.extension).second);
    }
  }
  EXPECT_EQ(FindBookFormat(kAutoFormat), nullptr);
  EXPECT_EQ(FindBookFormat("EPUB"), nullptr);
  EXPECT_EQ(BookFormatRowOf(BookFormat::kFolder).oneFile, false);
}

// FindBookFormat returns null for "auto", so a profile that names it fails here as well.
TEST(BookFormats, EveryDeviceOpensAFormatOfTheTable) {
  for (const DeviceProfile& profile : DeviceProfiles()) {
    EXPECT_NE(FindBookFormat(profile.format), nullptr) << profile.id;
  }
}

// "Vol 1.kepub.epub" ends in both ".epub" and ".kepub.epub", and the longer one decides. In
// "Vol.kepub_2.epub" just ".epub" is at the end. Case counts, and a name without the dot has no
// format.
TEST(BookFormats, ABookFileIsOfTheFormatWhoseExtensionItEndsInTheLongest) {
  const std::pair<const char*, const char*> cases[] = {
      {"Vol 1.cbz", "cbz"},          {"Vol 1.epub", "epub"},   {"Vol 1.kepub.epub", "kepub"},
      {"Vol 1.azw3", "azw3"},        {"Vol 1.mobi", "mobi"},    {"Vol 1.pdf", "pdf"},     {"Vol.kepub_2.epub", "epub"},
      {".kepub.epub", "kepub"},      {"Vol 1", nullptr},       {"Vol 1.CBZ", nullptr},
      {"Vol 1.cbz.txt", nullptr},    {"epub", nullptr},
  };
  for (const auto& [name, id] : cases) {
    const BookFormatRow* found = FindBookFileFormat(name);
    if (id == nullptr) {
      EXPECT_EQ(found, nullptr) << name;
    } else {
      ASSERT_NE(found, nullptr) << name;
      EXPECT_EQ(std::string(found->id), id) << name;
      EXPECT_EQ(BookOutputName("Vol 1", found->format), std::string("Vol 1") + found->extension);
    }
  }
  EXPECT_EQ(BookOutputName("Vol 1", BookFormat::kFolder), "Vol 1");
}

TEST(BookFormats, TheSettingTakesAutoAndTheTableIdsAndWritesTheWordItRead) {
  EXPECT_EQ(FormatChoicesText("or"), "auto, folder, cbz, epub, kepub, azw3, mobi or pdf");
  EXPECT_EQ(ParseFormatSetting("auto"), std::optional<FormatSetting>(kAutoFormatSetting));
  EXPECT_STREQ(FormatSettingWord(kAutoFormatSetting), "auto");
  for (const BookFormatRow& row : BookFormats()) {
    EXPECT_EQ(ParseFormatSetting(row.id), std::optional<FormatSetting>(row.format)) << row.id;
    EXPECT_STREQ(FormatSettingWord(row.format), row.id);
  }
  // Words must match exactly: neither case nor a trailing space is forgiven.
  for (const char* refused : {"lit", "", "Auto", "cbz "}) {
    EXPECT_EQ(ParseFormatSetting(refused), std::nullopt) << '"' << refused << '"';
  }
}

// --list-formats: the table's rows in order, then "auto", three aligned
// columns with the id first (what the shell completion takes).
TEST(BookFormats, ListHasOneAlignedLinePerWordTheSettingTakes) {
  std::istringstream lines(FormatListText());
  std::vector<std::string> ids;
  std::size_t extensionColumn = 0;
  std::size_t labelColumn = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string id = line.substr(0, line.find(' '));
    ids.push_back(id);
    const BookFormatRow* row = FindBookFormat(id);
    // The "auto" line has no row, so its label comes from the constant and its extension stays
    // empty.
    const std::string label = row ? row->label : kAutoFormatLabel;
    const std::string extension = row ? row->extension : "";
    // Without this check the unsigned subtraction below would wrap on a short line.
    ASSERT_GE(line.size(), label.size()) << line;
    const std::size_t at = line.size() - label.size();
    EXPECT_EQ(line.substr(at), label);
    if (labelColumn == 0) labelColumn = at;
    EXPECT_EQ(at, labelColumn) << line;
    if (!extension.empty()) {
      // Row ids contain no dot, so the search cannot stop inside the id column. Column 0 belongs
      // to the id, which lets 0 stand for "not set yet".
      const std::size_t column = line.find(extension);
      if (extensionColumn == 0) extensionColumn = column;
      EXPECT_EQ(column, extensionColumn) << line;
    }
  }
  std::vector<std::string> expected;
  for (const BookFormatRow& row : BookFormats()) expected.push_back(row.id);
  expected.push_back(kAutoFormat);
  EXPECT_EQ(ids, expected);
}

}  // namespace
