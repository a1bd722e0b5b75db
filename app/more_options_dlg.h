#ifndef VELLORA_APP_MORE_OPTIONS_DLG_H
#define VELLORA_APP_MORE_OPTIONS_DLG_H

#include <functional>

#include "engine/conversion_settings.h"
#include "platform/template_dialog.h"

class QCheckBox;
class QComboBox;

// The "More options" dialog: the settings added after the "Settings" dialog
// was laid out (output format, device, spreads, reading direction, 4-bit
// pages, all image types), on the same record and the same settings file,
// with the same buttons: "Apply" copies the controls into the record, "Apply
// and save" also writes the file and closes, "Cancel" closes without
// copying. Choosing a device and applying sets the record's screen size
// (and, for a colour screen, keeps colour pictures) from the device table.
class MoreOptionsDlg : public TemplateDialog {
 public:
  MoreOptionsDlg(QWidget* parent, ConversionSettings* settings);

  // Called whenever the dialog changed the record: Apply, Apply and save.
  void SetAppliedHandler(std::function<void()> handler) { m_onApplied = std::move(handler); }

  // Shows the record in the controls.
  void FillControls();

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
  QCheckBox* m_rightToLeftCheck = nullptr;
  QCheckBox* m_fourBitCheck = nullptr;
  QCheckBox* m_allImageTypesCheck = nullptr;
};

#endif
