#include <regex>

#include <QComboBox>
#include <QLineEdit>

#include "app/more_options_dlg.h"
#include "app/more_options_template.h"
#include "app/options_template.h"
#include "app/preview_dlg.h"
#include "main_window_test_support.h"

namespace {

const std::string kSamples = std::string(VELLORA_SOURCE_DIR) + "/samples/pages";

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
  EXPECT_LE(Picture(kBeforePictureId).width(), Preview().Control(kBeforePictureId)->width());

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

  // Split spreads, from "More options".
  MoreOptionsDlg& more = Window().MoreOptionsDialog();
  more.Create();
  more.show();
  more.ControlAs<QComboBox>(kSpreadsListId)->setCurrentIndex(1);
  more.ControlAs<QPushButton>(kMoreApplyButtonId)->click();
  ASSERT_EQ(Window().Settings().spreads, "split");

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
