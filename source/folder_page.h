#ifndef VELLORA_SOURCE_FOLDER_PAGE_H
#define VELLORA_SOURCE_FOLDER_PAGE_H

#include <optional>
#include <string>
#include <vector>

#include "disk/disk.h"

// The bytes of one page file of a folder, or why they could not be read:
// the system's words ("Permission denied"), "not a regular file", or the
// page-size limit of archive_limits.h. A link to a page file is followed;
// a fifo or device standing at a page's name is refused without waiting on
// it, so it can never hang a run.
struct FolderPageBytes {
  std::vector<unsigned char> bytes;
  std::optional<std::string> error;
};
// Read through `disk` (the real file system when null).
FolderPageBytes ReadFolderPage(const std::string& path, Disk* disk = nullptr);

#endif
