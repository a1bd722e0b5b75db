#include "app/folder_tree_view.h"

#include <QStringDecoder>
#include <QTreeWidget>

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

void AddChildren(QTreeWidgetItem& item, FolderItem& folder) {
  for (FolderItem& child : folder.Children()) {
    auto* childItem = new FolderTreeItem(child);
    item.addChild(childItem);
    AddChildren(*childItem, child);
  }
}

}  // namespace

void ShowFolderTree(QTreeWidget& tree, FolderItem& root) {
  auto* rootItem = new FolderTreeItem(root);
  tree.addTopLevelItem(rootItem);
  AddChildren(*rootItem, root);
}

FolderItem* FolderOfItem(QTreeWidgetItem* item) {
  auto* folderItem = dynamic_cast<FolderTreeItem*>(item);
  return folderItem ? &folderItem->Folder() : nullptr;
}

QString FolderNameText(const std::string& name) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
  if (decoder.hasError()) text += QStringLiteral(" (invalid encoding)");
  return text;
}
