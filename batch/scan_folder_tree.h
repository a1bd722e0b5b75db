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
  // Subfolders that could not be listed (or whose status could not be
  // read): they are not in the tree and add nothing to the count. Archives
  // and the root are not among them: they stay in the tree, with no pages
  // when they cannot be listed, and the run reports them when it reads them,
  // so each is reported once.
  std::vector<SkippedFolder> skippedFolders;
  // Folders reached a second time through a link, or leading back into the
  // tree: left out, as they are converted where the scan met them first.
  std::vector<SkippedFolder> warnings;
};

// Builds the folder tree below `folder` and counts its pages. Comic archives
// and PDFs (IsBookFileName) are books too: each is an item of its folder
// (of kind kBookFile: a book in one file), after the subfolders; `folder`
// itself may be one, which is then the root item alone. Pages of folders follow IsFolderPageName(name, allImageTypes); an
// archive's count comes from its headers. Subfolders are
// found by what their entries name, so a link to a folder is a folder; each
// item's children are in natural order. A folder that cannot be listed, or
// whose entries cannot be queried, is left out and reported, and the scan
// goes on; an archive or a root that cannot be listed is kept with no pages
// and left to the run to report. A link that leads to a folder already on the path from the root
// is not entered again (it would never end), and is reported too. When
// `folder` is not a folder at all, the result is the root item alone with a
// count of 0. Throws nothing but std::bad_alloc.
FolderScan ScanFolderTree(const std::string& folder, bool allImageTypes = false);

// The name of the book of an archive or PDF: its file name without the extension.
std::string ArchiveBookName(const std::string& archiveFileName);

#endif
