#include <regex>

#include <archive.h>
#include <archive_entry.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "app/more_options_dlg.h"
#include "app/more_options_template.h"
#include "app/options_template.h"
#include "app/preview_dlg.h"
#include "main_window_test_support.h"

namespace {

const std::string kSamples = std::string(VELLORA_SOURCE_DIR) + "/samples/pages";

// A comic archive of `entries` (name, bytes), made with the library the
// program reads archives with.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  archive* zip = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(zip), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(zip, path.c_str()), ARCHIVE_OK);
  for (const auto& [name, bytes] : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
    ASSERT_EQ(archive_write_header(zip, entry), ARCHIVE_OK);
    ASSERT_EQ(archive_write_data(zip, bytes.data(), bytes.size()), static_cast<la_ssize_t>(bytes.size()));
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(zip), ARCHIVE_OK);
  archive_write_free(zip);
}

class PreviewTest : public MainWindowTest {
 protected:
  PreviewDlg& Preview() { return Window().PreviewDialog(); }
  std::string Caption(int id) { return Preview().ControlText(id); }
  QPixmap Picture(int id) { return Preview().ControlAs<QLabel>(id)->pixmap(); }

  // "Preview first page" from the item's context menu; then waits for it.
  void PreviewItem(QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    ModalWatcher menu([](QWidget* window) {
      return ChooseMenuItem(window, QString::fromUtf8(kPreviewItemText));
    });
    Tree()->scrollToItem(item);  // opens the folders above it
    QCoreApplication::processEvents();  // the tree lays itself out late
    RightClick(Tree()->viewport(), Tree()->visualItemRect(item).center());
    ASSERT_TRUE(ServeUntil([&] { return Preview().isVisible(); }, std::chrono::seconds(5)));
    WaitForPreview();
  }
  void Click(int id) { Preview().ControlAs<QAbstractButton>(id)->click(); }
  QLabel* PictureLabel(int id) { return Preview().ControlAs<QLabel>(id); }
  QScrollArea* Box(int id) {
    return qobject_cast<QScrollArea*>(PictureLabel(id)->parentWidget()->parentWidget());
  }
  // Split spreads, from "More options".
  void SplitSpreads() {
    MoreOptionsDlg& more = Window().MoreOptionsDialog();
    more.Create();
    more.show();
    more.ControlAs<QComboBox>(kSpreadsListId)->setCurrentIndex(1);
    more.ControlAs<QPushButton>(kMoreApplyButtonId)->click();
    ASSERT_EQ(Window().Settings().spreads, SpreadHandling::kSplit);
  }
  void WaitForPreview() {
    ASSERT_TRUE(ServeUntil([&] { return !Preview().Busy(); }));
  }
  // The output size the caption under "After" gives.
  QSize AfterSize() {
    std::smatch match;
    const std::string caption = Caption(kAfterCaptionId);
    if (!std::regex_search(caption, match, std::regex("^(\\d+) \u00d7 (\\d+) px, [0-9,]+ bytes"))) {
      ADD_FAILURE() << "caption: " << caption;
      return {};
    }
    return QSize(std::stoi(match[1]), std::stoi(match[2]));
  }
};

}  // namespace

TEST_F(PreviewTest, ShowsAFoldersFirstPageBeforeAndAfterAndFollowsTheSettings) {
  AddDirectory(kSamples);
  ASSERT_NO_FATAL_FAILURE(PreviewItem(Item("Volume 1")));
  EXPECT_EQ(Preview().windowTitle(), "Preview: Volume 1");
  EXPECT_EQ(Caption(kPreviewStatusId), "");

  // Page 1 in natural order, not page10 nor page11.PNG.
  const QImage page(QString::fromStdString(kSamples + "/Volume 1/page1.png"));
  ASSERT_FALSE(page.isNull());
  const std::string before = Caption(kBeforeCaptionId);
  EXPECT_EQ(before.rfind("page1.png: " + std::to_string(page.width()) + " \u00d7 " +
                             std::to_string(page.height()) + " px, ",
                         0),
            0u)
      << before;
  EXPECT_NE(before.find(" bytes"), std::string::npos) << before;
  EXPECT_FALSE(Picture(kBeforePictureId).isNull());
  EXPECT_FALSE(Picture(kAfterPictureId).isNull());
  const QImage shownAfter = Picture(kAfterPictureId).toImage();
  EXPECT_TRUE(shownAfter.isGrayscale()) << "converted to the gray levels";
  EXPECT_LE(Picture(kBeforePictureId).deviceIndependentSize().width(), Preview().Control(kBeforePictureId)->width());

  // The default 600 x 800 screen: the page fills its width or its height.
  const QSize first = AfterSize();
  EXPECT_LE(first.width(), 600);
  EXPECT_LE(first.height(), 800);
  EXPECT_TRUE(first.width() == 600 || first.height() == 800) << first.width() << "x" << first.height();

  // A narrower screen applied in Settings converts the page again.
  OptionsDlg& options = Window().OptionsDialog();
  options.Create();
  options.show();
  options.SetControlText(kDeviceWidthEditId, "300");
  options.ControlAs<QPushButton>(kApplyButtonId)->click();
  EXPECT_TRUE(Preview().Busy());
  WaitForPreview();
  const QSize narrower = AfterSize();
  EXPECT_EQ(narrower.width(), 300);
  EXPECT_LT(narrower.height(), first.height());
  EXPECT_TRUE(Window().isVisible());
}

TEST_F(PreviewTest, SaysWhenASpreadIsSplitAndWhenThereIsNoPage) {
  const std::string book = m_scratch / "Spread";
  fs::create_directories(book);
  fs::copy_file(kSamples + "/Volume 1/page12-13.png", book + "/p1.png");
  fs::create_directories(book + "/Empty");
  AddDirectory(book);

  ASSERT_NO_FATAL_FAILURE(SplitSpreads());

  ASSERT_NO_FATAL_FAILURE(PreviewItem(Tree()->topLevelItem(0)));
  const std::string after = Caption(kAfterCaptionId);
  EXPECT_NE(after.find("; page 1 of 2"), std::string::npos) << after;
  const QSize half = AfterSize();
  EXPECT_GT(half.height(), half.width()) << "a portrait half";

  Tree()->topLevelItem(0)->setExpanded(true);
  ASSERT_NO_FATAL_FAILURE(PreviewItem(Item("Empty")));
  EXPECT_EQ(Preview().windowTitle(), "Preview: Empty");
  EXPECT_TRUE(Picture(kAfterPictureId).isNull());
  EXPECT_EQ(Caption(kAfterCaptionId), "");
  EXPECT_EQ(Caption(kPreviewStatusId).rfind("No preview: ", 0), 0u) << Caption(kPreviewStatusId);
}

// Fit: the whole page inside its box. 1:1: one page pixel on one device
// pixel, the box scrolling over it.
TEST_F(PreviewTest, ShowsThePagesFittedOrAtOneToOne) {
  AddDirectory(kSamples);
  ASSERT_NO_FATAL_FAILURE(PreviewItem(Item("Volume 1")));
  EXPECT_EQ(Caption(kPreviewInfoId).rfind("No ComicInfo.xml", 0), 0u) << Caption(kPreviewInfoId);
  const QSize converted = AfterSize();
  const double ratio = Preview().devicePixelRatioF();
  for (const bool actualPixels : {true, false}) {
    SCOPED_TRACE(actualPixels ? "1:1" : "fit");
    Click(kActualPixelsCheckId);
    ASSERT_EQ(Preview().IsChecked(kActualPixelsCheckId), actualPixels);
    const QPixmap after = Picture(kAfterPictureId);
    const QScrollArea* box = Box(kAfterPictureId);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(after.devicePixelRatio(), ratio);
    if (actualPixels) {
      EXPECT_EQ(after.size(), converted);
      EXPECT_EQ(PictureLabel(kAfterPictureId)->size(), (QSizeF(converted) / ratio).toSize());
      EXPECT_GT(box->verticalScrollBar()->maximum(), 0) << "taller than its box";
    } else {
      EXPECT_LT(after.height(), converted.height());
      EXPECT_LE(after.deviceIndependentSize().height(), box->height());
      EXPECT_LE(after.deviceIndependentSize().width(), box->width());
      EXPECT_EQ(box->verticalScrollBar()->maximum(), 0);
    }
    // The before picture follows the same choice.
    EXPECT_EQ(Picture(kBeforePictureId).height() > box->height() * ratio, actualPixels);
  }
}

// An archive's ComicInfo.xml is shown, and its direction orders the
// halves of a split spread, each of which can be shown.
TEST_F(PreviewTest, ShowsAnArchivesComicInfoAndEachHalfOfASpread) {
  const std::string book = m_scratch / "Tide.cbz";
  const std::string comicInfo =
      "<?xml version=\"1.0\"?><ComicInfo><Title>The Tide</Title><Series>Moonlit Harbor</Series>"
      "<Number>3</Number><Manga>YesAndRightToLeft</Manga></ComicInfo>";
  ASSERT_NO_FATAL_FAILURE(WriteZip(
      book, {{"ComicInfo.xml", comicInfo}, {"p1.png", ReadFile(kSamples + "/Volume 1/page12-13.png")}}));
  ASSERT_NO_FATAL_FAILURE(SplitSpreads());
  ASSERT_FALSE(Window().Settings().rightToLeft);

  Preview().ShowBook(book, true, "Tide.cbz");
  WaitForPreview();
  EXPECT_EQ(Caption(kPreviewInfoId),
            "ComicInfo.xml: Title: The Tide; series: Moonlit Harbor #3; reads right to left");
  const struct {
    std::size_t part;
    const char* says;
    bool previous, next;
  } kParts[] = {{0, "; page 1 of 2, the right half", false, true},
                {1, "; page 2 of 2, the left half", true, false}};
  QImage shown[2];
  for (const auto& part : kParts) {
    SCOPED_TRACE(part.says);
    if (part.part > 0) Click(kNextPartId);
    EXPECT_EQ(Preview().ShownPart(), part.part);
    const std::string after = Caption(kAfterCaptionId);
    EXPECT_NE(after.find(part.says), std::string::npos) << after;
    EXPECT_EQ(Preview().Control(kPreviousPartId)->isEnabled(), part.previous);
    EXPECT_EQ(Preview().Control(kNextPartId)->isEnabled(), part.next);
    shown[part.part] = Picture(kAfterPictureId).toImage();
    EXPECT_FALSE(shown[part.part].isNull());
  }
  EXPECT_NE(shown[0], shown[1]);

  // The half looked at stays while the settings change.
  Window().PreviewDialog().SettingsChanged();
  WaitForPreview();
  EXPECT_EQ(Preview().ShownPart(), 1u);
  Click(kPreviousPartId);
  EXPECT_EQ(Preview().ShownPart(), 0u);
}
