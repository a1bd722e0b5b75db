#ifndef VELLORA_SOURCE_ARCHIVE_PAGE_STREAM_H
#define VELLORA_SOURCE_ARCHIVE_PAGE_STREAM_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "source/archive_input.h"
#include "source/archive_listing.h"
#include "source/archive_open.h"

// One page read from an archive: its bytes, or why it could not be read.
struct ArchivePageData {
  ArchiveEntryInfo entry;
  std::vector<unsigned char> bytes;
  std::optional<std::string> error;  // the library's words, or a limit's
  // The archive cannot be read past this point (truncated, corrupt headers,
  // a limit broken): this page and every page not yet delivered fail with
  // `error`, and the stream ends.
  bool fatal = false;
};

// Reads the wanted pages of an archive in one pass, in memory: the archive is
// opened once, at the first Next(), and read from start to end, as solid rar
// and 7z archives must be. Nothing is written to disk. Pages are matched by
// their index, so two entries of the same name cannot be confused; an entry
// whose stored name differs from the listing's means the archive changed
// since, and ends the stream. Entries passed over on the way are read through too, and
// count against the archive's expansion limit like pages.
class ArchivePageStream {
 public:
  ArchivePageStream(std::string archivePath, std::vector<ArchiveEntryInfo> pages);
  ArchivePageStream(ArchiveInput input, std::vector<ArchiveEntryInfo> pages);

  // The next wanted page in archive order; std::nullopt once every page was
  // delivered or after a fatal result.
  std::optional<ArchivePageData> Next();

 private:
  ArchivePageData Fatal(std::string reason);
  ArchivePageData ReadCurrentEntry(archive_entry* header);
  // Reads an entry that is passed over to its end; why the stream must end, if it must.
  std::optional<std::string> DrainCurrentEntry();

  ArchiveInput input_;
  std::vector<ArchiveEntryInfo> pages_;  // by index, each index once
  std::size_t nextPage_ = 0;
  ArchiveReader reader_;
  bool started_ = false;
  bool finished_ = false;
  int entryIndex_ = -1;  // index of the entry whose header was read last
  std::uint64_t archiveBytes_ = 0;  // size on disk, for the expansion limit
  std::uint64_t bytesExpanded_ = 0;  // every entry read, pages or not
  std::vector<unsigned char> skipBuffer_;
};

#endif
