#ifndef VELLORA_APP_FOLDER_TREE_VIEW_H
#define VELLORA_APP_FOLDER_TREE_VIEW_H

#include <string>

#include <QString>

#include "batch/folder_item.h"

class QTreeWidget;
class QTreeWidgetItem;

// Shows a scanned folder tree in a tree control: one item per folder or
// comic archive, with its own name and a check box, collapsed, each level
// sorted as the locale sorts names. Checking or unchecking
// an item checks or unchecks its folder, which the run reads. The items
// point into `root`, which must stay as it is for as long as they live.
void ShowFolderTree(QTreeWidget& tree, FolderItem& root);

// The folder an item of ShowFolderTree stands for, or nullptr.
FolderItem* FolderOfItem(QTreeWidgetItem* item);

// The path of an item's folder or archive: `rootPath` (the scanned path)
// for the top item, joined with the names of the items below it.
std::string ItemPath(QTreeWidgetItem* item, const std::string& rootPath);

// A folder's name as shown: its bytes read as UTF-8; a name that is not
// UTF-8 shows what can be read of it and says so. The item still finds the
// folder by its bytes.
QString FolderNameText(const std::string& name);

#endif
