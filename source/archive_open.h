#ifndef VELLORA_SOURCE_ARCHIVE_OPEN_H
#define VELLORA_SOURCE_ARCHIVE_OPEN_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <archive.h>

#include "source/archive_input.h"

struct ArchiveFileFeed;
// Frees the reader, then the file it reads from (the reader reads it to its
// end: archive_read_free may still read).
struct ArchiveReadFree {
  std::shared_ptr<ArchiveFileFeed> feed;
  void operator()(archive* reader) const;
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

// An archive opened for reading headers and data, with only the formats a
// comic book comes in: zip, rar (4 and 5), 7z and tar, plain or compressed
// with gzip, bzip2, xz, lzma or zstd. The format is found from the content,
// never from the name. A compressed tar has to be expanded in full to be
// listed, so it lists slower than a plain one; the expansion limits hold for
// it as for any archive.
// A file is read through its input's disk: a read that fails there fails
// the archive with the disk's words.
struct OpenedArchive {
  ArchiveReader reader;           // null when the archive could not be opened
  std::uint64_t sizeOnDisk = 0;   // the file's size, or the buffer's
  std::optional<std::string> error;
};
OpenedArchive OpenArchive(const ArchiveInput& input);

// The library's own words for its last error on `reader`.
std::string ArchiveErrorText(archive* reader);

// The disk's words for the first read of the archive's file that failed, if
// one did. The library takes a failed read for the archive's end or damage
// and says so in its own words; past it, nothing it gives can be trusted.
std::optional<std::string> ArchiveReadError(const ArchiveReader& reader);
// The disk's words when a read failed, else the library's.
std::string ArchiveErrorText(const ArchiveReader& reader);

#endif
