#ifndef VELLORA_PLATFORM_TEMPLATE_DIALOG_H
#define VELLORA_PLATFORM_TEMPLATE_DIALOG_H

#include <functional>
#include <map>
#include <string>

#include <QDialog>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

// A dialog built from a DialogTemplate: its controls are made when it is
// first created, placed in dialog units of the dialog's font, and reached by
// their IDs. A button click goes to the handler registered for its ID; the
// buttons kIdOk and kIdCancel end the dialog unless a handler says
// otherwise. Esc and the close box count as kIdCancel. Handlers (clicks,
// timers, trackbars) run guarded: an exception becomes a message and the
// dialog stays usable.
//
// Every showing starts with OnInitDialog, where a derived dialog fills its
// controls; the controls themselves are made once and kept.
class TemplateDialog : public QDialog {
 public:
  TemplateDialog(DialogTemplate dialogTemplate, QWidget* parent);
  ~TemplateDialog() override;

  // Makes the controls (the first time) and runs OnInitDialog: the dialog is
  // ready to be shown, or shown modelessly.
  void Create();
  // Create, then show modally; returns the ID the dialog ended with.
  int DoModal();

  // The control with this ID, or nullptr (also before Create).
  QWidget* Control(int id) const;
  template <class Widget>
  Widget* ControlAs(int id) const {
    return dynamic_cast<Widget*>(Control(id));
  }

  // Edit boxes: their content. Lists: the selected item's text. Anything
  // else: its label. UTF-8 both ways.
  std::string ControlText(int id) const;
  void SetControlText(int id, const std::string& text);
  bool IsChecked(int id) const;
  void SetCheck(int id, bool checked);
  void EnableControl(int id, bool enabled);

  // The free part of the screen the dialog is laid out for, when it is not
  // the screen's own (as tests and screenshots of small screens give it).
  // Before the first Create.
  void SetAvailableScreenSize(const QSize& available) { m_available = available; }

  const DialogTemplate& Template() const { return m_template; }
  const DialogUnits& Units() const { return m_units; }

  // A window timer: OnTimer(timerId) every `intervalMs` on the dialog's
  // thread until KillTimer. Setting a running timer again restarts it.
  void SetTimer(int timerId, int intervalMs);
  void KillTimer(int timerId);
  bool TimerRunning(int timerId) const;

 protected:
  // Register before Create, as a message table would be.
  void OnClicked(int id, std::function<void()> handler);

  // Returns true to give the focus to the first control in tab order.
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  // Any trackbar of the dialog moved, by the user or by code.
  virtual void OnHScroll(int id);
  virtual void OnTimer(int timerId);

  void EndDialog(int result);

  void accept() override;
  void reject() override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void BuildControls();
  QSize AvailableScreenSize() const;
  void FocusFirstTabStop();
  void OnButton(int id);

  DialogTemplate m_template;
  DialogUnits m_units;
  QSize m_available;  // invalid: the screen's
  bool m_built = false;
  std::map<int, QWidget*> m_controls;
  std::map<int, std::function<void()>> m_clickHandlers;
  std::map<int, int> m_timers;  // our timer ID -> Qt's
};

#endif
