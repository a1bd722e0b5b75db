#ifndef VELLORA_APP_OPTIONS_DLG_H
#define VELLORA_APP_OPTIONS_DLG_H

#include <functional>
#include <string>

#include <QRect>

#include "platform/template_dialog.h"
#include "settings/conversion_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;

// The "Settings" dialog: shows every field of the window's settings record
// and changes the record itself, in place. "Apply" copies the controls into
// the record, "Apply and save" also writes the settings file and closes,
// "Load defaults" puts the defaults in the record and the controls, and
// "Cancel" closes without copying. Each showing starts from the record.
// A colour table that no reader of the settings accepts is told and nothing
// is applied; the dialog stays open.
// "More options..." opens the dialog of the later settings, which edits the
// same record.
//
// It also reads and writes the settings file for the window; a file that
// cannot be read or written is reported in a message, and the program goes
// on with the record as it is.
class OptionsDlg : public TemplateDialog {
 public:
  OptionsDlg(QWidget* parent, ConversionSettings* settings);

  void LoadSettingsFile(const std::string& fileName);
  // False (after the message) when the file could not be written.
  bool SaveSettingsFile(const std::string& fileName);

  // Shows the record in the controls.
  void FillControls();
  // Shows the record's screen size and colour choice, which a device chosen
  // in "More options" sets, and leaves the other controls as typed.
  void ShowDeviceFields();

  // Where on the screen the fields a device sets are, for a dialog opened
  // over this one to leave in sight; empty while hidden.
  QRect DeviceFieldsOnScreen() const;

  // What "More options..." does (the window opens that dialog).
  void SetMoreOptionsHandler(std::function<void()> handler) { m_onMoreOptions = std::move(handler); }
  // Called whenever the dialog changed the record: Apply, Apply and save,
  // Load defaults.
  void SetAppliedHandler(std::function<void()> handler) { m_onApplied = std::move(handler); }

 protected:
  bool OnInitDialog() override;
  void OnHScroll(int id) override;

 private:
  void DoDataExchange();
  void OnUsePngcrush();
  void OnKeepOriginalColors();
  void OnRemoveBlanks();
  // False, after telling why, when the controls hold no usable settings;
  // the record is then as it was.
  bool OnApply();
  void OnApplyAndSave();
  void OnLoadDefaults();
  void ShowTrackbarValues();
  void TellApplied();

  ConversionSettings* m_pSettings;
  std::function<void()> m_onMoreOptions;
  std::function<void()> m_onApplied;

  QCheckBox* m_usePngcrushCheck = nullptr;
  QCheckBox* m_kindleFilesCheck = nullptr;
  QCheckBox* m_landscapeOutputCheck = nullptr;
  QCheckBox* m_keepOriginalColorsCheck = nullptr;
  QCheckBox* m_preserveColorCheck = nullptr;
  QCheckBox* m_ditherCheck = nullptr;
  QCheckBox* m_rotateLandscapeCheck = nullptr;
  QCheckBox* m_removeBlanksCheck = nullptr;
  QLineEdit* m_crusherOptionsEdit = nullptr;
  QLineEdit* m_deviceHeightEdit = nullptr;
  QLineEdit* m_deviceWidthEdit = nullptr;
  QLineEdit* m_threadsEdit = nullptr;
  QPlainTextEdit* m_colorTableEdit = nullptr;
  QComboBox* m_interpolationList = nullptr;
  QSlider* m_tightnessTrackbar = nullptr;
  QSlider* m_toleranceTrackbar = nullptr;
  QSlider* m_thresholdTrackbar = nullptr;
  QLabel* m_processorCountLabel = nullptr;
  QLabel* m_tightnessLabel = nullptr;
  QLabel* m_toleranceLabel = nullptr;
  QLabel* m_thresholdLabel = nullptr;
};

#endif
