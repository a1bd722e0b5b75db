#ifndef VELLORA_SOURCE_ARCHIVE_OPEN_H
#define VELLORA_SOURCE_ARCHIVE_OPEN_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <archive.h>

#include "source/archive_input.h"

struct ArchiveReadFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveReadFree>;

// An archive opened for reading headers and data, with only the formats a
// comic book comes in: zip, rar (4 and 5), 7z and plain tar. The format is
// found from the content, never from the name. Compressed tar (gzip, bzip2,
// xz) is not read: comic tar books are plain tar, and a compressed tar would
// have to be expanded in full at every scan of the library just to list it;
// leaving the stream filters out also keeps their decoders (and the external
// programs libarchive would start for some of them) away from hostile files.
struct OpenedArchive {
  ArchiveReader reader;           // null when the archive could not be opened
  std::uint64_t sizeOnDisk = 0;   // the file's size, or the buffer's
  std::optional<std::string> error;
};
OpenedArchive OpenArchive(const ArchiveInput& input);

// The library's own words for its last error on `reader`.
std::string ArchiveErrorText(archive* reader);

#endif
