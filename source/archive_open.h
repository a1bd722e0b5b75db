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
// comic book comes in: zip, rar (4 and 5), 7z and tar, plain or compressed
// with gzip, bzip2, xz, lzma or zstd. The format is found from the content,
// never from the name. A compressed tar has to be expanded in full to be
// listed, so it lists slower than a plain one; the expansion limits hold for
// it as for any archive.
struct OpenedArchive {
  ArchiveReader reader;           // null when the archive could not be opened
  std::uint64_t sizeOnDisk = 0;   // the file's size, or the buffer's
  std::optional<std::string> error;
};
OpenedArchive OpenArchive(const ArchiveInput& input);

// The library's own words for its last error on `reader`.
std::string ArchiveErrorText(archive* reader);

#endif
