#ifndef VELLORA_BATCH_SCAN_FOLDER_TREE_H
#define VELLORA_BATCH_SCAN_FOLDER_TREE_H

#include <string>
#include <vector>

#include "batch/folder_item.h"

// A folder left out of the tree or of a run, and why.
struct SkippedFolder {
  std::string path;
  std::string reason;
};

struct FolderScan {
  // The chosen folder, checked, with one checked child per subfolder at
  // any depth.
  FolderItem root{""};
  // The pages of the whole tree (checked or not): the progress total.
  int imageCount = 0;
  // Folders that could not be listed or that lead back into the tree; they
  // are not in the tree and add nothing to the count.
  std::vector<SkippedFolder> skippedFolders;
};

// Builds the folder tree below `folder` and counts its pages. Subfolders are
// found by what their entries name, so a link to a folder is a folder; each
// item's children are in natural order. A folder that cannot be listed, or
// whose entries cannot be queried, is left out and reported, and the scan
// goes on. A link that leads to a folder already on the path from the root
// is not entered again (it would never end), and is reported too. When
// `folder` is not a folder at all, the result is the root item alone with a
// count of 0. Throws nothing but std::bad_alloc.
FolderScan ScanFolderTree(const std::string& folder);

#endif
