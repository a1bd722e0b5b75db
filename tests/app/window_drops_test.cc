#include <archive.h>
#include <archive_entry.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/preview_dlg.h"
#include "main_window_test_support.h"

namespace {

// A zip holding `pages` (name, file to take the bytes from), made with the
// library the program reads archives with.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& pages) {
  archive* zip = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(zip), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(zip, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, file] : pages) {
    const std::string bytes = ReadFile(file);
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    ASSERT_EQ(archive_write_header(zip, entry), ARCHIVE_OK);
    ASSERT_EQ(archive_write_data(zip, bytes.data(), bytes.size()),
              static_cast<la_ssize_t>(bytes.size()));
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(zip), ARCHIVE_OK);
  archive_write_free(zip);
}

class WindowDropsTest : public MainWindowTest {
 protected:
  // Drags `urls` over `widget` at `position` and drops them, as the window
  // system does: to the first of the widget and its parents that takes
  // drops. Whether the drop was taken.
  bool Drop(QWidget* widget, const QPoint& position, const QList<QUrl>& urls) {
    QWidget* target = widget;
    QPoint at = position;
    while (target && !target->acceptDrops()) {
      at = target->mapToParent(at);
      target = target->parentWidget();
    }
    if (!target) return false;
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
  }
  bool DropPath(QWidget* widget, const std::string& path) {
    return Drop(widget, widget->rect().center(), {QUrl::fromLocalFile(QString::fromStdString(path))});
  }
  bool WaitForTree() {
    return ServeUntil([&] { return Tree()->topLevelItemCount() > 0; }, std::chrono::seconds(10));
  }
};

}  // namespace

TEST_F(WindowDropsTest, AFolderDroppedOnTheTreeIsAddedAsByAddDirectory) {
  const std::string series = m_scratch / "Series";
  WritePage(series + "/p1.png");
  WritePage(series + "/Vol1/p1.png");
  const std::string other = m_scratch / "Other";
  WritePage(other + "/p1.png");

  // A file manager names a folder with a trailing slash.
  ASSERT_TRUE(DropPath(Tree()->viewport(), series + "/"));
  ASSERT_TRUE(WaitForTree());
  EXPECT_EQ(Window().SourceFolder(), series);
  EXPECT_EQ(Window().OutputFolder(), series + "_Processed");
  EXPECT_EQ(Window().ImageCount(), 2);
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Series");
  EXPECT_EQ(Tree()->topLevelItem(0)->child(0)->text(0), "Vol1");
  EXPECT_FALSE(Button(kAddDirectoryButtonId)->isEnabled());

  // One source per start: later drops are refused, like the button.
  EXPECT_FALSE(DropPath(Tree()->viewport(), other));
  ServeUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(Window().SourceFolder(), series);
  EXPECT_EQ(Tree()->topLevelItemCount(), 1);
}

TEST_F(WindowDropsTest, AComicArchiveDroppedAnywhereBecomesTheTopItemAndPreviews) {
  WritePage(m_scratch / "src/a.png");
  WritePage(m_scratch / "src/b.png");
  const std::string book = m_scratch / "Book One.CBZ";  // the extension in any case
  WriteZip(book, {{"Chapter 1/p02.png", m_scratch / "src/b.png"},
                  {"Chapter 1/p01.png", m_scratch / "src/a.png"}});

  ASSERT_TRUE(DropPath(Window().Control(kProgressBarId), book));
  ASSERT_TRUE(WaitForTree());
  EXPECT_EQ(Window().SourceFolder(), book);
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* top = Tree()->topLevelItem(0);
  EXPECT_EQ(top->text(0), "Book One.CBZ");
  EXPECT_EQ(top->childCount(), 0);
  EXPECT_EQ(Window().ImageCount(), 2);

  // Its first page in reading order, read from inside the archive.
  ModalWatcher menu([](QWidget* window) {
    return ChooseMenuItem(window, QString::fromUtf8(kPreviewItemText));
  });
  RightClick(Tree()->viewport(), Tree()->visualItemRect(top).center());
  PreviewDlg& preview = Window().PreviewDialog();
  ASSERT_TRUE(ServeUntil([&] { return preview.isVisible() && !preview.Busy(); }));
  EXPECT_EQ(preview.ControlText(kBeforeCaptionId).rfind("p01.png: 300 \u00d7 400 px", 0), 0u)
      << preview.ControlText(kBeforeCaptionId) << preview.ControlText(kPreviewStatusId);
  EXPECT_FALSE(preview.ControlAs<QLabel>(kAfterPictureId)->pixmap().isNull());
}

// A PDF is a book too: dropped, it is the source, with its pages counted.
TEST_F(WindowDropsTest, ADroppedPdfIsTheSource) {
  const std::string pdf = m_scratch / "Scanned.pdf";
  fs::copy_file(std::string(VELLORA_SOURCE_DIR) + "/tests/source/data/jpeg-and-png-pages.pdf", pdf);

  ASSERT_TRUE(DropPath(Tree()->viewport(), pdf));
  ASSERT_TRUE(WaitForTree());
  EXPECT_EQ(Window().SourceFolder(), pdf);
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "Scanned.pdf");
  EXPECT_EQ(Window().ImageCount(), 4);
}

TEST_F(WindowDropsTest, WhatIsNoFolderNorComicArchiveIsRefused) {
  WritePage(m_scratch / "page.png");
  {
    std::ofstream text(m_scratch / "notes.zip.txt");
    text << "not a book";
  }
  fs::create_directories(m_scratch / "A");
  fs::create_directories(m_scratch / "B");
  for (const std::string& path : {m_scratch / "page.png", m_scratch / "notes.zip.txt",
                                  m_scratch / "missing.cbz"}) {
    EXPECT_FALSE(DropPath(Tree()->viewport(), path)) << path;
  }
  EXPECT_FALSE(Drop(Tree()->viewport(), {5, 5},
                    {QUrl::fromLocalFile(QString::fromStdString(m_scratch / "A")),
                     QUrl::fromLocalFile(QString::fromStdString(m_scratch / "B"))}))
      << "one source at a time";
  EXPECT_FALSE(Drop(Tree()->viewport(), {5, 5}, {QUrl("https://example.org/book.cbz")}));
  ServeUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(Tree()->topLevelItemCount(), 0);
  EXPECT_TRUE(Button(kAddDirectoryButtonId)->isEnabled());
}
