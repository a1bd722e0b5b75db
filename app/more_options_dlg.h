#ifndef VELLORA_APP_MORE_OPTIONS_DLG_H
#define VELLORA_APP_MORE_OPTIONS_DLG_H

#include <functional>

#include "platform/template_dialog.h"
#include "settings/conversion_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The "More options" dialog: the settings added after the "Settings" dialog
// was laid out (output format, device, spreads, levels, gamma, reading
// direction, 4-bit pages, all image types, tolerant trimming, webtoon), on the same record and the same settings file,
// with the same buttons: "Apply" copies the controls into the record, "Apply
// and save" also writes the file and closes, "Cancel" closes without
// copying. Choosing a device and applying sets the record's screen size
// (and, for a colour screen, keeps colour pictures) from the device table.
//
// "Remove stale books" is no setting but a choice for this session's runs:
// it is kept here, applied and cancelled like the rest, never saved.
class MoreOptionsDlg : public TemplateDialog {
 public:
  MoreOptionsDlg(QWidget* parent, ConversionSettings* settings);

  // Called whenever the dialog changed the record: Apply, Apply and save.
  void SetAppliedHandler(std::function<void()> handler) { m_onApplied = std::move(handler); }

  // Shows the record in the controls.
  void FillControls();

  // Whether the last Apply chose a device, and so set the screen size and
  // colour Settings shows; its other fields are Settings' own.
  bool ChoseDevice() const { return m_choseDevice; }

  // Whether runs remove the stale books of earlier runs (as applied last).
  bool RemovesStaleBooks() const { return m_removeStaleBooks; }

 protected:
  bool OnInitDialog() override;

 private:
  void OnApply();
  void OnApplyAndSave();

  ConversionSettings* m_pSettings;
  std::function<void()> m_onApplied;
  QComboBox* m_formatList = nullptr;
  QComboBox* m_deviceList = nullptr;
  QComboBox* m_spreadsList = nullptr;
  QComboBox* m_levelsList = nullptr;
  QLineEdit* m_gammaEdit = nullptr;
  QCheckBox* m_rightToLeftCheck = nullptr;
  QCheckBox* m_fourBitCheck = nullptr;
  QCheckBox* m_allImageTypesCheck = nullptr;
  QCheckBox* m_tolerantTrimCheck = nullptr;
  QCheckBox* m_webtoonCheck = nullptr;
  QCheckBox* m_removeStaleBooksCheck = nullptr;
  bool m_removeStaleBooks = false;
  bool m_choseDevice = false;
};

#endif
