#ifndef VELLORA_SOURCE_ARCHIVE_LISTING_H
#define VELLORA_SOURCE_ARCHIVE_LISTING_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "source/archive_input.h"

// The pages of a comic archive, from its headers alone: nothing is expanded,
// so a library of a thousand archives can be scanned at start.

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

struct ArchiveContents {
  std::vector<ArchiveEntryInfo> pages;  // in the archive's own order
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

#endif
