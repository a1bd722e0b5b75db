/*
 * Keeps one fixed table of book formats and answers lookups by scanning it: by id, by enum value
 * or by the ending of a file name. The table is built on first use and then shared, so the row
 * pointers and references handed out stay valid while the program runs. The texts that list the
 * choices come from the same rows, with the automatic choice, which has no row, added separately.
 */
#include "settings/book_formats.h"

#include <algorithm>

namespace {

std::vector<BookFormatRow> BuildBookFormats() {
  return {
      {BookFormat::kFolder, "folder", "Folder of pages", "", false, false},
      {BookFormat::kCbz, "cbz", "CBZ", ".cbz", true, false},
      {BookFormat::kEpub, "epub", "EPUB", ".epub", true, false},
      // A Kobo opens a book in its own reader by this name alone.
      {BookFormat::kKepub, "kepub", "Kobo EPUB (kepub)", ".kepub.epub", true, false},
      // The text and index records come before the images.
      {BookFormat::kAzw3, "azw3", "Kindle book (AZW3)", ".azw3", true, true},
      // KF7 and KF8 in one file, as a Kindle's library and reader want it.
      {BookFormat::kMobi, "mobi", "Kindle book (MOBI, KF7+KF8)", ".mobi", true, true},
      // The page tree and the cross-reference table are written at the end.
      {BookFormat::kPdf, "pdf", "PDF", ".pdf", true, true},
  };
}

}  // namespace

const std::vector<BookFormatRow>& BookFormats() {
  static const std::vector<BookFormatRow> formats = BuildBookFormats();
  return formats;
}

const BookFormatRow* FindBookFormat(const std::string& id) {
  const auto& formats = BookFormats();
  const auto found = std::find_if(formats.begin(), formats.end(),
                                  [&id](const BookFormatRow& row) { return id == row.id; });
  return found == formats.end() ? nullptr : &*found;
}

const BookFormatRow& BookFormatRowOf(BookFormat format) {
  const auto& formats = BookFormats();
  const auto found = std::find_if(formats.begin(), formats.end(),
                                  [format](const BookFormatRow& row) { return row.format == format; });
  // A value without a row gets the first one, the folder, so the reference is bound even then.
  return found == formats.end() ? formats.front() : *found;
}

const BookFormatRow* FindBookFileFormat(const std::string& name) {
  const BookFormatRow* found = nullptr;
  std::size_t foundLength = 0;
  for (const BookFormatRow& row : BookFormats()) {
    const std::string extension = row.extension;
    // The length tests let only a longer match replace an earlier one and keep the subtraction
    // below from wrapping on short names. For "Vol 1.kepub.epub" the EPUB row matches first with 5
    // characters, then the kepub row wins with 11. Case counts, so "Vol 1.CBZ" finds nothing.
    if (!row.oneFile || extension.size() <= foundLength || name.size() < extension.size()) continue;
    if (name.compare(name.size() - extension.size(), extension.size(), extension) != 0) continue;
    found = &row;
    foundLength = extension.size();
  }
  return found;
}

BookFormat BookFormatOf(const std::string& id) {
  const BookFormatRow* row = FindBookFormat(id);
  return row ? row->format : BookFormat::kFolder;
}

std::optional<FormatSetting> ParseFormatSetting(const std::string& word) {
  // The result here is a filled outer optional around an empty setting, which callers can tell
  // from the nullopt returned for an unknown word.
  if (word == kAutoFormat) return kAutoFormatSetting;
  if (const BookFormatRow* row = FindBookFormat(word)) return FormatSetting(row->format);
  return std::nullopt;
}

const char* FormatSettingWord(const FormatSetting& setting) {
  return setting ? BookFormatRowOf(*setting).id : kAutoFormat;
}

std::string FormatChoicesText(const char* last) {
  std::string text = kAutoFormat;
  const auto& formats = BookFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // The automatic word already stands in front, so each id brings its own separator; the final
    // one gets `last` instead of a comma.
    text += i + 1 < formats.size() ? ", " : std::string(" ") + last + " ";
    text += formats[i].id;
  }
  return text;
}

std::string FormatListText() {
  struct Line {
    std::string id, extension, label;
  };
  std::vector<Line> lines;
  for (const BookFormatRow& row : BookFormats()) lines.push_back({row.id, row.extension, row.label});
  lines.push_back({kAutoFormat, "", kAutoFormatLabel});
  std::size_t idWidth = 0;
  std::size_t extensionWidth = 0;
  for (const Line& line : lines) {
    idWidth = std::max(idWidth, line.id.size());
    extensionWidth = std::max(extensionWidth, line.extension.size());
  }
  std::string text;
  for (const Line& line : lines) {
    text += line.id;
    // The two extra spaces separate the columns even at the widest entry: "folder" sets a width of
    // 6, so "cbz" is followed by 5 spaces.
    text.append(idWidth - line.id.size() + 2, ' ');
    text += line.extension;
    text.append(extensionWidth - line.extension.size() + 2, ' ');
    text += line.label + '\n';
  }
  return text;
}

std::string BookOutputName(const std::string& name, BookFormat format) {
  return name + BookFormatRowOf(format).extension;
}
