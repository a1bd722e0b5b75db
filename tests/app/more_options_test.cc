#include <algorithm>

#include <QComboBox>
#include <QLineEdit>

#include "app/more_options_dlg.h"
#include "app/more_options_template.h"
#include "app/options_template.h"
#include "main_window_test_support.h"
#include "settings/device_profiles.h"
#include "settings/setting_choices.h"
#include "settings/setting_overrides.h"

namespace {

class MoreOptionsTest : public MainWindowTest {
 protected:
  MoreOptionsDlg& More() { return Window().MoreOptionsDialog(); }
  OptionsDlg& Options() { return Window().OptionsDialog(); }
  QComboBox* List(int id) { return More().ControlAs<QComboBox>(id); }
  void Click(TemplateDialog& dialog, int id) { dialog.ControlAs<QAbstractButton>(id)->click(); }
  void OpenMore() {
    More().Create();
    More().show();
  }
  void OpenOptions() {
    Options().Create();
    Options().show();
  }
  // Opens "More options" from the open Settings dialog, where it is modal,
  // and hands it to `use` (which must close it).
  void FromSettings(const std::function<void(MoreOptionsDlg&)>& use) {
    bool seen = false;
    ModalWatcher watcher([&](QWidget* window) {
      auto* dialog = dynamic_cast<MoreOptionsDlg*>(window);
      if (!dialog) return false;
      seen = true;
      use(*dialog);
      return true;
    });
    Click(Options(), kMoreOptionsButtonId);
    EXPECT_TRUE(seen);
  }
  // The item of `profile`: its name, then its screen size.
  int DeviceIndex(const DeviceProfile& profile) {
    return List(kDeviceListId)->findText(QString::fromUtf8(profile.name) + "  ",
                                         Qt::MatchStartsWith);
  }
};

constexpr int kChecks[] = {kRightToLeftCheckId, kFourBitCheckId, kAllImageTypesCheckId,
                           kTolerantTrimCheckId, kWebtoonCheckId};

// A profile whose screen differs from `width` x `height`, colour or not.
const DeviceProfile* ProfileOtherThan(int width, int height, bool color) {
  for (const DeviceProfile& profile : DeviceProfiles()) {
    if (profile.color == color && (profile.width != width || profile.height != height)) {
      return &profile;
    }
  }
  return nullptr;
}

}  // namespace

TEST_F(MoreOptionsTest, OpensFromTheSettingsDialogAndFromTheWindowsMenu) {
  std::vector<std::string> titles;
  // From "Settings", which stays open below it.
  ModalWatcher watcher([&](QWidget* window) {
    if (auto* options = dynamic_cast<OptionsDlg*>(window)) {
      QTimer::singleShot(0, options->Control(kMoreOptionsButtonId),
                         [options] { options->ControlAs<QPushButton>(kMoreOptionsButtonId)->click(); });
      return true;
    }
    if (auto* more = dynamic_cast<MoreOptionsDlg*>(window)) {
      titles.push_back(more->windowTitle().toStdString());
      QTimer::singleShot(0, more, [this, more] {
        more->ControlAs<QPushButton>(kIdCancel)->click();
        // Back in Settings: close it too.
        QTimer::singleShot(0, &Options(), [this] { Click(Options(), kIdCancel); });
      });
      return true;
    }
    return ChooseMenuItem(window, QStringLiteral("More options..."));
  });
  Button(kOptionsButtonId)->click();
  ASSERT_EQ(titles, std::vector<std::string>{"More options"});

  // A right click anywhere on the window.
  RightClick(&Window(), QPoint(300, 200));
  ASSERT_TRUE(ServeUntil([&] { return titles.size() == 2; }, std::chrono::seconds(5)));
  EXPECT_EQ(titles[1], "More options");
  EXPECT_TRUE(Window().isVisible());
}

TEST_F(MoreOptionsTest, ShowsAndAppliesTheRecordsLaterSettings) {
  OpenMore();
  QStringList formats;
  for (int i = 0; i < List(kFormatListId)->count(); ++i) formats << List(kFormatListId)->itemText(i);
  EXPECT_EQ(formats.join("|"),
            "Folder of pages|CBZ|EPUB|Kobo EPUB (kepub)|Kindle book (AZW3)|Kindle book (MOBI, KF7+KF8)|PDF|"
            "Automatic: the device's own format");
  EXPECT_EQ(List(kFormatListId)->currentIndex(), 0);
  EXPECT_EQ(List(kDeviceListId)->currentText(), "(none)");
  EXPECT_EQ(List(kSpreadsListId)->currentIndex(), 0) << "rotate";
  EXPECT_EQ(List(kLevelsListId)->currentIndex(), 0) << "off";
  EXPECT_EQ(More().ControlText(kGammaEditId), "1");
  for (int id : kChecks) {
    EXPECT_FALSE(More().IsChecked(id)) << id;
  }

  const struct {
    int format;
    int spreads;
    int levels;
    const char* gammaText;
    bool checks;
    const char* formatValue;
    const char* spreadsValue;
    const char* levelsValue;
    double gamma;  // a text out of range or not a number keeps the last
  } cases[] = {
      {3, 1, 1, "1.8", true, "kepub", "split", "auto", 1.8},
      {1, 2, 0, "0.05", false, "cbz", "both", "off", 1.8},
      {4, 0, 1, "0.5", true, "azw3", "rotate", "auto", 0.5},
      {5, 2, 1, "1.2", true, "mobi", "both", "auto", 1.2},
      {6, 1, 0, "x", false, "pdf", "split", "off", 1.2},
      {7, 2, 1, "10", true, "auto", "both", "auto", 10},
      {2, 0, 0, "1", true, "epub", "rotate", "off", 1},
  };
  for (const auto& c : cases) {
    List(kFormatListId)->setCurrentIndex(c.format);
    List(kSpreadsListId)->setCurrentIndex(c.spreads);
    List(kLevelsListId)->setCurrentIndex(c.levels);
    More().SetControlText(kGammaEditId, c.gammaText);
    for (int id : kChecks) More().SetCheck(id, c.checks);
    Click(More(), kMoreApplyButtonId);
    const ConversionSettings& settings = Window().Settings();
    EXPECT_STREQ(FormatSettingWord(settings.format), c.formatValue);
    EXPECT_STREQ(ChoiceWord(settings.spreads), c.spreadsValue);
    EXPECT_STREQ(ChoiceWord(settings.levels), c.levelsValue);
    EXPECT_DOUBLE_EQ(settings.gamma, c.gamma) << c.gammaText;
    EXPECT_EQ(settings.rightToLeft, c.checks);
    EXPECT_EQ(settings.pngBitDepth, c.checks ? 4 : 8);
    EXPECT_EQ(settings.allImageTypes, c.checks);
    EXPECT_EQ(settings.trim, c.checks ? TrimMode::kTolerant : TrimMode::kExact);
    EXPECT_EQ(settings.webtoon, c.checks);
    EXPECT_TRUE(More().isVisible()) << "Apply keeps it open";
  }

  // Cancel drops what was chosen since the last Apply; the next showing
  // starts from the record.
  List(kFormatListId)->setCurrentIndex(0);
  Click(More(), kIdCancel);
  EXPECT_FALSE(More().isVisible());
  EXPECT_EQ(Window().Settings().format, BookFormat::kEpub);
  OpenMore();
  EXPECT_EQ(List(kFormatListId)->currentText(), "EPUB");
  EXPECT_TRUE(More().IsChecked(kFourBitCheckId));
}

TEST_F(MoreOptionsTest, ApplyAndSaveWritesTheNewKeysOnlyWhenTheyDifferFromTheirDefaults) {
  OpenMore();
  List(kFormatListId)->setCurrentIndex(1);
  More().SetCheck(kFourBitCheckId, true);
  Click(More(), kIdOk);
  EXPECT_FALSE(More().isVisible());
  EXPECT_EQ(More().result(), kIdOk);
  const std::string saved = ReadFile("defaults.ini");
  EXPECT_NE(saved.find("deviceWidth=600\r\n"), std::string::npos) << "the old keys, as ever";
  EXPECT_NE(saved.find("format=cbz\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("pngBitDepth=4\r\n"), std::string::npos) << saved;
  for (const char* unchanged : {"spreads", "rightToLeft", "allImageTypes", "device=", "levels",
                                "gamma", "trim", "webtoon"}) {
    EXPECT_EQ(saved.find(unchanged), std::string::npos) << unchanged << " in\n" << saved;
  }

  // Read back at the next start.
  OpenWindow();
  EXPECT_EQ(Window().Settings().format, BookFormat::kCbz);
  EXPECT_EQ(Window().Settings().pngBitDepth, 4);
}

TEST_F(MoreOptionsTest, ChoosingADeviceSetsTheScreenSizeThatSettingsShows) {
  OpenOptions();
  const ConversionSettings& settings = Window().Settings();
  const DeviceProfile* gray = ProfileOtherThan(settings.deviceWidth, settings.deviceHeight, false);
  ASSERT_NE(gray, nullptr) << "the table has a gray screen of another size";
  FromSettings([&](MoreOptionsDlg& more) {
    ASSERT_GT(DeviceIndex(*gray), 0);
    List(kDeviceListId)->setCurrentIndex(DeviceIndex(*gray));
    Click(more, kMoreApplyButtonId);
    Click(more, kIdCancel);
  });
  EXPECT_EQ(settings.device, gray->id);
  EXPECT_EQ(settings.deviceWidth, gray->width);
  EXPECT_EQ(settings.deviceHeight, gray->height);
  EXPECT_FALSE(settings.keepColorPictures) << "a gray screen leaves colour alone";
  // Settings, still open below, shows the new size.
  EXPECT_EQ(Options().ControlText(kDeviceWidthEditId), std::to_string(gray->width));
  EXPECT_EQ(Options().ControlText(kDeviceHeightEditId), std::to_string(gray->height));

  // Applying Settings as shown keeps the device; a size typed over it does not.
  Click(Options(), kApplyButtonId);
  EXPECT_EQ(settings.device, gray->id);
  Options().SetControlText(kDeviceWidthEditId, std::to_string(gray->width + 1));
  Click(Options(), kApplyButtonId);
  EXPECT_EQ(settings.device, "");
  EXPECT_EQ(settings.deviceWidth, gray->width + 1);

  if (const DeviceProfile* color = ProfileOtherThan(0, 0, true)) {
    FromSettings([&](MoreOptionsDlg& more) {
      List(kDeviceListId)->setCurrentIndex(DeviceIndex(*color));
      Click(more, kMoreApplyButtonId);
      Click(more, kIdCancel);
    });
    EXPECT_EQ(settings.deviceWidth, color->width);
    EXPECT_TRUE(settings.keepColorPictures);
    EXPECT_TRUE(Options().IsChecked(kPreserveColorCheckId));
    EXPECT_TRUE(Options().Control(kPreserveColorCheckId)->isEnabled())
        << "ticked and in force: not greyed out";
  }

  // "(none)" forgets the device and keeps the size.
  const int width = settings.deviceWidth;
  FromSettings([&](MoreOptionsDlg& more) {
    List(kDeviceListId)->setCurrentIndex(0);
    Click(more, kMoreApplyButtonId);
    Click(more, kIdCancel);
  });
  EXPECT_EQ(settings.device, "");
  EXPECT_EQ(settings.deviceWidth, width);
}

// "Remove stale books" is the window's --prune: once applied, the next run
// removes the book of a folder gone from the source; until then it stays.
TEST_F(MoreOptionsTest, RemoveStaleBooksMakesTheNextRunPrune) {
  const std::string series = m_scratch / "Series";
  const std::string output = series + "_Processed";
  WritePage(series + "/A/a.png");
  WritePage(series + "/B/b.png");
  MessageCatcher messages;
  AddDirectory(series);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  ASSERT_TRUE(fs::exists(output + "/B"));

  fs::remove_all(series + "/B");
  OpenWindow();  // one source per start: the next start scans it again
  AddDirectory(series);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(fs::exists(output + "/B")) << "listed, not removed, while unticked";

  OpenMore();
  EXPECT_FALSE(More().IsChecked(kRemoveStaleBooksCheckId));
  More().SetCheck(kRemoveStaleBooksCheckId, true);
  Click(More(), kMoreApplyButtonId);
  Click(More(), kIdCancel);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_FALSE(fs::exists(output + "/B"));
  EXPECT_TRUE(fs::exists(output + "/A/000000.png"));
}

TEST_F(MoreOptionsTest, TheNewKeysAreSavedOnceChanged) {
  OpenMore();
  List(kLevelsListId)->setCurrentIndex(1);
  More().SetControlText(kGammaEditId, "2.5");
  More().SetCheck(kTolerantTrimCheckId, true);
  More().SetCheck(kWebtoonCheckId, true);
  Click(More(), kIdOk);
  const std::string saved = ReadFile("defaults.ini");
  for (const char* line : {"levels=auto\r\n", "gamma=2.5\r\n", "trim=tolerant\r\n", "webtoon=true\r\n"}) {
    EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
  }
  OpenWindow();
  EXPECT_DOUBLE_EQ(Window().Settings().gamma, 2.5);
  EXPECT_TRUE(Window().Settings().webtoon);
}

// The window chooses a device as the command line does: the settings become
// what ApplyDevice makes of them, a gray screen taking colour away too.
TEST_F(MoreOptionsTest, ChoosingADeviceIsApplyDevice) {
  const DeviceProfile* color = ProfileOtherThan(0, 0, true);
  const DeviceProfile* gray = ProfileOtherThan(0, 0, false);
  ASSERT_TRUE(color && gray);
  for (const DeviceProfile* device : {color, gray, color}) {
    ConversionSettings expected = Window().Settings();
    ApplyDevice(expected, *device);
    OpenMore();
    List(kDeviceListId)->setCurrentIndex(DeviceIndex(*device));
    Click(More(), kMoreApplyButtonId);
    Click(More(), kIdCancel);
    EXPECT_EQ(SettingValues(Window().Settings()), SettingValues(expected)) << device->id;
  }
}

// A colour device's colour goes with it: the gray device chosen next gives
// gray pages, down to the PNG's own colour type.
TEST_F(MoreOptionsTest, AGrayDeviceAfterAColourOneGivesGrayPages) {
  const DeviceProfile* color = ProfileOtherThan(0, 0, true);
  const DeviceProfile* gray = ProfileOtherThan(0, 0, false);
  ASSERT_TRUE(color && gray);
  for (const DeviceProfile* device : {color, gray}) {
    OpenMore();
    List(kDeviceListId)->setCurrentIndex(DeviceIndex(*device));
    Click(More(), kIdOk);
    EXPECT_EQ(Window().Settings().keepColorPictures, device->color) << device->id;
    EXPECT_EQ(ReadFile("defaults.ini").find("keepColorPictures=true") != std::string::npos,
              device->color)
        << device->id;
  }
  OpenWindow();  // as saved
  EXPECT_FALSE(Window().Settings().keepColorPictures);

  const std::string series = m_scratch / "Series";
  fs::create_directories(series + "/A");
  QImage page(300, 400, QImage::Format_RGB32);
  page.fill(QColor(200, 30, 30));
  ASSERT_TRUE(page.save(QString::fromStdString(series + "/A/a.png")));
  MessageCatcher messages;
  AddDirectory(series);
  Convert();
  ASSERT_TRUE(WaitForRunEnd());
  const std::string png = ReadFile(series + "_Processed/A/000000.png");
  ASSERT_GT(png.size(), 26u) << png;
  EXPECT_EQ(png[25], 0) << "PNG colour type 0: gray";
}

TEST_F(MoreOptionsTest, WhatSettingsShowsTypedStaysAsTypedUnlessADeviceIsChosen) {
  OpenOptions();
  Options().SetControlText(kDeviceWidthEditId, "777");
  Options().SetControlText(kThreadsEditId, "3");
  FromSettings([&](MoreOptionsDlg& more) {
    List(kFormatListId)->setCurrentIndex(1);
    Click(more, kMoreApplyButtonId);
    Click(more, kIdCancel);
  });
  EXPECT_EQ(Options().ControlText(kDeviceWidthEditId), "777");
  EXPECT_EQ(Options().ControlText(kThreadsEditId), "3");
  Click(Options(), kApplyButtonId);
  EXPECT_EQ(Window().Settings().deviceWidth, 777);
  EXPECT_EQ(Window().Settings().format, BookFormat::kCbz);
}

TEST_F(MoreOptionsTest, LoadDefaultsResetsOnlyWhatSettingsShows) {
  const DeviceProfile* device = ProfileOtherThan(600, 800, false);
  ASSERT_NE(device, nullptr);
  OpenMore();
  List(kFormatListId)->setCurrentIndex(2);
  List(kSpreadsListId)->setCurrentIndex(1);
  List(kDeviceListId)->setCurrentIndex(DeviceIndex(*device));
  More().SetCheck(kRightToLeftCheckId, true);
  Click(More(), kMoreApplyButtonId);
  Click(More(), kIdCancel);
  OpenOptions();
  Click(Options(), kLoadDefaultsButtonId);
  const ConversionSettings& settings = Window().Settings();
  EXPECT_EQ(settings.deviceWidth, 600);
  EXPECT_EQ(settings.format, BookFormat::kEpub);
  EXPECT_EQ(settings.spreads, SpreadHandling::kSplit);
  EXPECT_TRUE(settings.rightToLeft);
  EXPECT_EQ(settings.device, "") << "its screen is gone";
}

TEST_F(MoreOptionsTest, ButtonsHaveTheSettingsDialogsSizeInOneRow) {
  const auto rectOf = [](const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& control : dialog.controls) {
      if (control.id == id) return control.rect;
    }
    ADD_FAILURE() << id;
    return DluRect{};
  };
  const DluRect settingsButton = rectOf(Options().Template(), kApplyButtonId);
  const DluRect okButton = rectOf(More().Template(), kIdOk);
  for (int id : {int{kIdOk}, int{kMoreApplyButtonId}, int{kIdCancel}}) {
    const DluRect button = rectOf(More().Template(), id);
    EXPECT_EQ(button.width, settingsButton.width) << id;
    EXPECT_EQ(button.height, settingsButton.height) << id;
    EXPECT_EQ(button.y, okButton.y) << id;
  }
}

// Each device with its screen size; a separator wherever the maker changes,
// and each maker in one run.
TEST_F(MoreOptionsTest, TheDeviceListGivesSizesAndGroupsByMaker) {
  OpenMore();
  QComboBox* list = List(kDeviceListId);
  for (const DeviceProfile& profile : DeviceProfiles()) {
    const int item = DeviceIndex(profile);
    ASSERT_GT(item, 0) << profile.name;
    EXPECT_TRUE(list->itemText(item).endsWith(QString("%1 \u00d7 %2").arg(profile.width).arg(profile.height)))
        << list->itemText(item).toStdString();
  }
  std::vector<QString> makers;  // each run's maker, as its first item's first word
  bool newRun = true;
  for (int i = 1; i < list->count(); ++i) {
    const QString text = list->itemText(i);
    if (text.isEmpty()) {
      newRun = true;
      continue;
    }
    const QString maker = text.section(' ', 0, 0);
    if (newRun) makers.push_back(maker);
    EXPECT_EQ(makers.back(), maker) << text.toStdString();
    newRun = false;
  }
  std::vector<QString> sorted = makers;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a maker split in two";
  EXPECT_GT(makers.size(), 1u);
}
