#include "batch/scan_folder_tree.h"

#include <algorithm>

#include <boost/filesystem/operations.hpp>

#include "batch/folder_identity.h"
#include "batch/folder_paths.h"
#include "source/archive_name.h"
#include "source/image_files.h"
#include "source/page_source.h"
#include "source/natural_order.h"

namespace fs = boost::filesystem;

namespace {

struct FolderContents {
  std::vector<std::string> subfolders;
  std::vector<std::string> archives;
  int images = 0;
};

class TreeScanner {
 public:
  TreeScanner(FolderScan& scan, bool allImageTypes) : m_scan(scan), m_allImageTypes(allImageTypes) {}

  // A root that cannot be listed stays the root item, with no pages: the run
  // meets the same fault when it reads the root, and reports it then.
  void ScanRoot(const std::string& folder) {
    FolderIdentity identity;
    FolderContents contents;
    if (!IdentifyFolder(folder, identity) || !ReadFolder(folder, contents, false)) return;
    m_openFolders.push_back({identity, folder});
    m_seenFolders.push_back({identity, folder});
    m_scan.root = FolderItem(m_scan.root.Name(), FolderItem::Kind::kFolder, contents.images);
    Scan(folder, m_scan.root, contents);
  }

  // An archive or a PDF has no children: the root item alone, with its pages.
  void ScanArchiveRoot(const std::string& archive) {
    m_scan.root = ArchiveItem(archive, m_scan.root.Name());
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
        Warn(childPath, "it leads back to " + loop->path + ", which is already on its path");
        continue;
      }
      const auto seen =
          std::find_if(m_seenFolders.begin(), m_seenFolders.end(),
                       [&identity](const OpenFolder& open) { return open.identity == identity; });
      if (seen != m_seenFolders.end()) {
        Warn(childPath, "it is the folder " + seen->path + " again, converted there");
        continue;
      }
      FolderContents childContents;
      if (!ReadFolder(childPath, childContents)) continue;
      FolderItem child(name, FolderItem::Kind::kFolder, childContents.images);
      m_openFolders.push_back({identity, childPath});
      m_seenFolders.push_back({identity, childPath});
      Scan(childPath, child, childContents);
      m_openFolders.pop_back();
      item.Children().push_back(std::move(child));
    }
    std::sort(contents.archives.begin(), contents.archives.end(), NaturalLess);
    for (const std::string& name : contents.archives) {
      item.Children().push_back(ArchiveItem(JoinPath(path, name), name));
    }
  }

  // An archive or PDF that cannot be listed stays in the tree with no pages
  // and is not reported here: the run lists it again and reports it, once.
  // Listing renders nothing, so the screen does not matter. The listing
  // goes with the item, for the run.
  FolderItem ArchiveItem(const std::string& path, const std::string& name) {
    auto pages = std::make_shared<const PageSource>(PageSource::ForBookFile(path, PdfScreen{}));
    m_scan.imageCount += pages->PageCount();
    FolderItem item(name, FolderItem::Kind::kBookFile, pages->PageCount());
    if (!pages->Error()) item.SetListing(std::move(pages));
    return item;
  }

  // Lists one folder: the names of the entries that are folders (links
  // followed) and the number of pages. A folder that cannot be listed gives
  // false, and is reported when `reportFailure`.
  bool ReadFolder(const std::string& path, FolderContents& contents, bool reportFailure = true) {
    boost::system::error_code error;
    fs::directory_iterator entry(path, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
      boost::system::error_code statusError;
      const fs::file_status status = entry->status(statusError);
      const std::string name = entry->path().filename().string();
      if (fs::is_directory(status)) {
        contents.subfolders.push_back(name);
      } else if (fs::is_regular_file(status)) {
        if (IsFolderPageName(name, m_allImageTypes)) {
          ++contents.images;
        } else if (IsBookFileName(name)) {
          contents.archives.push_back(name);
        }
      } else if (status.type() == fs::status_error) {
        // It may be a folder; nothing tells, so it is said.
        Skip(entry->path().string(), "its status can not be read: " + statusError.message());
      }
    }
    if (error) {
      if (reportFailure) Skip(path, "it can not be listed: " + error.message());
      return false;
    }
    return true;
  }

  void Skip(const std::string& path, const std::string& reason) {
    m_scan.skippedFolders.push_back({path, reason});
  }
  void Warn(const std::string& path, const std::string& reason) {
    m_scan.warnings.push_back({path, reason});
  }

  FolderScan& m_scan;
  const bool m_allImageTypes;
  // Every folder met so far: one reached again through a link is converted once.
  std::vector<OpenFolder> m_seenFolders;
  // The folders from the root down to the one being scanned.
  std::vector<OpenFolder> m_openFolders;
};

}  // namespace

FolderScan ScanFolderTree(const std::string& folder, bool allImageTypes) {
  FolderScan scan;
  scan.root = FolderItem(FolderLeafName(folder));
  boost::system::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (fs::is_regular_file(status) && IsBookFileName(folder)) {
    TreeScanner(scan, allImageTypes).ScanArchiveRoot(folder);
    return scan;
  }
  if (!fs::is_directory(status)) return scan;
  TreeScanner(scan, allImageTypes).ScanRoot(folder);
  return scan;
}

std::string ArchiveBookName(const std::string& archiveFileName) {
  const std::size_t dot = archiveFileName.rfind('.');
  if (dot == std::string::npos || dot == 0) return archiveFileName;
  return archiveFileName.substr(0, dot);
}
