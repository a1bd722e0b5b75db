#ifndef VELLORA_SOURCE_ARCHIVE_ENTRY_RULES_H
#define VELLORA_SOURCE_ARCHIVE_ENTRY_RULES_H

#include <cstdint>
#include <functional>
#include <string>

struct archive_entry;

// Which entries of a comic archive are pages. The rules look at names only
// as text: no entry name is ever used as a path on disk.

enum class ArchiveEntryType { kFile, kDirectory, kLink, kDeviceOrPipe };

// What one header says about its entry.
struct ArchiveEntryFacts {
  // As libarchive gives it (entry_name_text.h): UTF-8 where the archive
  // declares its names' encoding, else the bytes stored; empty when unreadable.
  std::string storedName;
  std::string name;  // the stored name as UTF-8 text (EntryNameText); empty when unreadable
  ArchiveEntryType type = ArchiveEntryType::kFile;
  std::uint64_t size = 0;  // declared size; 0 when the header does not tell
  bool encrypted = false;
};
// Everything but `name`, which needs the archive's code page
// (ChooseLegacyCodePage). Read under an ArchiveNameLocale.
ArchiveEntryFacts ReadEntryFacts(archive_entry* entry);

// The name as pages are listed and compared: '\' read as '/' (archives made
// on Windows), empty and "." parts dropped, so "./p1.png" and "p1.png" are
// the same page.
std::string NormalizeEntryName(const std::string& name);

struct ArchiveEntryVerdict {
  enum class Kind { kPage, kIgnored, kRemarked };
  Kind kind = Kind::kIgnored;
  std::string reason;  // why a remarked entry is not a page
};

// Pages are files whose file name (the last part of the entry name) passes
// `isPageName`, unless hidden (any part of the name starting with '.'), under
// __MACOSX/, or named to climb out of the archive. Ignored without a word:
// folders, hidden entries, anything under __MACOSX/, and files that are not
// pages but ComicInfo.xml, Thumbs.db, desktop.ini or text. Everything else is
// remarked: links, devices and fifos, names that are absolute or climb with
// "..", archives inside the archive, images of a type we do not read, other
// files, and entries whose name cannot be read.
ArchiveEntryVerdict JudgeArchiveEntry(const ArchiveEntryFacts& facts,
                                      const std::function<bool(const std::string&)>& isPageName);

#endif
