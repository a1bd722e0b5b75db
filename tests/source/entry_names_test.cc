// Page names beyond ASCII in every encoding archivers write, read under the
// C locale (the command line's) and a UTF-8 one (the window's, from the
// user's environment).
#include <locale.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive_test_support.h"
#include "source/entry_name_text.h"
#include "source/page_source.h"

namespace {

// This thread's locale for one scope; the archive reader must not depend on it.
class ThreadLocale {
 public:
  explicit ThreadLocale(const char* name) : locale_(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0))) {
    if (locale_) previous_ = uselocale(locale_);
  }
  ~ThreadLocale() {
    if (!locale_) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;
  bool Exists() const { return locale_ != static_cast<locale_t>(0); }

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(0);
};

// Writes pages named by `storedNames` with libarchive's writer. The writer
// itself goes by the thread's locale, as bsdtar does: under a UTF-8 locale
// a zip gets the UTF-8 flag (as from 7-Zip, bsdtar or Python's zipfile) and
// a 7z or pax archive its names in its own Unicode form; under C the bytes
// are stored as given, with nothing said of their encoding (as Info-ZIP and
// old Windows archivers store them).
std::string ArchiveWithNames(const std::string& format, const char* writerLocale,
                             const std::vector<std::string>& storedNames) {
  const ThreadLocale locale(writerLocale);
  if (!locale.Exists()) return {};
  archive* writer = archive_write_new();
  archive_write_set_format_by_name(writer, format.c_str());
  if (format == "zip") archive_write_set_options(writer, "zip:compression=store");
  std::string written;
  const auto append = [](archive*, void* target, const void* data, std::size_t size) -> la_ssize_t {
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  archive_write_set_bytes_in_last_block(writer, 1);
  bool ok = archive_write_open(writer, &written, nullptr, append, nullptr) == ARCHIVE_OK;
  for (const std::string& name : storedNames) {
    const std::string bytes = "page " + name;
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    ok = ok && archive_write_header(writer, entry) == ARCHIVE_OK &&
         archive_write_data(writer, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
    archive_entry_free(entry);
  }
  ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  return ok ? written : std::string();
}

// The general-purpose flags of a zip's first local header: bit 11 says the
// names are UTF-8.
bool FirstZipNameFlaggedUtf8(const std::string& zip) {
  return zip.size() > 8 && zip.compare(0, 4, "PK\x03\x04") == 0 && (zip[7] & 0x08) != 0;
}

struct NameCase {
  const char* label;
  const char* format;
  const char* writerLocale;
  bool utf8Flag;                   // zips: the flag the fixture must carry
  std::vector<std::string> stored;  // as written, out of reading order
  std::vector<std::string> pages;   // as read, in reading order
};

const char kDai[] = "\xE7\xAC\xAC";  // 第, UTF-8
const char kWa[] = "\xE8\xA9\xB1";   // 話
const char kDaiSjis[] = "\x91\xE6";
const char kWaSjis[] = "\x98\x62";
const char kEte[] = "\xC3\xA9t\xC3\xA9";  // été
const char kEteCp437[] = "\x82t\x82";

std::string Utf8Page(int number) { return std::string(kDai) + std::to_string(number) + kWa + ".png"; }
std::string SjisPage(int number) { return std::string(kDaiSjis) + std::to_string(number) + kWaSjis + ".png"; }

std::vector<NameCase> NameCases() {
  const std::vector<std::string> japanese = {Utf8Page(1), Utf8Page(2), Utf8Page(10)};
  const std::vector<std::string> french = {std::string(kEte) + " 1.png", std::string(kEte) + " 2.png",
                                           std::string(kEte) + " 10.png"};
  const std::vector<std::string> utf8Stored = {Utf8Page(10), Utf8Page(1), Utf8Page(2)};
  const std::vector<std::string> sjisStored = {SjisPage(10), SjisPage(1), SjisPage(2)};
  const std::string ete437 = kEteCp437;
  const std::vector<std::string> cp437Stored = {ete437 + " 10.png", ete437 + " 1.png", ete437 + " 2.png"};
  return {
      {"zip, UTF-8 flag (7-Zip, bsdtar, Python)", "zip", "C.UTF-8", true, utf8Stored, japanese},
      {"7z (UTF-16 names)", "7zip", "C.UTF-8", false, utf8Stored, japanese},
      {"pax (UTF-8 path records)", "pax", "C.UTF-8", false, utf8Stored, japanese},
      {"zip, UTF-8 bytes without the flag (Info-ZIP)", "zip", "C", false, utf8Stored, japanese},
      {"zip, Shift-JIS without the flag (Japanese Windows)", "zip", "C", false, sjisStored, japanese},
      {"ustar, Shift-JIS bytes", "ustar", "C", false, sjisStored, japanese},
      {"zip, CP437 without the flag (the zip standard)", "zip", "C", false, cp437Stored, french},
  };
}

// The same as Python's zipfile writes it: the UTF-8 flag on every name
// beyond ASCII (CP437 names without it).
std::string PythonZipWithNames(const TempFolder& folder, const std::vector<std::string>& names) {
  std::string script = "import zipfile\nwith zipfile.ZipFile('" + folder / "python.zip" + "', 'w') as z:\n";
  for (const std::string& name : names) {
    script += "  n = bytes.fromhex('";
    for (const unsigned char c : name) {
      static const char kDigits[] = "0123456789abcdef";
      script += kDigits[c >> 4];
      script += kDigits[c & 0xF];
    }
    script += "').decode('utf-8')\n  z.writestr(n, ('page ' + n).encode('utf-8'))\n";
  }
  WriteFile(folder / "make_zip.py", script);
  if (std::system(("python3 '" + folder / "make_zip.py" + "'").c_str()) != 0) return {};
  return ReadFile(folder / "python.zip");
}

TEST(EntryNames, EveryEncodingArchiversWriteGivesEveryPageInNaturalOrderUnderAnyLocale) {
  TempFolder folder;
  std::vector<NameCase> cases = NameCases();
  cases.push_back(cases.front());
  cases.back().label = "zip made by Python's zipfile";
  cases.back().format = "python";
  for (const NameCase& c : cases) {
    const std::string bytes = std::string(c.format) == "python"
                                  ? PythonZipWithNames(folder, c.stored)
                                  : ArchiveWithNames(c.format, c.writerLocale, c.stored);
    ASSERT_FALSE(bytes.empty()) << c.label;
    if (std::string(c.format) == "zip" || std::string(c.format) == "python") {
      ASSERT_EQ(FirstZipNameFlaggedUtf8(bytes), c.utf8Flag) << c.label;
      if (!c.utf8Flag) {
        ASSERT_NE(bytes.find(c.stored[0]), std::string::npos) << c.label << ": bytes as given";
      }
    }
    const std::string path = folder / "book.cbz";
    WriteFile(path, bytes);
    for (const char* readerLocale : {"C", "C.UTF-8"}) {
      const ThreadLocale locale(readerLocale);
      ASSERT_TRUE(locale.Exists()) << readerLocale;
      const PageSource source = PageSource::ForArchive(path);
      ASSERT_FALSE(source.Error()) << c.label << ", " << readerLocale << ": " << *source.Error();
      EXPECT_TRUE(source.Remarks().empty()) << c.label << ", " << readerLocale << ": " << source.Remarks()[0];
      const std::vector<SourcePage> pages = FeedAll(source);
      ASSERT_EQ(pages.size(), c.pages.size()) << c.label << ", " << readerLocale;
      for (const SourcePage& page : pages) {
        const std::size_t position = static_cast<std::size_t>(page.position);
        ASSERT_LT(position, c.pages.size());
        EXPECT_EQ(page.entry, c.pages[position]) << c.label << ", " << readerLocale;
        ASSERT_FALSE(page.error) << c.label << ", " << readerLocale << ": " << *page.error;
        // Each page's own bytes: the stored name is in them.
        const std::string text = AsText(page.bytes);
        EXPECT_EQ(EntryNameText(text.substr(5), ChooseLegacyCodePage({text.substr(5)})), c.pages[position])
            << c.label << ", " << readerLocale;
      }
    }
  }
}

// A name the archive declares UTF-8 but whose bytes are not cannot be had
// from the library: the entry is said, never silently dropped.
TEST(EntryNames, ANameThatIsNotWhatTheArchiveDeclaresIsRemarked) {
  TempFolder folder;
  std::string zip = ArchiveWithNames("zip", "C.UTF-8", {std::string(kEte) + ".png", "p2.png"});
  ASSERT_TRUE(FirstZipNameFlaggedUtf8(zip));
  // "é" (C3 A9) becomes C3 28, which no UTF-8 reader takes; stored, so only
  // the names hold those bytes.
  for (std::size_t at = zip.find("\xC3\xA9"); at != std::string::npos; at = zip.find("\xC3\xA9", at)) {
    zip[at + 1] = '(';
  }
  WriteFile(folder / "book.cbz", zip);
  const ThreadLocale locale("C.UTF-8");
  const PageSource source = PageSource::ForArchive(folder / "book.cbz");
  ASSERT_FALSE(source.Error()) << *source.Error();
  EXPECT_EQ(source.PageCount(), 1);
  ASSERT_EQ(source.Remarks().size(), 1u);
  EXPECT_NE(source.Remarks()[0].find("entry 1"), std::string::npos) << source.Remarks()[0];
}

TEST(EntryNames, TheCodePageIsChosenForTheWholeArchive) {
  const std::string sjis = SjisPage(1);
  const std::string cp437 = std::string(kEteCp437) + ".png";
  // "Über" in CP437 happens to be valid Shift-JIS; beside a name that is
  // not, the archive is read as CP437.
  const std::string uber = "\x9A" "ber.png";
  EXPECT_EQ(ChooseLegacyCodePage({"p1.png", Utf8Page(1), sjis}), LegacyCodePage::kCp932);
  EXPECT_EQ(ChooseLegacyCodePage({uber, cp437}), LegacyCodePage::kCp437);
  EXPECT_EQ(EntryNameText(uber, LegacyCodePage::kCp437), "\xC3\x9C" "ber.png");
  EXPECT_EQ(EntryNameText(sjis, LegacyCodePage::kCp932), Utf8Page(1));
  EXPECT_EQ(EntryNameText(Utf8Page(1), LegacyCodePage::kCp437), Utf8Page(1));  // UTF-8 stays itself
  // A Shift-JIS trail byte may be '\': inside its character it is no folder separator.
  const std::string hyo = "\x95\x5C" ".png";  // 表.png
  EXPECT_EQ(EntryNameText(hyo, LegacyCodePage::kCp932), "\xE8\xA1\xA8" ".png");
}

}  // namespace
