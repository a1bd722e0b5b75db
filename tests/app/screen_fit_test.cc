#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QFileDialog>
#include <QPushButton>

#include "app/about_dlg.h"
#include "app/main_window_template.h"
#include "app/more_options_dlg.h"
#include "app/options_dlg.h"
#include "app/preview_dlg.h"
#include "app_test_support.h"
#include "platform/folder_dialog.h"
#include "platform/template_screen_fit.h"

namespace {

struct Maker {
  const char* name;
  std::function<std::unique_ptr<TemplateDialog>(QWidget*, ConversionSettings*)> make;
};

const Maker kDialogs[] = {
    {"main window",
     [](QWidget*, ConversionSettings*) {
       return std::make_unique<TemplateDialog>(MainWindowTemplate(), nullptr);
     }},
    {"Settings", [](QWidget* owner, ConversionSettings* s) { return std::make_unique<OptionsDlg>(owner, s); }},
    {"More options",
     [](QWidget* owner, ConversionSettings* s) { return std::make_unique<MoreOptionsDlg>(owner, s); }},
    {"Preview", [](QWidget* owner, ConversionSettings* s) { return std::make_unique<PreviewDlg>(owner, s); }},
    {"About", [](QWidget* owner, ConversionSettings*) { return std::make_unique<CAboutDlg>(owner); }},
};

}  // namespace

// Logical screens: 1024 x 600 at 1x and 2x, 1280 x 1024 at 2x. Every
// dialog, frame allowed for, fits, and so does every button in it.
TEST(ScreenFit, EveryButtonOfEveryDialogIsOnASmallScreenAtAnyScale) {
  const QSize screens[] = {{1024, 600}, {512, 300}, {640, 512}};
  for (const QSize& screen : screens) {
    for (const Maker& maker : kDialogs) {
      SCOPED_TRACE(std::string(maker.name) + " on " + std::to_string(screen.width()) + " x " +
                   std::to_string(screen.height()));
      QWidget owner;
      ConversionSettings settings;
      std::unique_ptr<TemplateDialog> dialog = maker.make(&owner, &settings);
      dialog->SetAvailableScreenSize(screen);
      dialog->Create();
      const QSize space = ClientSpace(screen);
      EXPECT_LE(dialog->width(), space.width());
      EXPECT_LE(dialog->height(), space.height());
      const auto buttons = dialog->findChildren<QAbstractButton*>();
      EXPECT_FALSE(buttons.isEmpty());
      for (QAbstractButton* button : buttons) {
        EXPECT_TRUE(dialog->rect().contains(button->geometry())) << button->text().toStdString();
      }
    }
  }
}

// A screen with room to spare leaves the layout as designed.
TEST(ScreenFit, ALargeScreenKeepsTheFontAndTheSize) {
  for (const Maker& maker : kDialogs) {
    QWidget owner;
    ConversionSettings settings;
    std::unique_ptr<TemplateDialog> roomy = maker.make(&owner, &settings);
    roomy->SetAvailableScreenSize({4000, 3000});
    roomy->Create();
    EXPECT_EQ(roomy->font(), owner.font()) << maker.name;
    std::unique_ptr<TemplateDialog> small = maker.make(&owner, &settings);
    small->SetAvailableScreenSize({512, 300});
    small->Create();
    EXPECT_LE(small->font().pointSizeF(), roomy->font().pointSizeF()) << maker.name;
    EXPECT_LE(small->width(), roomy->width()) << maker.name;
  }
}

// The folder dialogs on a 1024 x 768 screen at 2x (512 x 384 logical), and
// on roomier ones: the dialog, frame allowed for, lies wholly on the free
// part of the screen, and so do Choose and Cancel.
TEST(ScreenFit, TheFolderDialogFitsTheScreenItOpensOn) {
  const QRect screens[] = {{0, 0, 512, 384}, {0, 24, 640, 456}, {1920, 0, 1024, 768}};
  for (const QRect& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()) +
                 " at " + std::to_string(screen.x()));
    QWidget owner;
    owner.setGeometry(screen.adjusted(10, 40, -10, -10));
    std::unique_ptr<QFileDialog> dialog = MakeFolderDialog(&owner, "Select Folder", screen);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog->windowTitle(), "Select Folder");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->show();
    ASSERT_TRUE(ServeUntil([&] { return dialog->isVisible(); }));
    const QRect frame(dialog->pos(),
                      dialog->size() + QSize(kFrameAllowanceWidth, kFrameAllowanceHeight));
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width()
                                        << " x " << frame.height();
    const auto buttons = dialog->findChildren<QPushButton*>();
    ASSERT_GE(buttons.size(), 2);
    for (QPushButton* button : buttons) {
      if (!button->isVisible()) continue;
      const QRect inDialog(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
      EXPECT_TRUE(dialog->rect().contains(inDialog)) << button->text().toStdString();
    }
    dialog->hide();
  }
}
