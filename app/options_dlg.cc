#include "app/options_dlg.h"

#include <iterator>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>

#include "app/options_template.h"
#include "app/options_values.h"
#include "app/settings_file_messages.h"
#include "batch/run_request.h"
#include "platform/message_box.h"
#include "settings/color_table.h"
#include "settings/device_profiles.h"
#include "settings/setting_keys.h"

namespace {

constexpr int kInterpolationCount = 6;

QString Decimal(int value) { return QString::number(value); }

std::string Utf8(const QString& text) { return text.toStdString(); }

// Arrow keys move a trackbar by one, Page keys by a fifth of its range. The
// range is the key's own, as the settings file and --set keep to it: a value
// the file holds is shown as it is, and Apply gives it back unchanged.
void SetTrackbarRange(QSlider* trackbar, const char* path) {
  const SettingKey* key = FindSettingKey(path);
  trackbar->setRange(key->lowest, key->highest);
  trackbar->setSingleStep(1);
  trackbar->setPageStep(std::max(1, (key->highest - key->lowest) / 5));
}

// Tab goes as the eye reads the dialog: down the colour options, the image
// processing below them, then down the output settings, then the buttons
// row by row.
constexpr int kTabOrder[] = {
    kKeepOriginalColorsCheckId, kPreserveColorCheckId, kColorTableEditId,
    kDitherCheckId,             kRotateLandscapeCheckId, kInterpolationListId,
    kRemoveBlanksCheckId,       kTightnessTrackbarId,  kToleranceTrackbarId,
    kThresholdTrackbarId,       kUsePngcrushCheckId,   kCrusherOptionsEditId,
    kLandscapeOutputCheckId,    kKindleFilesCheckId,   kDeviceHeightEditId,
    kDeviceWidthEditId,         kThreadsEditId,        kIdOk,
    kApplyButtonId,             kIdCancel,             kMoreOptionsButtonId,
    kLoadDefaultsButtonId,
};

}  // namespace

OptionsDlg::OptionsDlg(QWidget* parent, ConversionSettings* settings)
    : TemplateDialog(OptionsTemplate(), parent), m_pSettings(settings) {
  OnClicked(kUsePngcrushCheckId, [this] { OnUsePngcrush(); });
  OnClicked(kKeepOriginalColorsCheckId, [this] { OnKeepOriginalColors(); });
  OnClicked(kApplyButtonId, [this] { OnApply(); });
  OnClicked(kLoadDefaultsButtonId, [this] { OnLoadDefaults(); });
  OnClicked(kIdOk, [this] { OnApplyAndSave(); });
  OnClicked(kRemoveBlanksCheckId, [this] { OnRemoveBlanks(); });
  OnClicked(kMoreOptionsButtonId, [this] {
    if (m_onMoreOptions) m_onMoreOptions();
  });
}

void OptionsDlg::LoadSettingsFile(const std::string& fileName) {
  LoadSettingsOrTell(parentWidget(), *m_pSettings, fileName);
}

bool OptionsDlg::SaveSettingsFile(const std::string& fileName) {
  return SaveSettingsOrTell(isVisible() ? this : parentWidget(), *m_pSettings, fileName);
}

void OptionsDlg::DoDataExchange() {
  if (m_usePngcrushCheck) return;
  m_usePngcrushCheck = ControlAs<QCheckBox>(kUsePngcrushCheckId);
  m_kindleFilesCheck = ControlAs<QCheckBox>(kKindleFilesCheckId);
  m_landscapeOutputCheck = ControlAs<QCheckBox>(kLandscapeOutputCheckId);
  m_keepOriginalColorsCheck = ControlAs<QCheckBox>(kKeepOriginalColorsCheckId);
  m_preserveColorCheck = ControlAs<QCheckBox>(kPreserveColorCheckId);
  m_ditherCheck = ControlAs<QCheckBox>(kDitherCheckId);
  m_rotateLandscapeCheck = ControlAs<QCheckBox>(kRotateLandscapeCheckId);
  m_removeBlanksCheck = ControlAs<QCheckBox>(kRemoveBlanksCheckId);
  m_crusherOptionsEdit = ControlAs<QLineEdit>(kCrusherOptionsEditId);
  m_deviceHeightEdit = ControlAs<QLineEdit>(kDeviceHeightEditId);
  m_deviceWidthEdit = ControlAs<QLineEdit>(kDeviceWidthEditId);
  m_threadsEdit = ControlAs<QLineEdit>(kThreadsEditId);
  m_colorTableEdit = ControlAs<QPlainTextEdit>(kColorTableEditId);
  m_interpolationList = ControlAs<QComboBox>(kInterpolationListId);
  m_tightnessTrackbar = ControlAs<QSlider>(kTightnessTrackbarId);
  m_toleranceTrackbar = ControlAs<QSlider>(kToleranceTrackbarId);
  m_thresholdTrackbar = ControlAs<QSlider>(kThresholdTrackbarId);
  m_processorCountLabel = ControlAs<QLabel>(kProcessorCountLabelId);
  m_tightnessLabel = ControlAs<QLabel>(kTightnessLabelId);
  m_toleranceLabel = ControlAs<QLabel>(kToleranceLabelId);
  m_thresholdLabel = ControlAs<QLabel>(kThresholdLabelId);
  for (std::size_t i = 1; i < std::size(kTabOrder); ++i) {
    setTabOrder(Control(kTabOrder[i - 1]), Control(kTabOrder[i]));
  }
}

bool OptionsDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  DoDataExchange();
  FillControls();
  m_processorCountLabel->setText(Decimal(DefaultThreadCount()));
  // The first control in tab order: the template's first is its default
  // button.
  for (const int id : kTabOrder) {
    if (Control(id)->isEnabled()) {
      Control(id)->setFocus(Qt::TabFocusReason);
      break;
    }
  }
  return false;
}

void OptionsDlg::FillControls() {
  const ConversionSettings& settings = *m_pSettings;
  SetTrackbarRange(m_tightnessTrackbar, "ImageProcessing.tightness");
  SetTrackbarRange(m_thresholdTrackbar, "ImageProcessing.pixelThreshold");
  SetTrackbarRange(m_toleranceTrackbar, "ImageProcessing.detectionTolerance");

  m_deviceHeightEdit->setText(Decimal(settings.deviceHeight));
  m_deviceWidthEdit->setText(Decimal(settings.deviceWidth));
  const int item = settings.imageInterpolation - 1;
  m_interpolationList->setCurrentIndex(item >= 0 && item < kInterpolationCount ? item : -1);

  m_ditherCheck->setChecked(settings.dither);
  m_preserveColorCheck->setChecked(settings.keepColorPictures);
  m_keepOriginalColorsCheck->setChecked(settings.keepOriginalColors);
  m_rotateLandscapeCheck->setChecked(settings.rotateLandscapeImages);
  m_usePngcrushCheck->setChecked(settings.usePngcrush);
  m_crusherOptionsEdit->setText(QString::fromStdString(settings.crusherOptions));
  m_landscapeOutputCheck->setChecked(settings.landscapeOutput);
  m_kindleFilesCheck->setChecked(settings.createKindleFiles);
  m_removeBlanksCheck->setChecked(settings.removeBlanks != 0);
  m_threadsEdit->setText(Decimal(settings.numberOfThreads));

  OnUsePngcrush();
  OnKeepOriginalColors();
  OnRemoveBlanks();

  m_colorTableEdit->setPlainText(QString::fromStdString(DialogColorTableText(settings.targetPixels)));
  // A value from outside a trackbar's range leaves the thumb at the nearer end.
  m_thresholdTrackbar->setValue(settings.pixelThreshold);
  m_tightnessTrackbar->setValue(settings.tightness);
  m_toleranceTrackbar->setValue(settings.detectionTolerance);
  ShowTrackbarValues();
}

void OptionsDlg::ShowDeviceFields() {
  if (!m_deviceWidthEdit) return;  // not made yet: the next showing fills everything
  m_deviceHeightEdit->setText(Decimal(m_pSettings->deviceHeight));
  m_deviceWidthEdit->setText(Decimal(m_pSettings->deviceWidth));
  m_preserveColorCheck->setChecked(m_pSettings->keepColorPictures);
  OnKeepOriginalColors();
}

QRect OptionsDlg::DeviceFieldsOnScreen() const {
  if (!isVisible() || !m_deviceWidthEdit) return {};
  QRect area;
  for (const QLineEdit* field : {m_deviceHeightEdit, m_deviceWidthEdit}) {
    area |= QRect(field->mapToGlobal(QPoint(0, 0)), field->size());
  }
  return area;
}

void OptionsDlg::OnUsePngcrush() {
  m_crusherOptionsEdit->setEnabled(m_usePngcrushCheck->isChecked());
}

void OptionsDlg::OnKeepOriginalColors() {
  const bool keep = m_keepOriginalColorsCheck->isChecked();
  // A colour device ticks it on its own, and it works on its own: ticked, it
  // stays within reach, to be unticked.
  m_preserveColorCheck->setEnabled(keep || m_preserveColorCheck->isChecked());
  m_ditherCheck->setEnabled(!keep);
  m_colorTableEdit->setEnabled(!keep);
}

void OptionsDlg::OnRemoveBlanks() {
  const bool remove = m_removeBlanksCheck->isChecked();
  m_tightnessTrackbar->setEnabled(remove);
  m_toleranceTrackbar->setEnabled(remove);
  m_thresholdTrackbar->setEnabled(remove);
}

bool OptionsDlg::OnApply() {
  const std::string colorTable = Utf8(m_colorTableEdit->toPlainText());
  // Read as it stands, a table of typos is black pages in every book.
  if (auto problem = ColorTableProblem(colorTable)) {
    ShowMessage(this, "The colour table cannot be used: " + *problem +
                          ".\nNothing is applied; mend the table and apply again.");
    m_colorTableEdit->setFocus(Qt::OtherFocusReason);
    return false;
  }
  ConversionSettings& settings = *m_pSettings;
  settings.deviceHeight = LeadingNumber(Utf8(m_deviceHeightEdit->text()));
  settings.deviceWidth = LeadingNumber(Utf8(m_deviceWidthEdit->text()));
  settings.imageInterpolation = m_interpolationList->currentIndex() + 1;
  // Disabled boxes count as they stand: their values wait for the box that
  // enables them again.
  settings.dither = m_ditherCheck->isChecked();
  settings.keepColorPictures = m_preserveColorCheck->isChecked();
  settings.keepOriginalColors = m_keepOriginalColorsCheck->isChecked();
  settings.rotateLandscapeImages = m_rotateLandscapeCheck->isChecked();
  settings.usePngcrush = m_usePngcrushCheck->isChecked();
  settings.crusherOptions = Utf8(m_crusherOptionsEdit->text());
  settings.landscapeOutput = m_landscapeOutputCheck->isChecked();
  settings.createKindleFiles = m_kindleFilesCheck->isChecked();
  settings.removeBlanks = m_removeBlanksCheck->isChecked() ? 1 : 0;
  settings.numberOfThreads = ThreadCountFromText(Utf8(m_threadsEdit->text()));
  ParseColorTable(colorTable, settings.targetPixels);
  settings.tightness = m_tightnessTrackbar->value();
  settings.pixelThreshold = m_thresholdTrackbar->value();
  settings.detectionTolerance = m_toleranceTrackbar->value();
  // A screen size typed over a device's no longer is that device.
  if (const DeviceProfile* device = FindDeviceProfile(settings.device)) {
    if (device->width != settings.deviceWidth || device->height != settings.deviceHeight) {
      settings.device.clear();
    }
  }
  TellApplied();
  return true;
}

void OptionsDlg::OnApplyAndSave() {
  if (!OnApply()) return;
  // A failed save keeps the dialog open: the user sees that nothing was
  // saved and can try again, or close it and work with what is applied.
  if (SaveSettingsFile(kSettingsFileName)) OnOK();
}

void OptionsDlg::OnLoadDefaults() {
  // Only what this dialog shows: resetting what "More options" holds,
  // unseen, would be a surprise found only in the next books.
  ResetSettingsDialogFields(*m_pSettings, DefaultThreadCount());
  FillControls();
  TellApplied();
}

void OptionsDlg::TellApplied() {
  if (m_onApplied) m_onApplied();
}

void OptionsDlg::OnHScroll(int) {
  if (m_thresholdLabel) ShowTrackbarValues();
}

void OptionsDlg::ShowTrackbarValues() {
  m_tightnessLabel->setText(Decimal(m_tightnessTrackbar->value()) + QStringLiteral(" px"));
  m_toleranceLabel->setText(Decimal(m_toleranceTrackbar->value()) + QStringLiteral("%"));
  m_thresholdLabel->setText(Decimal(m_thresholdTrackbar->value()));
}
