#ifndef VELLORA_BATCH_OUTPUT_FOLDERS_H
#define VELLORA_BATCH_OUTPUT_FOLDERS_H

#include <optional>
#include <string>

#include "batch/folder_item.h"

// The output tree: one flat folder per converted source folder in the output
// root. The source root's pages go to its own folder in the root (named as
// the source folder); every other folder, at any depth, gets a folder named
// after itself directly in the output root, "_2", "_3", ... added when the
// name is taken.

// The message a front end shows when `outputFolder` cannot be the output root
// of a run over `tree` (scanned from `sourceFolder`), or nothing when it can:
// - the source folder itself: "Don't convert into the source directory!";
// - a root inside the source folder: the next run would convert its own
//   output again;
// - a root whose own output folder would be one of the tree's folders, as
//   the source folder's parent would make it (checked or not: the user may
//   check it while the run goes on). Pages would land among source pages.
// Both front ends call this before a run, and the run calls it again before
// it writes anything.
std::optional<std::string> CheckOutputRoot(const std::string& sourceFolder,
                                           const std::string& outputFolder,
                                           const FolderItem& tree);

// Where the source root's own pages go: the output root joined with the
// source folder's own name.
std::string RootOutputFolder(const std::string& outputFolder, const std::string& sourceFolder);

#endif
