#include "source/folder_page.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "source/archive_limits.h"
#include "source/source_disk.h"

namespace {

constexpr std::size_t kGrowBytes = 64 * 1024;

FolderPageBytes Failed(std::string reason) {
  FolderPageBytes failed;
  failed.error = std::move(reason);
  return failed;
}

}  // namespace

FolderPageBytes ReadFolderPage(const std::string& path, Disk* disk) {
  std::unique_ptr<ReadableFile> file;
  if (const int error = OpenSourceFile(disk, path, file)) {
    return Failed(error == EISDIR || error == EINVAL ? "not a regular file" : SystemWords(error));
  }
  if (file->Size() > kMaxPageBytes) return Failed(PageTooLargeReason());

  // One byte more than the size told, to see a file that grows meanwhile.
  FolderPageBytes read;
  read.bytes.resize(static_cast<std::size_t>(file->Size()) + 1);
  std::size_t used = 0;
  while (true) {
    if (used == read.bytes.size()) {
      if (used > kMaxPageBytes) return Failed(PageTooLargeReason());
      read.bytes.resize(std::min<std::size_t>(used + std::max(used, kGrowBytes), kMaxPageBytes + 1));
    }
    std::size_t got = 0;
    const int error = file->ReadAt(used, read.bytes.data() + used, read.bytes.size() - used, got);
    if (error) return Failed(SystemWords(error));
    if (got == 0) break;
    used += got;
  }
  read.bytes.resize(used);
  return read;
}
