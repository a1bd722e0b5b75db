#include "app/more_options_dlg.h"

#include <cstddef>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>

#include "app/more_options_template.h"
#include "app/settings_file_messages.h"
#include "settings/device_profiles.h"

namespace {

std::vector<std::string> DeviceNames() {
  std::vector<std::string> names;
  for (const DeviceProfile& profile : DeviceProfiles()) names.emplace_back(profile.name);
  return names;
}

// The item showing `value`, or -1 (no item) for a value the list lacks.
template <std::size_t N>
int ChoiceIndex(const ListChoice (&choices)[N], const std::string& value) {
  for (std::size_t i = 0; i < N; ++i) {
    if (value == choices[i].value) return static_cast<int>(i);
  }
  return -1;
}

// An item left unchosen leaves the field as it was.
template <std::size_t N>
void TakeChoice(const ListChoice (&choices)[N], int index, std::string& field) {
  if (index >= 0 && index < static_cast<int>(N)) field = choices[index].value;
}

}  // namespace

MoreOptionsDlg::MoreOptionsDlg(QWidget* parent, ConversionSettings* settings)
    : TemplateDialog(MoreOptionsTemplate(DeviceNames()), parent), m_pSettings(settings) {
  OnClicked(kMoreApplyButtonId, [this] { OnApply(); });
  OnClicked(kIdOk, [this] { OnApplyAndSave(); });
}

bool MoreOptionsDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  if (!m_formatList) {
    m_formatList = ControlAs<QComboBox>(kFormatListId);
    m_deviceList = ControlAs<QComboBox>(kDeviceListId);
    m_spreadsList = ControlAs<QComboBox>(kSpreadsListId);
    m_rightToLeftCheck = ControlAs<QCheckBox>(kRightToLeftCheckId);
    m_fourBitCheck = ControlAs<QCheckBox>(kFourBitCheckId);
    m_allImageTypesCheck = ControlAs<QCheckBox>(kAllImageTypesCheckId);
    m_removeStaleBooksCheck = ControlAs<QCheckBox>(kRemoveStaleBooksCheckId);
  }
  FillControls();
  return true;
}

void MoreOptionsDlg::FillControls() {
  const ConversionSettings& settings = *m_pSettings;
  m_formatList->setCurrentIndex(ChoiceIndex(kFormatChoices, settings.format));
  int device = 0;  // "(none)", also for an id the table no longer has
  const std::vector<DeviceProfile>& profiles = DeviceProfiles();
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (settings.device == profiles[i].id) device = static_cast<int>(i) + 1;
  }
  m_deviceList->setCurrentIndex(device);
  m_spreadsList->setCurrentIndex(ChoiceIndex(kSpreadChoices, settings.spreads));
  m_rightToLeftCheck->setChecked(settings.rightToLeft);
  m_fourBitCheck->setChecked(settings.pngBitDepth == 4);
  m_allImageTypesCheck->setChecked(settings.allImageTypes);
  m_removeStaleBooksCheck->setChecked(m_removeStaleBooks);
}

void MoreOptionsDlg::OnApply() {
  ConversionSettings& settings = *m_pSettings;
  TakeChoice(kFormatChoices, m_formatList->currentIndex(), settings.format);
  TakeChoice(kSpreadChoices, m_spreadsList->currentIndex(), settings.spreads);
  const int device = m_deviceList->currentIndex();
  const std::vector<DeviceProfile>& profiles = DeviceProfiles();
  if (device == 0) {
    settings.device.clear();  // the screen size stays as typed in Settings
  } else if (device > 0 && device <= static_cast<int>(profiles.size())) {
    const DeviceProfile& profile = profiles[static_cast<std::size_t>(device) - 1];
    // Only a new choice sets the size: applying again must not undo a size
    // the settings file holds on purpose.
    if (settings.device != profile.id) {
      settings.device = profile.id;
      settings.deviceWidth = profile.width;
      settings.deviceHeight = profile.height;
      if (profile.color) settings.keepColorPictures = true;
    }
  }
  settings.rightToLeft = m_rightToLeftCheck->isChecked();
  settings.pngBitDepth = m_fourBitCheck->isChecked() ? 4 : 8;
  settings.allImageTypes = m_allImageTypesCheck->isChecked();
  m_removeStaleBooks = m_removeStaleBooksCheck->isChecked();
  if (m_onApplied) m_onApplied();
}

void MoreOptionsDlg::OnApplyAndSave() {
  OnApply();
  // As in Settings: a failed save keeps the dialog open.
  if (SaveSettingsOrTell(this, *m_pSettings, kSettingsFileName)) OnOK();
}
