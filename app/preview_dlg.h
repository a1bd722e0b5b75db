#ifndef VELLORA_APP_PREVIEW_DLG_H
#define VELLORA_APP_PREVIEW_DLG_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/page_preview.h"
#include "app/preview_worker.h"
#include "platform/template_dialog.h"
#include "settings/conversion_settings.h"

class QScrollArea;

// The preview window's controls; "Close" is kIdOk.
enum PreviewControlId {
  kBeforePictureId = 1201,
  kBeforeCaptionId = 1202,
  kAfterPictureId = 1203,
  kAfterCaptionId = 1204,
  kPreviewStatusId = 1205,
  kPreviewInfoId = 1206,
  kActualPixelsCheckId = 1207,
  kPreviousPartId = 1208,
  kNextPartId = 1209,
};

inline constexpr const char kPreviewItemText[] = "Preview first page";
inline constexpr const char kPreviewWorkingText[] =
    "Converting the first page with the current settings...";

// "Preview first page": a window beside the main window that shows a book's
// first page as it is and as the current settings convert it, side by side,
// with each one's size in pixels and in bytes, and what the book's
// ComicInfo.xml says of it. The pictures are fitted to their boxes, or
// shown at one page pixel per device pixel ("1:1") and scrolled; each part
// of a split spread can be shown in turn. The page is read and
// converted on a thread of its own; the window stays live meanwhile. It
// follows the settings: SettingsChanged converts the page again.
class PreviewDlg : public TemplateDialog {
 public:
  // `settings` is the window's record, read at every request.
  PreviewDlg(QWidget* parent, const ConversionSettings* settings);

  // Shows the window (modeless) for the book at `bookPath`, named `title`.
  void ShowBook(const std::string& bookPath, bool isBookFile, const std::string& title);
  // The record changed: an open preview converts its page again.
  void SettingsChanged();
  // A conversion asked for has not been shown yet.
  bool Busy() const { return m_shownNumber != m_requestedNumber; }
  // The output page shown under "After": 0, or 1 or 2 for a split spread.
  std::size_t ShownPart() const { return m_part; }

 protected:
  bool OnInitDialog() override;

 private:
  void RequestPreview();
  void ShowPreview(std::uint64_t number, PagePreview preview);
  // Puts m_preview's pictures, part m_part, in the boxes as the 1:1 box says.
  void ShowPictures();
  void ShowPart(std::size_t part);

  const ConversionSettings* m_pSettings;
  std::string m_bookPath;
  bool m_isBookFile = false;
  std::uint64_t m_requestedNumber = 0;
  std::uint64_t m_shownNumber = 0;
  PagePreview m_preview;  // the last shown
  std::size_t m_part = 0;
  QScrollArea* m_beforeScroll = nullptr;  // the dialog's children, around the pictures
  QScrollArea* m_afterScroll = nullptr;
  // Last: its thread is joined before anything it reports to goes away.
  PreviewWorker m_worker;
};

#endif
