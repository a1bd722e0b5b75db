#include <QHeaderView>

#include "app/preview_dlg.h"
#include "main_window_test_support.h"

namespace {

std::vector<std::string> ChildNames(QTreeWidgetItem* item) {
  std::vector<std::string> names;
  for (int i = 0; i < item->childCount(); ++i) names.push_back(item->child(i)->text(0).toStdString());
  return names;
}

// After the main window's own tests: one of those forks, and a popup menu
// opened before that would hang its child.
class WindowTreeTest : public MainWindowTest {};

// Sets the default locale for as long as it lives.
class InLocale {
 public:
  explicit InLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
  ~InLocale() { QLocale::setDefault(m_previous); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

 private:
  QLocale m_previous;
};

}  // namespace

TEST_F(WindowTreeTest, FolderNamesAreSortedAsTheLocaleSortsThem) {
  InLocale german(QLocale(QLocale::German, QLocale::Germany));
  const std::string series = m_scratch / "Series";
  for (const char* name : {"T\u014dme", "\u00c4rger", "Band", "Vol 10", "Vol 9", "apfel"}) {
    WritePage(series + "/" + name + "/p.png");
  }
  AddDirectory(series);
  EXPECT_EQ(ChildNames(Tree()->topLevelItem(0)),
            (std::vector<std::string>{"apfel", "\u00c4rger", "Band", "T\u014dme", "Vol 9", "Vol 10"}));
}

// The whole row is the item, the empty part after a short name too.
TEST_F(WindowTreeTest, ARightClickAnywhereOnARowOffersItsPreview) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/A/p.png");
  AddDirectory(series);
  QTreeWidgetItem* item = Tree()->topLevelItem(0)->child(0);
  Tree()->expandAll();
  const QRect row = Tree()->visualItemRect(item);
  QStringList seen;
  ModalWatcher watcher([&](QWidget* window) {
    auto* menu = qobject_cast<QMenu*>(window);
    if (!menu) return false;
    for (QAction* action : menu->actions()) seen << action->text();
    menu->close();
    return true;
  });
  RightClick(Tree()->viewport(), QPoint(Tree()->viewport()->width() - 3, row.center().y()));
  ASSERT_TRUE(ServeUntil([&] { return !seen.isEmpty(); }, std::chrono::seconds(5)));
  EXPECT_TRUE(seen.contains("Preview first page")) << seen.join("|").toStdString();
}
