#include "app/options_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "app/options_template.h"
#include "app_test_support.h"
#include "batch/run_request.h"
#include "platform/template_dialog.h"
#include "settings/setting_overrides.h"

namespace {

std::vector<int> DefaultLevels() {
  std::vector<int> levels;
  for (int k = 0; k < 16; ++k) levels.push_back(17 * k);
  return levels;
}

class OptionsDialogTest : public ::testing::Test {
 protected:
  // Opens the dialog on `settings` as "Options" would, without its own
  // event loop, so the test can drive it.
  void Open() {
    m_dialog.Create();
    m_dialog.show();
  }

  QCheckBox* Check(int id) { return m_dialog.ControlAs<QCheckBox>(id); }
  QSlider* Trackbar(int id) { return m_dialog.ControlAs<QSlider>(id); }
  QComboBox* List() { return m_dialog.ControlAs<QComboBox>(kInterpolationListId); }
  std::string Text(int id) { return m_dialog.ControlText(id); }
  bool Enabled(int id) { return m_dialog.Control(id)->isEnabled(); }
  void Click(int id) { m_dialog.ControlAs<QAbstractButton>(id)->click(); }
  void Type(int id, const char* text) {
    QWidget* box = m_dialog.Control(id);
    if (auto* line = dynamic_cast<QLineEdit*>(box)) line->clear();
    if (auto* edit = dynamic_cast<QPlainTextEdit*>(box)) edit->clear();
    QTest::keyClicks(box, text);
  }

  ScratchFolder m_scratch;
  CurrentFolder m_inScratch{m_scratch.Path()};
  ConversionSettings m_settings;
  QWidget m_window;
  OptionsDlg m_dialog{&m_window, &m_settings};
};

}  // namespace

TEST_F(OptionsDialogTest, ShowsTheDefaultRecord) {
  m_settings.numberOfThreads = DefaultThreadCount();
  Open();
  EXPECT_EQ(m_dialog.windowTitle(), "Settings");
  EXPECT_FALSE(Check(kKeepOriginalColorsCheckId)->isChecked());
  EXPECT_FALSE(Check(kPreserveColorCheckId)->isChecked());
  EXPECT_FALSE(Enabled(kPreserveColorCheckId));
  EXPECT_TRUE(Check(kDitherCheckId)->isChecked());
  EXPECT_TRUE(Enabled(kDitherCheckId));
  EXPECT_EQ(Text(kColorTableEditId),
            "000000, 111111, 222222, 333333, 444444, 555555, 666666, 777777, 888888, 999999, "
            "AAAAAA, BBBBBB, CCCCCC, DDDDDD, EEEEEE, FFFFFF");
  EXPECT_TRUE(Check(kRotateLandscapeCheckId)->isChecked());
  EXPECT_EQ(List()->currentText(), "lanczos");
  EXPECT_TRUE(Check(kRemoveBlanksCheckId)->isChecked());
  for (int id : {kTightnessTrackbarId, kToleranceTrackbarId, kThresholdTrackbarId}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_EQ(Trackbar(kTightnessTrackbarId)->value(), 0);
  EXPECT_EQ(Trackbar(kToleranceTrackbarId)->value(), 0);
  EXPECT_EQ(Trackbar(kThresholdTrackbarId)->value(), 80);
  EXPECT_EQ(Text(kTightnessLabelId), "0 px");
  EXPECT_EQ(Text(kToleranceLabelId), "0%");
  EXPECT_EQ(Text(kThresholdLabelId), "80");
  EXPECT_FALSE(Check(kUsePngcrushCheckId)->isChecked());
  EXPECT_EQ(Text(kCrusherOptionsEditId), "-plte_len 16");
  EXPECT_FALSE(Enabled(kCrusherOptionsEditId));
  EXPECT_FALSE(Check(kLandscapeOutputCheckId)->isChecked());
  EXPECT_TRUE(Check(kKindleFilesCheckId)->isChecked());
  EXPECT_EQ(Text(kDeviceHeightEditId), "800");
  EXPECT_EQ(Text(kDeviceWidthEditId), "600");
  EXPECT_EQ(Text(kThreadsEditId), std::to_string(DefaultThreadCount()));
  EXPECT_EQ(Text(kProcessorCountLabelId), std::to_string(DefaultThreadCount()));
}

TEST_F(OptionsDialogTest, ControlsCarryTheirTexts) {
  Open();
  const std::pair<int, const char*> texts[] = {
      {kIdOk, "Apply and save"},
      {kIdCancel, "Cancel"},
      {kApplyButtonId, "Apply"},
      {kLoadDefaultsButtonId, "Load defaults"},
      {kUsePngcrushCheckId, "Use pngcrush"},
      {kDitherCheckId, "Dither image"},
      {kLandscapeOutputCheckId, "Landscape output"},
      {kRotateLandscapeCheckId, "Rotate landscape images"},
      {kKeepOriginalColorsCheckId, "Keep original image colors"},
      {kRemoveBlanksCheckId, "Remove blank rows and columns"},
      {kPreserveColorCheckId, "Preserve color images"},
      {kKindleFilesCheckId, "Create Kindle bookkeping files"},
      {kMoreOptionsButtonId, "More options..."},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(Text(id), text) << id;
  QStringList items;
  for (int i = 0; i < List()->count(); ++i) items << List()->itemText(i);
  EXPECT_EQ(items.join(","), "nearest-neighbor,moving average,linear,grid,bicubic,lanczos");
  EXPECT_TRUE(m_dialog.ControlAs<QPushButton>(kIdOk)->isDefault()) << "Enter applies and saves";
}

namespace {

std::string ShownText(QWidget* widget) {
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title().toStdString();
  return {};
}

}  // namespace

TEST_F(OptionsDialogTest, TheOldControlsStayAsTheyWereBesideTheNewButton) {
  Open();
  DialogTemplate old = OptionsTemplate();
  ASSERT_EQ(old.controls.back().id, kMoreOptionsButtonId) << "the new button comes last";
  old.controls.pop_back();
  TemplateDialog before(old, &m_window);
  before.Create();
  EXPECT_EQ(m_dialog.size(), before.size());
  EXPECT_EQ(m_dialog.Units().BaseWidth(), before.Units().BaseWidth()) << "no text got wider";

  // Children in the order they were made: the template's, then the button.
  const auto now = m_dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  const auto then = before.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(now.size(), then.size() + 1);
  for (qsizetype i = 0; i < then.size(); ++i) {
    EXPECT_STREQ(now[i]->metaObject()->className(), then[i]->metaObject()->className()) << i;
    EXPECT_EQ(now[i]->geometry(), then[i]->geometry()) << ShownText(then[i]);
    const ControlTemplate& control = old.controls[static_cast<std::size_t>(i)];
    if (control.kind == ControlKind::Label && control.id != kNoControlId) continue;  // filled in
    EXPECT_EQ(ShownText(now[i]), ShownText(then[i])) << i;
  }
  QWidget* button = m_dialog.Control(kMoreOptionsButtonId);
  ASSERT_EQ(now.back(), button);
  for (qsizetype i = 0; i < then.size(); ++i) {
    if (qobject_cast<QGroupBox*>(now[i])) continue;  // a frame's inside is not its own
    EXPECT_FALSE(now[i]->geometry().intersects(button->geometry())) << ShownText(now[i]);
  }
  for (QGroupBox* group : m_dialog.findChildren<QGroupBox*>()) {
    EXPECT_FALSE(group->geometry().intersects(button->geometry())) << "in the free space";
  }
}

TEST_F(OptionsDialogTest, CheckBoxesEnableTheControlsThatDependOnThem) {
  const struct {
    int check;
    std::vector<int> enabledWhenChecked;
    std::vector<int> enabledWhenUnchecked;
  } rules[] = {
      {kUsePngcrushCheckId, {kCrusherOptionsEditId}, {}},
      {kKeepOriginalColorsCheckId, {kPreserveColorCheckId}, {kDitherCheckId, kColorTableEditId}},
      {kRemoveBlanksCheckId,
       {kTightnessTrackbarId, kToleranceTrackbarId, kThresholdTrackbarId},
       {}},
  };
  Open();
  for (const auto& rule : rules) {
    for (int round = 0; round < 2; ++round) {
      Click(rule.check);
      const bool checked = Check(rule.check)->isChecked();
      for (int id : rule.enabledWhenChecked) EXPECT_EQ(Enabled(id), checked) << id;
      for (int id : rule.enabledWhenUnchecked) EXPECT_EQ(Enabled(id), !checked) << id;
    }
  }
  for (int id : {kTightnessLabelId, kToleranceLabelId, kThresholdLabelId}) {
    EXPECT_TRUE(Enabled(id)) << "value labels stay enabled";
  }
}

TEST_F(OptionsDialogTest, OpensWithTheRulesOfTheRecord) {
  m_settings.removeBlanks = 0;
  m_settings.usePngcrush = true;
  m_settings.keepOriginalColors = true;
  Open();
  EXPECT_FALSE(Enabled(kTightnessTrackbarId));
  EXPECT_FALSE(Enabled(kThresholdTrackbarId));
  EXPECT_TRUE(Enabled(kCrusherOptionsEditId));
  EXPECT_TRUE(Enabled(kPreserveColorCheckId));
  EXPECT_FALSE(Enabled(kColorTableEditId));
}

TEST_F(OptionsDialogTest, DisabledBoxesAreAppliedAsTheyStand) {
  Open();
  Click(kKeepOriginalColorsCheckId);
  Click(kPreserveColorCheckId);
  Click(kKeepOriginalColorsCheckId);
  ASSERT_FALSE(Enabled(kDitherCheckId) && !Enabled(kColorTableEditId));
  ASSERT_TRUE(Enabled(kPreserveColorCheckId)) << "ticked, it works alone: it stays within reach";
  Click(kApplyButtonId);
  EXPECT_TRUE(m_settings.keepColorPictures);
  EXPECT_FALSE(m_settings.keepOriginalColors);
  EXPECT_TRUE(m_dialog.isVisible()) << "Apply keeps the dialog open";
}

TEST_F(OptionsDialogTest, NumberBoxesTakeDigitsOnly) {
  const struct {
    int box;
    const char* typed;
    int ConversionSettings::*field;
    int applied;
  } cases[] = {
      {kThreadsEditId, "", &ConversionSettings::numberOfThreads, 1},
      {kThreadsEditId, "0", &ConversionSettings::numberOfThreads, 1},
      {kThreadsEditId, "12", &ConversionSettings::numberOfThreads, 12},
      {kDeviceWidthEditId, "", &ConversionSettings::deviceWidth, 0},
      {kDeviceWidthEditId, "1o24", &ConversionSettings::deviceWidth, 124},
      {kDeviceHeightEditId, "-1072x", &ConversionSettings::deviceHeight, 1072},
  };
  Open();
  for (const auto& c : cases) {
    Type(c.box, c.typed);
    Click(kApplyButtonId);
    EXPECT_EQ(m_settings.*c.field, c.applied) << c.box << " typed " << c.typed;
  }
}

TEST_F(OptionsDialogTest, ColourTableRoundTrip) {
  Open();
  Type(kColorTableEditId, "ff, 0, 80");
  Click(kApplyButtonId);
  EXPECT_EQ(m_settings.targetPixels, (std::vector<int>{0, 128, 255}));
  m_dialog.hide();
  Open();  // the next showing starts from the record
  EXPECT_EQ(Text(kColorTableEditId), "000000, 808080, FFFFFF");
}

// No reader of the settings lets these in (see the file's test below); set
// by code, they are brought inside.
TEST_F(OptionsDialogTest, ValuesOutsideTheControlsRangesAreBroughtInside) {
  m_settings.pixelThreshold = 300;
  m_settings.tightness = -3;
  m_settings.imageInterpolation = 9;
  Open();
  EXPECT_EQ(Trackbar(kThresholdTrackbarId)->value(), 255);
  EXPECT_EQ(Text(kThresholdLabelId), "255");
  EXPECT_EQ(Trackbar(kTightnessTrackbarId)->value(), 0);
  EXPECT_EQ(List()->currentIndex(), -1) << "no item for 9";
  Click(kApplyButtonId);
  EXPECT_EQ(m_settings.pixelThreshold, 255);
  EXPECT_EQ(m_settings.tightness, 0);
  EXPECT_EQ(m_settings.imageInterpolation, 0);
}

// The trackbars cover every value the settings file takes: values the
// file holds come back unchanged from Apply and save, however far beyond
// what the dialog once offered; the ones no reader takes are told at
// loading and never reach the dialog.
TEST_F(OptionsDialogTest, ApplyAndSaveGivesBackTheFilesValuesUntouched) {
  const struct {
    const char* file;
    int tightness, tolerance, threshold;
    bool told;
  } cases[] = {
      {"tightness=25\r\ndetectionTolerance=40\r\npixelThreshold=200\r\n", 25, 40, 200, false},
      {"tightness=100\r\ndetectionTolerance=100\r\npixelThreshold=0\r\n", 100, 100, 0, false},
      {"tightness=-3\r\ndetectionTolerance=101\r\npixelThreshold=300\r\n", 0, 0, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    m_settings = ConversionSettings();
    m_settings.numberOfThreads = DefaultThreadCount();
    {
      std::FILE* file = std::fopen("defaults.ini", "wb");
      std::fputs((std::string("[ImageProcessing]\r\n") + c.file).c_str(), file);
      std::fclose(file);
    }
    MessageCatcher messages;
    m_dialog.LoadSettingsFile("defaults.ini");
    ASSERT_EQ(messages.Messages().size(), c.told ? 1u : 0u);
    if (c.told) {
      for (const char* value : {"ImageProcessing.tightness: -3",
                                "ImageProcessing.detectionTolerance: 101",
                                "ImageProcessing.pixelThreshold: 300"}) {
        EXPECT_NE(messages.Texts()[0].find(value), std::string::npos) << messages.Texts()[0];
      }
    }
    const ConversionSettings loaded = m_settings;
    EXPECT_EQ(loaded.tightness, c.tightness);
    EXPECT_EQ(loaded.detectionTolerance, c.tolerance);
    EXPECT_EQ(loaded.pixelThreshold, c.threshold);
    Open();
    EXPECT_EQ(Trackbar(kTightnessTrackbarId)->value(), c.tightness);
    EXPECT_EQ(Trackbar(kToleranceTrackbarId)->value(), c.tolerance);
    EXPECT_EQ(Trackbar(kThresholdTrackbarId)->value(), c.threshold);
    Click(kIdOk);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(SettingValues(m_settings), SettingValues(loaded))
        << "nothing the user did not touch changed";
    const std::string saved = ReadFile("defaults.ini");
    for (const std::string& line : {"tightness=" + std::to_string(c.tightness),
                                   "detectionTolerance=" + std::to_string(c.tolerance),
                                   "pixelThreshold=" + std::to_string(c.threshold)}) {
      EXPECT_NE(saved.find(line + "\r\n"), std::string::npos) << line << "\n" << saved;
    }
  }
}

// A table that would turn every page black (empty, a typo, one level) is
// told and nothing is applied; "#RRGGBB" entries are taken as colours.
TEST_F(OptionsDialogTest, AColourTableNoReaderTakesIsToldAndNothingApplied) {
  const struct {
    const char* typed;
    const char* told;  // nullptr: taken
    std::vector<int> levels;
  } cases[] = {
      {"", "no colour given", {}},
      {"zzz, 808080", "\"zzz\" is no hexadecimal colour", {}},
      {"000000", "only one gray level", {}},
      {"000000, 000000, 000000", "only one gray level", {}},
      {"#000000, #808080, #FFFFFF", nullptr, {0, 128, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (const int button : {int{kApplyButtonId}, int{kIdOk}}) {
      m_settings = ConversionSettings();
      {
        std::FILE* file = std::fopen("defaults.ini", "wb");
        std::fclose(file);
      }
      Open();
      Type(kDeviceWidthEditId, "1000");
      Type(kColorTableEditId, c.typed);
      MessageCatcher messages;
      Click(button);
      if (c.told) {
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_NE(messages.Texts()[0].find(c.told), std::string::npos) << messages.Texts()[0];
        EXPECT_EQ(messages.Messages()[0].owner, &m_dialog);
        EXPECT_TRUE(m_dialog.isVisible()) << "kept open to mend the table";
        EXPECT_EQ(SettingValues(m_settings), SettingValues(ConversionSettings()))
            << "nothing applied";
        EXPECT_EQ(ReadFile("defaults.ini"), "") << "nothing saved";
      } else {
        EXPECT_TRUE(messages.Messages().empty());
        EXPECT_EQ(m_settings.targetPixels, c.levels);
        EXPECT_EQ(m_settings.deviceWidth, 1000);
      }
      m_dialog.hide();
    }
  }
}

// Tab follows the layout: down the colour options and the image processing
// below them, down the output settings, then the buttons row by row. The
// first stop has the focus.
TEST_F(OptionsDialogTest, TabGoesAsTheLayoutReads) {
  Open();
  QApplication::setActiveWindow(&m_dialog);
  ASSERT_TRUE(ServeUntil([&] { return m_dialog.isActiveWindow(); }));
  // Preserve colour and the crusher options are disabled: passed over.
  const std::vector<int> expected = {
      kKeepOriginalColorsCheckId, kColorTableEditId,    kDitherCheckId,
      kRotateLandscapeCheckId,    kInterpolationListId, kRemoveBlanksCheckId,
      kTightnessTrackbarId,       kToleranceTrackbarId, kThresholdTrackbarId,
      kUsePngcrushCheckId,        kLandscapeOutputCheckId, kKindleFilesCheckId,
      kDeviceHeightEditId,        kDeviceWidthEditId,   kThreadsEditId,
      kIdOk,                      kApplyButtonId,       kIdCancel,
      kMoreOptionsButtonId,       kLoadDefaultsButtonId, kKeepOriginalColorsCheckId,
  };
  std::vector<int> order;
  for (size_t i = 0; i < expected.size(); ++i) {
    for (const int id : expected) {
      if (QApplication::focusWidget() == m_dialog.Control(id)) {
        order.push_back(id);
        break;
      }
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(order, expected);
}

// A colour device ticks "Preserve color images", which then works without
// "Keep original image colors": it is not greyed out, and can be unticked.
TEST_F(OptionsDialogTest, PreserveColourTickedByADeviceCanBeUnticked) {
  m_settings.keepColorPictures = true;
  Open();
  EXPECT_TRUE(Check(kPreserveColorCheckId)->isChecked());
  EXPECT_FALSE(Check(kKeepOriginalColorsCheckId)->isChecked());
  ASSERT_TRUE(Enabled(kPreserveColorCheckId));
  Click(kPreserveColorCheckId);
  Click(kApplyButtonId);
  EXPECT_FALSE(m_settings.keepColorPictures);
  m_dialog.hide();
  Open();
  EXPECT_FALSE(Enabled(kPreserveColorCheckId)) << "unticked, it waits for Keep original again";
}

TEST_F(OptionsDialogTest, MovingAnyTrackbarRefreshesAllThreeLabels) {
  Open();
  Trackbar(kThresholdTrackbarId)->blockSignals(true);
  Trackbar(kThresholdTrackbarId)->setValue(120);
  Trackbar(kThresholdTrackbarId)->blockSignals(false);
  Trackbar(kToleranceTrackbarId)->blockSignals(true);
  Trackbar(kToleranceTrackbarId)->setValue(4);
  Trackbar(kToleranceTrackbarId)->blockSignals(false);
  ASSERT_EQ(Text(kThresholdLabelId), "80");
  QTest::keyClick(Trackbar(kTightnessTrackbarId), Qt::Key_Right);
  EXPECT_EQ(Text(kTightnessLabelId), "1 px");
  EXPECT_EQ(Text(kToleranceLabelId), "4%");
  EXPECT_EQ(Text(kThresholdLabelId), "120");
}

TEST_F(OptionsDialogTest, LoadDefaultsThenCancelKeepsTheDefaultsButNotTheFile) {
  ConversionSettings changed;
  changed.deviceWidth = 1234;
  changed.targetPixels = {0, 255};
  changed.numberOfThreads = 77;
  m_settings = changed;
  {
    std::FILE* file = std::fopen("defaults.ini", "wb");
    std::fputs("[output]\r\ndeviceWidth=1234\r\n", file);
    std::fclose(file);
  }
  Open();
  Click(kLoadDefaultsButtonId);
  EXPECT_EQ(Text(kDeviceWidthEditId), "600");
  EXPECT_TRUE(m_dialog.isVisible());
  Click(kIdCancel);
  EXPECT_FALSE(m_dialog.isVisible());
  EXPECT_EQ(m_settings.deviceWidth, 600);
  EXPECT_EQ(m_settings.targetPixels, DefaultLevels());
  EXPECT_EQ(m_settings.numberOfThreads, DefaultThreadCount());
  EXPECT_EQ(ReadFile("defaults.ini"), "[output]\r\ndeviceWidth=1234\r\n");
}

TEST_F(OptionsDialogTest, CancelDropsWhatWasTypedButNotApplied) {
  Open();
  Type(kDeviceWidthEditId, "1024");
  Click(kIdCancel);
  EXPECT_EQ(m_settings.deviceWidth, 600);
  Open();
  EXPECT_EQ(Text(kDeviceWidthEditId), "600");
}

TEST_F(OptionsDialogTest, ApplyAndSaveWritesTheFileAndCloses) {
  Open();
  Type(kDeviceHeightEditId, "1024");
  Click(kIdOk);
  EXPECT_FALSE(m_dialog.isVisible());
  EXPECT_EQ(m_dialog.result(), kIdOk);
  EXPECT_EQ(m_settings.deviceHeight, 1024);
  EXPECT_NE(ReadFile("defaults.ini").find("deviceHeight=1024\r\n"), std::string::npos);
}

TEST_F(OptionsDialogTest, ASaveThatFailsIsToldAndTheDialogStaysOpen) {
  fs::create_directory("defaults.ini");  // nothing can write a file there
  MessageCatcher messages;
  Open();
  Type(kDeviceHeightEditId, "1024");
  Click(kIdOk);
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("defaults.ini"), std::string::npos) << messages.Texts()[0];
  EXPECT_EQ(messages.Messages()[0].owner, &m_dialog);
  EXPECT_TRUE(m_dialog.isVisible());
  EXPECT_EQ(m_settings.deviceHeight, 1024) << "applied all the same";
}

TEST_F(OptionsDialogTest, AnUnreadableSettingsFileIsToldAndChangesNothing) {
  {
    std::FILE* file = std::fopen("defaults.ini", "wb");
    std::fputs("[output]\ndeviceWidth=700\n[output\n", file);
    std::fclose(file);
  }
  MessageCatcher messages;
  m_dialog.LoadSettingsFile("defaults.ini");
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("defaults.ini(3)"), std::string::npos) << messages.Texts()[0];
  EXPECT_EQ(messages.Messages()[0].owner, &m_window);
  EXPECT_EQ(m_settings.deviceWidth, 600);
}
