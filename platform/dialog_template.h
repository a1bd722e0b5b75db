#ifndef VELLORA_PLATFORM_DIALOG_TEMPLATE_H
#define VELLORA_PLATFORM_DIALOG_TEMPLATE_H

#include <string>
#include <vector>

// A dialog described as data: its caption, its size and its controls, each
// with an ID, a text and a place in dialog units. Positions are in dialog
// units so that the layout grows with the font: a horizontal unit is a
// quarter of the dialog font's average character width, a vertical unit an
// eighth of its height. The order of the controls is their tab order.

// Labels and group boxes that no code addresses share this ID.
inline constexpr int kNoControlId = -1;

// The button IDs that end a dialog by default, and what DoModal gives back.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

enum class ControlKind {
  PushButton,
  DefaultPushButton,  // Enter anywhere else in the dialog clicks it
  CheckBox,           // toggles itself when clicked
  Edit,               // see kDigitsOnly and kMultiLine
  Label,              // words wrap inside the rectangle
  GroupBox,           // a frame with a title; never takes clicks or focus
  Tree,               // a tree with check boxes and expand buttons
  ProgressBar,
  Trackbar,
  DropDownList,       // a list to choose from, not editable
  Icon,               // text: the file or resource of the picture
};

// Style flags of a control, or-ed together.
enum ControlStyle : unsigned {
  kPlain = 0,
  kDisabled = 1u << 0,    // created disabled
  kDigitsOnly = 1u << 1,  // edit box: typed characters other than 0-9 are refused
  kMultiLine = 1u << 2,   // edit box: several lines, words wrap
  kVerticalScroll = 1u << 3,
};

struct DluRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct ControlTemplate {
  ControlTemplate(int id, ControlKind kind, std::string text, DluRect rect,
                  unsigned style = kPlain, std::vector<std::string> items = {})
      : id(id), kind(kind), text(std::move(text)), rect(rect), style(style),
        items(std::move(items)) {}

  int id;
  ControlKind kind;
  std::string text;
  DluRect rect;
  unsigned style;
  std::vector<std::string> items;  // a drop-down list's items, in this order
};

struct DialogTemplate {
  std::string caption;
  int width = 0;   // client area, dialog units
  int height = 0;
  bool minimizeBox = false;  // a main window: it can be minimised
  std::vector<ControlTemplate> controls;
};

#endif
