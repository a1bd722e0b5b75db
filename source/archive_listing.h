#ifndef VELLORA_SOURCE_ARCHIVE_LISTING_H
#define VELLORA_SOURCE_ARCHIVE_LISTING_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "source/archive_input.h"

// The pages of a comic archive, from its headers: nothing is expanded but
// the few small entries a caller asks to read on the way (a ComicInfo.xml),
// so a library of a thousand archives can be scanned at start. In a solid
// archive (7z, solid RAR) such an entry is reached only by expanding what is
// stored before it.

struct ArchiveEntryInfo {
  std::string path;         // the entry's name as text, '/'-separated, "./" dropped; never a disk path
  std::uint64_t size = 0;   // declared size; 0 when the archive does not tell
  int index = 0;            // position in the archive's own order, counting every entry
  std::string storedName;   // the name as stored (ArchiveEntryFacts): what a later read matches
};

// An entry that is not a page but that the reader should hear about.
struct ArchiveRemark {
  std::string path;  // the name as stored in the archive, for showing only
  std::string reason;
};

// A page entry read whole on the way through the headers (a book's
// ComicInfo.xml), so that the archive is not read once more for it.
struct ArchiveEntryRead {
  ArchiveEntryInfo entry;
  std::string bytes;  // at most the reading's limit and one byte more
  std::optional<std::string> error;  // the archive library's words
};

// Which page entries to read on the way (a page's normalized name and
// declared size), and at most how many bytes of each.
struct ArchiveEntriesToRead {
  std::function<bool(const ArchiveEntryInfo&)> wanted;
  std::uint64_t byteLimit = 0;
};

struct ArchiveContents {
  std::vector<ArchiveEntryInfo> pages;  // in the archive's own order
  std::vector<ArchiveEntryRead> read;   // the entries asked to be read, in the same order
  std::vector<ArchiveRemark> remarks;
  // Why the archive could not be listed in full, in the library's words or a
  // limit's. `pages` then holds the pages found before the fault (none when
  // the archive could not be opened, or was refused whole by a limit).
  std::optional<std::string> error;
};

// Pages are the file entries whose file name passes `isPageName` (see
// archive_entry_rules.h for what is ignored and what is remarked); of two
// pages with the same name only the first counts, the second is remarked.
// The caller puts the pages in reading order. An archive whose headers
// declare more entries than kMaxArchiveEntries, or more expanded bytes than
// ArchiveExpansionLimit allows, is refused with no pages.
ArchiveContents ListArchive(const std::string& archivePath,
                            const std::function<bool(const std::string&)>& isPageName);
ArchiveContents ListArchive(const ArchiveInput& input,
                            const std::function<bool(const std::string&)>& isPageName);
// The same, reading the page entries `toRead` wants as they come.
ArchiveContents ListArchive(const ArchiveInput& input,
                            const std::function<bool(const std::string&)>& isPageName,
                            const ArchiveEntriesToRead& toRead);

#endif
