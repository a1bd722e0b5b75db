#include "app/folder_tree_view.h"

#include <algorithm>
#include <vector>

#include <QCollator>
#include <QStringDecoder>
#include <QTreeWidget>

#include "batch/folder_paths.h"

namespace {

class FolderTreeItem : public QTreeWidgetItem {
 public:
  explicit FolderTreeItem(FolderItem& folder)
      : QTreeWidgetItem(QTreeWidgetItem::UserType), m_folder(folder) {
    setText(0, FolderNameText(folder.Name()));
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    setCheckState(0, folder.IsChecked() ? Qt::Checked : Qt::Unchecked);
  }

  FolderItem& Folder() const { return m_folder; }

  // Every change of the check box, by the user or by code, reaches the folder.
  void setData(int column, int role, const QVariant& value) override {
    QTreeWidgetItem::setData(column, role, value);
    if (column == 0 && role == Qt::CheckStateRole) {
      m_folder.SetChecked(checkState(0) == Qt::Checked);
    }
  }

 private:
  FolderItem& m_folder;
};

// Names in the order the user's language sorts them ("Ärger" with the A's,
// "Vol 9" before "Vol 10"), not by their bytes; the run keeps its own order.
void AddChildren(QTreeWidgetItem& item, FolderItem& folder, const QCollator& collator) {
  std::vector<FolderTreeItem*> children;
  for (FolderItem& child : folder.Children()) children.push_back(new FolderTreeItem(child));
  std::stable_sort(children.begin(), children.end(),
                   [&collator](const FolderTreeItem* a, const FolderTreeItem* b) {
                     return collator.compare(a->text(0), b->text(0)) < 0;
                   });
  for (FolderTreeItem* child : children) {
    item.addChild(child);
    AddChildren(*child, child->Folder(), collator);
  }
}

}  // namespace

void ShowFolderTree(QTreeWidget& tree, FolderItem& root) {
  auto* rootItem = new FolderTreeItem(root);
  tree.addTopLevelItem(rootItem);
  // The C locale says nothing of letters beyond ASCII: English order then,
  // which keeps accented letters with their base letters.
  const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
  QCollator collator(locale);
  collator.setNumericMode(true);
  AddChildren(*rootItem, root, collator);
}

FolderItem* FolderOfItem(QTreeWidgetItem* item) {
  auto* folderItem = dynamic_cast<FolderTreeItem*>(item);
  return folderItem ? &folderItem->Folder() : nullptr;
}

std::string ItemPath(QTreeWidgetItem* item, const std::string& rootPath) {
  std::vector<const std::string*> names;  // from the item up, the top item left out
  for (QTreeWidgetItem* at = item; at && at->parent(); at = at->parent()) {
    if (FolderItem* folder = FolderOfItem(at)) names.push_back(&folder->Name());
  }
  std::string path = rootPath;
  for (auto name = names.rbegin(); name != names.rend(); ++name) path = JoinPath(path, **name);
  return path;
}

QString FolderNameText(const std::string& name) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
  if (decoder.hasError()) text += QStringLiteral(" (invalid encoding)");
  return text;
}
