#include "platform/template_dialog.h"

#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "app/about_dlg.h"
#include "app/main_window_template.h"
#include "app/options_template.h"
#include "app_test_support.h"
#include "platform/dialog_units.h"
#include "platform/template_controls.h"
#include "platform/template_text_fit.h"

namespace {

constexpr int kCheckId = 10;
constexpr int kEditId = 11;
constexpr int kListId = 12;
constexpr int kTrackbarId = 13;
constexpr int kOtherButtonId = 14;

DialogTemplate SmallTemplate() {
  using K = ControlKind;
  DialogTemplate dialog;
  dialog.caption = "Small";
  dialog.width = 200;
  dialog.height = 120;
  dialog.controls = {
      {kIdOk, K::DefaultPushButton, "OK", {10, 100, 40, 14}},
      {kNoControlId, K::Label, "A label", {10, 10, 60, 8}},
      {kCheckId, K::CheckBox, "Inside the frame", {20, 30, 80, 10}},
      {kEditId, K::Edit, "", {20, 45, 40, 12}, kDigitsOnly},
      {kListId, K::DropDownList, "", {20, 60, 60, 50}, kPlain, {"one", "two"}},
      {kNoControlId, K::GroupBox, "Frame", {5, 20, 150, 60}},
      {kTrackbarId, K::Trackbar, "", {90, 45, 60, 12}, kDisabled},
      {kOtherButtonId, K::DefaultPushButton, "Other", {60, 100, 40, 14}},
      {kIdCancel, K::PushButton, "Cancel", {110, 100, 40, 14}},
  };
  return dialog;
}

class SmallDialog : public TemplateDialog {
 public:
  SmallDialog() : TemplateDialog(SmallTemplate(), nullptr) {
    OnClicked(kOtherButtonId, [this] { ++otherClicks; });
  }
  using TemplateDialog::OnClicked;
  int otherClicks = 0;
  std::vector<int> ticks;
  std::vector<int> scrolled;

 protected:
  void OnTimer(int timerId) override { ticks.push_back(timerId); }
  void OnHScroll(int id) override { scrolled.push_back(id); }
};

}  // namespace

TEST(DialogUnits, ScalesEachValueByAQuarterAndAnEighthOfTheBaseUnits) {
  const DialogUnits units(6, 13);  // the classic 8-point dialog font
  EXPECT_EQ(units.ToPixels(DluRect{371, 249, 50, 14}), QRect(557, 405, 75, 23));
  EXPECT_EQ(units.ToPixels(429, 291), QSize(644, 473));
  EXPECT_EQ(units.WithBaseWidth(7.5).ToPixelsX(4), 8);  // 7.5 rounds up
}

TEST(DialogUnits, ComeFromTheFontsAverageLetterWidthAndHeight) {
  QFont small = QApplication::font();
  small.setPixelSize(10);
  QFont large = small;
  large.setPixelSize(20);
  const DialogUnits smallUnits = DialogUnits::ForFont(small);
  const DialogUnits largeUnits = DialogUnits::ForFont(large);
  EXPECT_EQ(smallUnits.BaseHeight(), QFontMetrics(small).height());
  const int letters = QFontMetrics(small).horizontalAdvance(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(smallUnits.BaseWidth(), (letters / 26 + 1) / 2);
  EXPECT_GT(largeUnits.BaseWidth(), smallUnits.BaseWidth());
  EXPECT_GT(largeUnits.BaseHeight(), smallUnits.BaseHeight());
}

TEST(FittedDialogUnits, EveryTextOfTheProgramsDialogsFitsItsControl) {
  QWidget any;
  const QFont font = any.font();
  const DialogUnits own = DialogUnits::ForFont(font);
  for (const DialogTemplate& dialog : {MainWindowTemplate(), OptionsTemplate()}) {
    const DialogUnits units = FittedDialogUnits(dialog, font, *any.style());
    EXPECT_GE(units.BaseWidth(), own.BaseWidth()) << dialog.caption;
    EXPECT_LE(units.BaseWidth(), own.BaseWidth() * 4 / 3) << dialog.caption;
    EXPECT_EQ(units.BaseHeight(), own.BaseHeight()) << dialog.caption;
    for (const ControlTemplate& control : dialog.controls) {
      EXPECT_TRUE(TextFits(control, units.ToPixels(control.rect), font, *any.style()))
          << dialog.caption << ": " << control.text;
    }
  }
}

TEST(TextFits, WrapsOnlyWhereTheControlIsHighEnough) {
  QWidget any;
  const QFont font = any.font();
  const int line = QFontMetrics(font).height();
  const int width = QFontMetrics(font).horizontalAdvance("Remove blank");
  const ControlTemplate label(kNoControlId, ControlKind::Label, "Remove blank rows", {});
  EXPECT_FALSE(TextFits(label, QRect(0, 0, width + 2, line), font, *any.style()));
  EXPECT_TRUE(TextFits(label, QRect(0, 0, width + 2, 2 * line), font, *any.style()));
  const ControlTemplate title(kNoControlId, ControlKind::GroupBox, "Remove blank rows", {});
  EXPECT_FALSE(TextFits(title, QRect(0, 0, width + 2, 10 * line), font, *any.style()));
}

TEST(TemplateDialog, PlacesControlsByTheirDialogUnits) {
  SmallDialog dialog;
  dialog.Create();
  const DialogTemplate& layout = dialog.Template();
  EXPECT_EQ(dialog.windowTitle(), "Small");
  EXPECT_EQ(dialog.size(), dialog.Units().ToPixels(layout.width, layout.height));
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "not resizable";
  for (const ControlTemplate& control : layout.controls) {
    if (control.id == kNoControlId || control.kind == ControlKind::DropDownList) continue;
    EXPECT_EQ(dialog.Control(control.id)->geometry(), dialog.Units().ToPixels(control.rect))
        << control.text;
  }
  // A closed list is as high as its font needs, not as its opened list.
  const QRect list = dialog.Control(kListId)->geometry();
  EXPECT_EQ(list.topLeft(), dialog.Units().ToPixels(DluRect{20, 60, 60, 50}).topLeft());
  EXPECT_LT(list.height(), dialog.Units().ToPixelsY(50));
}

TEST(TemplateDialog, TabOrderIsTemplateOrderAndTheFirstStopHasTheFocus) {
  SmallDialog dialog;
  dialog.Create();
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(ServeUntil([&] { return dialog.isActiveWindow(); }));
  EXPECT_EQ(QApplication::focusWidget(), dialog.Control(kIdOk));
  // Labels and frames are passed over, and so is the disabled trackbar.
  const std::vector<int> expected = {kCheckId, kEditId, kListId, kOtherButtonId, kIdCancel, kIdOk};
  std::vector<int> order;
  for (size_t i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int id : {kIdOk, kCheckId, kEditId, kListId, kTrackbarId, kOtherButtonId, kIdCancel}) {
      if (QApplication::focusWidget() == dialog.Control(id)) order.push_back(id);
    }
  }
  EXPECT_EQ(order, expected);
}

TEST(TemplateDialog, AppliesStylesAndKeepsOneDefaultButton) {
  SmallDialog dialog;
  dialog.Create();
  EXPECT_FALSE(dialog.Control(kTrackbarId)->isEnabled());
  EXPECT_TRUE(dialog.ControlAs<QPushButton>(kIdOk)->isDefault());
  EXPECT_FALSE(dialog.ControlAs<QPushButton>(kOtherButtonId)->isDefault());
  auto* edit = dialog.ControlAs<QLineEdit>(kEditId);
  QTest::keyClicks(edit, "12a-3 4");
  EXPECT_EQ(dialog.ControlText(kEditId), "1234");
  EXPECT_EQ(dialog.ControlAs<QComboBox>(kListId)->count(), 2);
  EXPECT_EQ(dialog.ControlAs<QComboBox>(kListId)->currentIndex(), -1);
}

TEST(TemplateDialog, AFrameNeverTakesTheClicksMeantForWhatItFrames) {
  SmallDialog dialog;
  dialog.Create();
  dialog.show();
  auto* check = dialog.ControlAs<QCheckBox>(kCheckId);
  // Far right in the check box, past its text: the box still toggles.
  const QPoint inside(check->width() - 2, check->height() / 2);
  EXPECT_EQ(dialog.childAt(check->mapTo(&dialog, inside)), check);
  QTest::mouseClick(check, Qt::LeftButton, {}, inside);
  EXPECT_TRUE(dialog.IsChecked(kCheckId));
}

TEST(TemplateDialog, ButtonsGoToTheirHandlersAndOkAndCancelEndIt) {
  for (const int button : {kIdOk, kIdCancel}) {
    SmallDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
      dialog.ControlAs<QPushButton>(kOtherButtonId)->click();
      dialog.ControlAs<QPushButton>(button)->click();
    });
    EXPECT_EQ(dialog.DoModal(), button);
    EXPECT_EQ(dialog.otherClicks, 1);
  }
  SmallDialog dialog;
  QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.DoModal(), kIdCancel) << "Esc";
}

TEST(TemplateDialog, AHandlerThatThrowsIsToldAndTheDialogStaysUsable) {
  SmallDialog dialog;
  int calls = 0;
  dialog.OnClicked(kOtherButtonId, [&] {
    ++calls;
    throw std::runtime_error("boost::filesystem::current_path: No such file or directory");
  });
  dialog.Create();
  dialog.show();
  MessageCatcher messages;
  dialog.ControlAs<QPushButton>(kOtherButtonId)->click();
  dialog.ControlAs<QPushButton>(kOtherButtonId)->click();
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(messages.Messages().size(), 2u);
  EXPECT_NE(messages.Texts()[0].find("current_path: No such file or directory"), std::string::npos)
      << messages.Texts()[0];
  EXPECT_EQ(messages.Messages()[0].owner, &dialog);
  EXPECT_TRUE(dialog.isVisible());
}

TEST(TemplateDialog, WindowTimersTickUntilKilled) {
  SmallDialog dialog;
  dialog.Create();
  dialog.SetTimer(7, 5);
  EXPECT_TRUE(dialog.TimerRunning(7));
  ASSERT_TRUE(ServeUntil([&] { return dialog.ticks.size() >= 3; }));
  dialog.KillTimer(7);
  EXPECT_FALSE(dialog.TimerRunning(7));
  const size_t ticked = dialog.ticks.size();
  ServeUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(dialog.ticks.size(), ticked);
  EXPECT_EQ(dialog.ticks, std::vector<int>(ticked, 7));
}

TEST(TemplateDialog, TrackbarMovesReachOnHScroll) {
  SmallDialog dialog;
  dialog.Create();
  dialog.ControlAs<QSlider>(kTrackbarId)->setValue(5);
  EXPECT_EQ(dialog.scrolled, std::vector<int>{kTrackbarId});
}

TEST(ProgressControl, KeepsItsPositionInItsRangeAndNeverShowsBusy) {
  ProgressControl bar(nullptr);
  EXPECT_FALSE(bar.isTextVisible());
  bar.SetRange(0, 0);
  EXPECT_LT(bar.minimum(), bar.maximum()) << "an empty range must not turn into Qt's busy bar";
  EXPECT_EQ(bar.value(), 0);
  bar.SetRange(0, 140000);  // more than 16 bits hold
  bar.SetPos(70000);
  EXPECT_EQ(bar.value(), 70000);
  bar.SetPos(200000);
  EXPECT_EQ(bar.Pos(), 140000);
  bar.SetPos(-4);
  EXPECT_EQ(bar.Pos(), 0);
}
