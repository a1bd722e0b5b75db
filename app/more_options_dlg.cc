#include "app/more_options_dlg.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

#include "app/more_options_template.h"
#include "app/settings_file_messages.h"
#include "engine/gamma.h"
#include "settings/device_profiles.h"
#include "settings/setting_choices.h"

namespace {

// The item's data: the profile's place in the table, counted from 1; 0 is
// "(none)". Separators between makers carry none.
constexpr int kProfileRole = Qt::UserRole;
// Enough to see a maker's models at once without covering the screen.
constexpr int kVisibleDevices = 16;

std::string DeviceItemText(const DeviceProfile& profile) {
  return std::string(profile.name) + "  \u2013  " + std::to_string(profile.width) + " \u00d7 " +
         std::to_string(profile.height);
}

std::vector<std::string> DeviceItems() {
  std::vector<std::string> items;
  for (const DeviceProfile& profile : DeviceProfiles()) items.push_back(DeviceItemText(profile));
  return items;
}

// The maker, as the profile's id begins: kindle, kobo, pocketbook...
std::string MakerOf(const DeviceProfile& profile) {
  const char* dash = std::strchr(profile.id, '-');
  return dash ? std::string(profile.id, dash) : std::string(profile.id);
}

// Numbers the items and puts a separator between two makers' devices.
void GroupByMaker(QComboBox& list) {
  const std::vector<DeviceProfile>& profiles = DeviceProfiles();
  list.setItemData(0, 0, kProfileRole);
  int item = 1;
  for (std::size_t i = 0; i < profiles.size(); ++i, ++item) {
    if (i > 0 && MakerOf(profiles[i]) != MakerOf(profiles[i - 1])) list.insertSeparator(item++);
    list.setItemData(item, static_cast<int>(i) + 1, kProfileRole);
  }
  list.setMaxVisibleItems(kVisibleDevices);
}

// The item showing `value`, or -1 (no item) for a value the list lacks.
template <typename Choices>
int ChoiceIndex(const Choices& choices, const std::string& value) {
  for (std::size_t i = 0; i < std::size(choices); ++i) {
    if (value == choices[i].value) return static_cast<int>(i);
  }
  return -1;
}

// The item's word read as the settings file reads it; an item left
// unchosen leaves the field as it was.
template <typename Choices, typename Choice>
void TakeChoice(const Choices& choices, int index, Choice& field) {
  if (index < 0 || index >= static_cast<int>(std::size(choices))) return;
  if (const std::optional<Choice> value = ParseChoice<Choice>(choices[index].value)) field = *value;
}

template <typename Choices>
void TakeChoice(const Choices& choices, int index, FormatSetting& field) {
  if (index < 0 || index >= static_cast<int>(std::size(choices))) return;
  if (const std::optional<FormatSetting> value = ParseFormatSetting(choices[index].value)) {
    field = *value;
  }
}

// As the settings file writes it, whatever the user's locale.
QString GammaText(double gamma) { return QLocale::c().toString(gamma, 'g', 6); }

// A number in range, with a point or the locale's decimal sign; anything
// else leaves the gamma as it was.
void TakeGamma(const QString& text, double& gamma) {
  bool ok = false;
  double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok) value = QLocale().toDouble(text.trimmed(), &ok);
  if (ok && value >= kMinGamma && value <= kMaxGamma) gamma = value;
}

}  // namespace

MoreOptionsDlg::MoreOptionsDlg(QWidget* parent, ConversionSettings* settings)
    : TemplateDialog(MoreOptionsTemplate(DeviceItems()), parent), m_pSettings(settings) {
  OnClicked(kMoreApplyButtonId, [this] { OnApply(); });
  OnClicked(kIdOk, [this] { OnApplyAndSave(); });
}

bool MoreOptionsDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  if (!m_formatList) {
    m_formatList = ControlAs<QComboBox>(kFormatListId);
    m_deviceList = ControlAs<QComboBox>(kDeviceListId);
    m_spreadsList = ControlAs<QComboBox>(kSpreadsListId);
    m_levelsList = ControlAs<QComboBox>(kLevelsListId);
    m_gammaEdit = ControlAs<QLineEdit>(kGammaEditId);
    m_rightToLeftCheck = ControlAs<QCheckBox>(kRightToLeftCheckId);
    m_fourBitCheck = ControlAs<QCheckBox>(kFourBitCheckId);
    m_allImageTypesCheck = ControlAs<QCheckBox>(kAllImageTypesCheckId);
    m_tolerantTrimCheck = ControlAs<QCheckBox>(kTolerantTrimCheckId);
    m_webtoonCheck = ControlAs<QCheckBox>(kWebtoonCheckId);
    m_removeStaleBooksCheck = ControlAs<QCheckBox>(kRemoveStaleBooksCheckId);
    GroupByMaker(*m_deviceList);
  }
  FillControls();
  return true;
}

void MoreOptionsDlg::FillControls() {
  const ConversionSettings& settings = *m_pSettings;
  m_formatList->setCurrentIndex(ChoiceIndex(FormatChoices(), FormatSettingWord(settings.format)));
  int device = 0;  // "(none)", also for an id the table no longer has
  const std::vector<DeviceProfile>& profiles = DeviceProfiles();
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    if (settings.device == profiles[i].id) device = static_cast<int>(i) + 1;
  }
  m_deviceList->setCurrentIndex(m_deviceList->findData(device, kProfileRole));
  m_spreadsList->setCurrentIndex(ChoiceIndex(kSpreadChoices, ChoiceWord(settings.spreads)));
  m_levelsList->setCurrentIndex(ChoiceIndex(kLevelsChoices, ChoiceWord(settings.levels)));
  m_gammaEdit->setText(GammaText(settings.gamma));
  m_rightToLeftCheck->setChecked(settings.rightToLeft);
  m_fourBitCheck->setChecked(settings.pngBitDepth == 4);
  m_allImageTypesCheck->setChecked(settings.allImageTypes);
  m_tolerantTrimCheck->setChecked(settings.trim == TrimMode::kTolerant);
  m_webtoonCheck->setChecked(settings.webtoon);
  m_removeStaleBooksCheck->setChecked(m_removeStaleBooks);
}

void MoreOptionsDlg::OnApply() {
  ConversionSettings& settings = *m_pSettings;
  TakeChoice(FormatChoices(), m_formatList->currentIndex(), settings.format);
  TakeChoice(kSpreadChoices, m_spreadsList->currentIndex(), settings.spreads);
  TakeChoice(kLevelsChoices, m_levelsList->currentIndex(), settings.levels);
  TakeGamma(m_gammaEdit->text(), settings.gamma);
  m_gammaEdit->setText(GammaText(settings.gamma));  // a refused value shows what holds
  m_choseDevice = false;
  const int device = m_deviceList->currentData(kProfileRole).toInt();
  const std::vector<DeviceProfile>& profiles = DeviceProfiles();
  if (device == 0) {
    settings.device.clear();  // the screen size stays as typed in Settings
  } else if (device > 0 && device <= static_cast<int>(profiles.size())) {
    const DeviceProfile& profile = profiles[static_cast<std::size_t>(device) - 1];
    // Only a new choice sets the size: applying again must not undo a size
    // the settings file holds on purpose.
    if (settings.device != profile.id) {
      ApplyDevice(settings, profile);
      m_choseDevice = true;
    }
  }
  settings.rightToLeft = m_rightToLeftCheck->isChecked();
  settings.pngBitDepth = m_fourBitCheck->isChecked() ? 4 : 8;
  settings.allImageTypes = m_allImageTypesCheck->isChecked();
  settings.trim = m_tolerantTrimCheck->isChecked() ? TrimMode::kTolerant : TrimMode::kExact;
  settings.webtoon = m_webtoonCheck->isChecked();
  m_removeStaleBooks = m_removeStaleBooksCheck->isChecked();
  if (m_onApplied) m_onApplied();
}

void MoreOptionsDlg::OnApplyAndSave() {
  OnApply();
  // As in Settings: a failed save keeps the dialog open.
  if (SaveSettingsOrTell(this, *m_pSettings, kSettingsFileName)) OnOK();
}
