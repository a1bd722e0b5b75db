// Makes the README's pictures of the window with the program's own classes:
// the main window during a conversion of a small made-up tree, the settings
// dialog, the "More options" dialog, the preview of a folder's first page,
// and the About box. Run by scripts/make_screenshots.sh on Qt's
// offscreen platform, so no display is needed: once as on a desktop, and
// once at twice the scale on a 1024 x 600 screen, where the dialogs shrink
// to fit.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/about_dlg.h"
#include "app/application_icon.h"
#include "app/main_window_template.h"
#include "app/more_options_template.h"
#include "app/vellora_dlg.h"

namespace {

// A page in the manner of a scan: panels with gray content and lettering.
void DrawPage(const QString& path, int number) {
  QImage page(1100, 1560, QImage::Format_RGB32);
  page.fill(QColor(250, 248, 240));
  QPainter painter(&page);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect panels[] = {{70, 70, 960, 520}, {70, 620, 460, 860}, {560, 620, 470, 860}};
  for (int i = 0; i < 3; ++i) {
    const QRect& panel = panels[i];
    QLinearGradient sky(panel.topLeft(), panel.bottomLeft());
    sky.setColorAt(0, QColor(90 + 40 * i, 90 + 40 * i, 90 + 40 * i));
    sky.setColorAt(1, QColor(235, 235, 235));
    painter.fillRect(panel, sky);
    painter.setBrush(QColor(40, 40, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(panel.center() + QPoint((number * 37) % 120 - 60, 60), 120, 160);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 5));
    painter.drawEllipse(QRect(panel.left() + 30, panel.top() + 30, 260, 150));
    painter.setPen(QPen(Qt::black, 8));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(panel);
  }
  page.save(path);
}

QString MakeSeries(const QString& root) {
  const QString series = root + QStringLiteral("/Moonlit Harbor");
  const char* folders[] = {"", "/Volume 01", "/Volume 01/Chapter 01", "/Volume 01/Chapter 02",
                           "/Volume 02", "/Volume 02/Chapter 03", "/Extras"};
  int number = 0;
  for (const char* folder : folders) {
    const QString path = series + QString::fromUtf8(folder);
    QDir().mkpath(path);
    for (int page = 1; page <= 6; ++page) {
      DrawPage(path + QStringLiteral("/page%1.png").arg(page, 2, 10, QChar('0')), ++number);
    }
  }
  return series;
}

void ServeUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool Save(QWidget& widget, const QString& path) {
  const bool saved = widget.grab().save(path);
  std::cout << (saved ? "wrote " : "could not write ") << path.toStdString() << '\n';
  return saved;
}

// The free part of the screen the pictures show the dialogs on; nothing
// (and said) when the argument is no size.
std::optional<QSize> ScreenArgument(int argc, char** argv) {
  // The offscreen platform's own screen is small; the pictures show the
  // dialogs as on the screen named.
  QSize screen(1280, 1024);
  if (argc == 3) {
    const QStringList sides = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
    screen = QSize(sides.value(0).toInt(), sides.value(1).toInt());
    if (!screen.isValid() || screen.isEmpty()) {
      std::cerr << "not a screen size: " << argv[2] << '\n';
      return std::nullopt;
    }
  }
  return screen;
}

// The main window converting the series, caught a third of the way; it
// waits for the run's end.
bool ConvertAndSave(CVelloraDlg& window, const QString& output) {
  window.ControlAs<QPushButton>(kAddDirectoryButtonId)->click();
  auto* tree = window.ControlAs<QTreeWidget>(kFolderTreeId);
  tree->expandAll();
  // Leave the extras out, as a user would who only wants the story.
  for (QTreeWidgetItem* item : tree->findItems(QStringLiteral("Extras"), Qt::MatchRecursive)) {
    item->setCheckState(0, Qt::Unchecked);
  }
  window.ControlAs<QPushButton>(kConvertButtonId)->click();

  // Caught about a third of the way through, when the bar says something.
  auto* processed = window.ControlAs<QLabel>(kProcessedLabelId);
  ServeUntil([&] {
    const QStringList counts = processed->text().split(QLatin1Char('/'));
    const int done = counts.value(0).toInt();
    return !window.RunActive() || (done > 0 && done * 3 >= counts.value(1).toInt());
  });
  const bool saved = Save(window, output + QStringLiteral("/main-window.png"));
  ServeUntil([&] { return !window.RunActive(); });
  return saved;
}

// The two option dialogs, the second set up as a user would for a manga.
bool SaveOptionDialogs(CVelloraDlg& window, const QString& output) {
  OptionsDlg& options = window.OptionsDialog();
  options.Create();
  options.show();
  bool saved = Save(options, output + QStringLiteral("/options.png"));
  options.hide();

  // As a user would set it up for a CBZ of a manga: split spreads, right to
  // left, 4-bit pages, automatic levels, tolerant trimming (chosen, not
  // applied).
  MoreOptionsDlg& more = window.MoreOptionsDialog();
  more.Create();
  more.ControlAs<QComboBox>(kFormatListId)->setCurrentIndex(1);
  more.ControlAs<QComboBox>(kSpreadsListId)->setCurrentIndex(1);
  more.ControlAs<QComboBox>(kLevelsListId)->setCurrentIndex(1);
  more.SetCheck(kRightToLeftCheckId, true);
  more.SetCheck(kFourBitCheckId, true);
  more.SetCheck(kTolerantTrimCheckId, true);
  more.show();
  saved = Save(more, output + QStringLiteral("/more-options.png")) && saved;
  more.hide();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: " << argv[0] << " OUTPUT_FOLDER [WIDTHxHEIGHT]\n"
              << "  the free part of the screen in logical pixels; 1280x1024 if not given\n";
    return 2;
  }
  const std::optional<QSize> screen = ScreenArgument(argc, argv);
  if (!screen) return 2;
  const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(output);
  QApplication::setWindowIcon(ApplicationIcon());

  QTemporaryDir scratch;
  // The window reads and writes its settings in the current folder.
  QDir::setCurrent(scratch.path());
  const std::string series = MakeSeries(scratch.path()).toStdString();

  CVelloraDlg window;
  for (TemplateDialog* dialog : std::initializer_list<TemplateDialog*>{
           &window, &window.OptionsDialog(), &window.MoreOptionsDialog(), &window.PreviewDialog()}) {
    dialog->SetAvailableScreenSize(*screen);
  }
  window.SetFolderPicker([&series](QWidget*, const std::string&) { return series; });
  window.Create();
  window.show();
  bool saved = ConvertAndSave(window, output);
  saved = SaveOptionDialogs(window, output) && saved;

  PreviewDlg& preview = window.PreviewDialog();
  preview.ShowBook(series + "/Volume 01/Chapter 01", false, "Chapter 01");
  ServeUntil([&] { return !preview.Busy(); });
  saved = Save(preview, output + QStringLiteral("/preview.png")) && saved;
  preview.hide();

  CAboutDlg about(&window);
  about.SetAvailableScreenSize(*screen);
  about.Create();
  about.show();
  saved = Save(about, output + QStringLiteral("/about.png")) && saved;
  return saved ? 0 : 1;
}
