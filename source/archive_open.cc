#include "source/archive_open.h"

#include <stdio.h>

#include <cerrno>
#include <vector>

#include "source/source_disk.h"

// The archive's file as libarchive's callbacks read it, block by block.
struct ArchiveFileFeed {
  std::unique_ptr<ReadableFile> file;
  std::uint64_t position = 0;
  std::vector<char> block;
  std::optional<std::string> readError;
};

namespace {

// Large enough that a file is read in few calls, small enough to not matter.
constexpr std::size_t kReadBlockBytes = 64 * 1024;

la_ssize_t ReadBlock(archive* a, void* data, const void** buffer) {
  auto* feed = static_cast<ArchiveFileFeed*>(data);
  std::size_t got = 0;
  if (const int error = feed->file->ReadAt(feed->position, feed->block.data(), feed->block.size(), got)) {
    if (!feed->readError) feed->readError = SystemWords(error);
    archive_set_error(a, error, "%s", SystemWords(error).c_str());
    return -1;
  }
  feed->position += got;
  *buffer = feed->block.data();
  return static_cast<la_ssize_t>(got);
}

// As the library's own file reader skips: by seeking, past the end too
// (the next read then finds it, and the library says the archive is
// truncated in its own words).
la_int64_t SkipBytes(archive*, void* data, la_int64_t request) {
  auto* feed = static_cast<ArchiveFileFeed*>(data);
  if (request <= 0) return 0;
  feed->position += static_cast<std::uint64_t>(request);
  return request;
}

la_int64_t SeekTo(archive* a, void* data, la_int64_t offset, int whence) {
  auto* feed = static_cast<ArchiveFileFeed*>(data);
  const la_int64_t base = whence == SEEK_SET   ? 0
                          : whence == SEEK_CUR ? static_cast<la_int64_t>(feed->position)
                                               : static_cast<la_int64_t>(feed->file->Size());
  if (offset < -base) {
    archive_set_error(a, EINVAL, "seek before the start of the archive");
    return ARCHIVE_FATAL;
  }
  feed->position = static_cast<std::uint64_t>(base + offset);
  return static_cast<la_int64_t>(feed->position);
}

int OpenFileReader(archive* a, const ArchiveInput& input, OpenedArchive& opened,
                   std::shared_ptr<ArchiveFileFeed>& feed) {
  feed = std::make_shared<ArchiveFileFeed>();
  if (const int error = OpenSourceFile(input.disk, input.path, feed->file)) {
    // A fifo or device under an archive's name would block or never end.
    opened.error = "cannot open the archive: " +
                   (error == EISDIR || error == EINVAL ? std::string("not a regular file")
                                                       : SystemWords(error));
    return ARCHIVE_FATAL;
  }
  opened.sizeOnDisk = feed->file->Size();
  feed->block.resize(kReadBlockBytes);
  archive_read_set_callback_data(a, feed.get());
  archive_read_set_read_callback(a, ReadBlock);
  archive_read_set_skip_callback(a, SkipBytes);
  archive_read_set_seek_callback(a, SeekTo);
  return archive_read_open1(a);
}

}  // namespace

void ArchiveReadFree::operator()(archive* reader) const { archive_read_free(reader); }

std::optional<std::string> ArchiveReadError(const ArchiveReader& reader) {
  const std::shared_ptr<ArchiveFileFeed>& feed = reader.get_deleter().feed;
  return feed ? feed->readError : std::nullopt;
}

std::string ArchiveErrorText(const ArchiveReader& reader) {
  if (std::optional<std::string> error = ArchiveReadError(reader)) return *error;
  return ArchiveErrorText(reader.get());
}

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
    status = OpenFileReader(a, input, opened, reader.get_deleter().feed);
    if (opened.error) return opened;
  }
  if (status < ARCHIVE_WARN || ArchiveReadError(reader)) {
    opened.error = "cannot open the archive: " + ArchiveErrorText(reader);
    return opened;
  }
  opened.reader = std::move(reader);
  return opened;
}
