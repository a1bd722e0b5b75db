#include "source/archive_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// Large enough that a file is read in few calls, small enough to not matter.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

}  // namespace

std::string ArchiveErrorText(archive* reader) {
  const char* text = reader ? archive_error_string(reader) : nullptr;
  return text && *text ? text : "unknown archive error";
}

OpenedArchive OpenArchive(const ArchiveInput& input) {
  OpenedArchive opened;
  ArchiveReader reader(archive_read_new());
  if (!reader) {
    opened.error = "cannot start the archive reader (out of memory)";
    return opened;
  }
  archive* a = reader.get();
  // Compressed tar, with the decoders libarchive is linked with (Debian's
  // has zlib, bzip2, liblzma and zstd); filter_all would add decoders that
  // run outside programs.
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_zstd(a);
  archive_read_support_format_zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_tar(a);

  int status;
  if (input.inMemory) {
    opened.sizeOnDisk = input.size;
    static const unsigned char kNoBytes[1] = {0};
    status = archive_read_open_memory(a, input.size ? input.data : kNoBytes, input.size);
  } else {
    // A fifo or device under an archive's name would block or never end.
    struct stat facts {};
    if (::stat(input.path.c_str(), &facts) != 0) {
      opened.error = "cannot open the archive: " + std::string(std::strerror(errno));
      return opened;
    }
    if (!S_ISREG(facts.st_mode)) {
      opened.error = "cannot open the archive: not a regular file";
      return opened;
    }
    opened.sizeOnDisk = static_cast<std::uint64_t>(facts.st_size);
    status = archive_read_open_filename(a, input.path.c_str(), kReadBlockBytes);
  }
  if (status < ARCHIVE_WARN) {
    opened.error = "cannot open the archive: " + ArchiveErrorText(a);
    return opened;
  }
  opened.reader = std::move(reader);
  return opened;
}
