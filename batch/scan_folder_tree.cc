#include "batch/scan_folder_tree.h"

#include <algorithm>

#include <boost/filesystem/operations.hpp>

#include "batch/folder_identity.h"
#include "batch/folder_paths.h"
#include "batch/image_files.h"
#include "batch/natural_order.h"

namespace fs = boost::filesystem;

namespace {

struct FolderContents {
  std::vector<std::string> subfolders;
  int images = 0;
};

class TreeScanner {
 public:
  explicit TreeScanner(FolderScan& scan) : m_scan(scan) {}

  void ScanRoot(const std::string& folder) {
    FolderIdentity identity;
    FolderContents contents;
    if (!IdentifyFolder(folder, identity) || !ReadFolder(folder, contents)) return;
    m_openFolders.push_back({identity, folder});
    Scan(folder, m_scan.root, contents);
  }

 private:
  struct OpenFolder {
    FolderIdentity identity;
    std::string path;
  };

  void Scan(const std::string& path, FolderItem& item, FolderContents& contents) {
    m_scan.imageCount += contents.images;
    std::sort(contents.subfolders.begin(), contents.subfolders.end(), NaturalLess);
    for (const std::string& name : contents.subfolders) {
      const std::string childPath = JoinPath(path, name);
      FolderIdentity identity;
      if (!IdentifyFolder(childPath, identity)) {
        Skip(childPath, "its status can not be read");
        continue;
      }
      const auto loop =
          std::find_if(m_openFolders.begin(), m_openFolders.end(),
                       [&identity](const OpenFolder& open) { return open.identity == identity; });
      if (loop != m_openFolders.end()) {
        Skip(childPath, "it leads back to " + loop->path + ", which is already on its path");
        continue;
      }
      FolderContents childContents;
      if (!ReadFolder(childPath, childContents)) continue;
      FolderItem child(name);
      m_openFolders.push_back({identity, childPath});
      Scan(childPath, child, childContents);
      m_openFolders.pop_back();
      item.Children().push_back(std::move(child));
    }
  }

  // Lists one folder: the names of the entries that are folders (links
  // followed) and the number of pages. A folder that cannot be listed is
  // reported and gives false.
  bool ReadFolder(const std::string& path, FolderContents& contents) {
    boost::system::error_code error;
    fs::directory_iterator entry(path, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
      boost::system::error_code statusError;
      const fs::file_status status = entry->status(statusError);
      const std::string name = entry->path().filename().string();
      if (fs::is_directory(status)) {
        contents.subfolders.push_back(name);
      } else if (fs::is_regular_file(status)) {
        if (IsImageFileName(name)) ++contents.images;
      } else if (status.type() == fs::status_error) {
        // It may be a folder; nothing tells, so it is said.
        Skip(entry->path().string(), "its status can not be read: " + statusError.message());
      }
    }
    if (error) {
      Skip(path, "it can not be listed: " + error.message());
      return false;
    }
    return true;
  }

  void Skip(const std::string& path, const std::string& reason) {
    m_scan.skippedFolders.push_back({path, reason});
  }

  FolderScan& m_scan;
  // The folders from the root down to the one being scanned.
  std::vector<OpenFolder> m_openFolders;
};

}  // namespace

FolderScan ScanFolderTree(const std::string& folder) {
  FolderScan scan;
  scan.root = FolderItem(FolderLeafName(folder));
  boost::system::error_code error;
  if (!fs::is_directory(fs::status(folder, error))) return scan;
  TreeScanner(scan).ScanRoot(folder);
  return scan;
}
