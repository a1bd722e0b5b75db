#ifndef VELLORA_SETTINGS_BOOK_FORMATS_H
#define VELLORA_SETTINGS_BOOK_FORMATS_H

#include <optional>
#include <string>
#include <vector>

// What the run makes of each book, one row per format, as the device table
// is for devices. Everything that names, checks, lists or chooses a format
// reads this table: the settings check, --help, --list-formats (and through
// it the shell completion), the window's format list, the output names, the
// output root's test of which recorded books are of the run's format, and
// the README (a test holds its rows to --list-formats).
//
// Why here: the settings are where a format is chosen and checked, and this
// folder includes nothing above the engine, so both front ends, the run and
// the book writers may read it without an include running upward. The
// writers themselves live in book/ and know nothing of the settings; each is
// made in StartBookWriter (book/book_writer.cc), keyed by the same
// BookFormat, whose switch the compiler holds to the enum. A new format is
// an enum value, a row below, and its writer there.

enum class BookFormat { kFolder, kCbz, kEpub, kKepub, kAzw3, kMobi, kPdf };

struct BookFormatRow {
  BookFormat format;
  const char* id;         // the output.format value and --format's word
  const char* label;      // what the window's list shows
  const char* extension;  // what the book's name ends in; "" for a folder
  bool oneFile;           // one book file; otherwise a folder of pages
  // The writer keeps every page (in a spill file, not in memory) until it
  // finishes the book, whose layout puts what follows the pages before
  // them; otherwise each page reaches the book as it comes.
  bool holdsEveryPage;
};

// Every format, in the order the window and --list-formats show them.
const std::vector<BookFormatRow>& BookFormats();

// The row of `id`, or nullptr; "auto" has none.
const BookFormatRow* FindBookFormat(const std::string& id);

// The row of `format`.
const BookFormatRow& BookFormatRowOf(BookFormat format);

// The format of the book file `name` by its extension: the longest that it
// ends in (".kepub.epub" ends in ".epub" too); nullptr when none does.
const BookFormatRow* FindBookFileFormat(const std::string& name);

// The output.format value that stands for the natural format of the
// device set (folder without one); it stays as said in the settings, so
// that a saved setting follows a later device.
inline constexpr const char kAutoFormat[] = "auto";
inline constexpr const char kAutoFormatLabel[] = "Automatic: the device's own format";

// The format of an output.format value other than "auto"; folder for a
// value the table lacks (ParseFormatSetting refuses those).
BookFormat BookFormatOf(const std::string& id);

// The output.format setting as the record holds it: a format of the table,
// or nothing for "auto".
using FormatSetting = std::optional<BookFormat>;
inline constexpr FormatSetting kAutoFormatSetting = std::nullopt;

// The setting an output.format word stands for (case counts), or nothing
// for a word that is none of them; the one reading of that word.
std::optional<FormatSetting> ParseFormatSetting(const std::string& word);

// The word the settings file holds for `setting`: "auto" or the row's id.
const char* FormatSettingWord(const FormatSetting& setting);

// Every word output.format takes, "auto" first, joined as "a, b, c `last` d":
// "auto, folder, cbz, epub, kepub, azw3, mobi or pdf" with `last` "or".
std::string FormatChoicesText(const char* last);

// One line per word --format takes, the table's rows and then "auto":
// "ID  EXTENSION  Label", the columns aligned; for --list-formats.
std::string FormatListText();

// The name a book of that format takes in the output root: "Vol 1",
// "Vol 1.cbz", "Vol 1.kepub.epub"...
std::string BookOutputName(const std::string& name, BookFormat format);

#endif
