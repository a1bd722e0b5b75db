#include "app/preview_dlg.h"

#include <utility>

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

#include "platform/window_thread.h"

namespace {

DialogTemplate PreviewTemplate() {
  using K = ControlKind;
  DialogTemplate dialog;
  dialog.caption = "Preview";
  dialog.width = 396;
  dialog.height = 336;
  dialog.controls = {
      {kIdOk, K::DefaultPushButton, "Close", {340, 316, 50, 14}},
      {kNoControlId, K::GroupBox, "Before", {6, 4, 189, 270}},
      {kBeforePictureId, K::Label, "", {12, 16, 177, 228}},
      {kBeforeCaptionId, K::Label, "", {12, 248, 177, 20}},
      {kNoControlId, K::GroupBox, "After", {201, 4, 189, 270}},
      {kAfterPictureId, K::Label, "", {207, 16, 177, 228}},
      {kAfterCaptionId, K::Label, "", {207, 248, 177, 20}},
      {kPreviewStatusId, K::Label, "", {8, 278, 382, 16}},
      {kPreviewInfoId, K::Label, "", {8, 296, 382, 16}},
      {kActualPixelsCheckId, K::CheckBox, "1:1 (actual pixels)", {8, 317, 90, 12}},
      {kPreviousPartId, K::PushButton, "< Previous", {207, 316, 50, 14}, kDisabled},
      {kNextPartId, K::PushButton, "Next >", {261, 316, 50, 14}, kDisabled},
  };
  return dialog;
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The label `id` moved into a scroll area in its place, which scrolls it
// when it is shown 1:1 and larger than its box.
QScrollArea* ScrollAround(TemplateDialog& dialog, int id) {
  auto* label = dialog.ControlAs<QLabel>(id);
  auto* scroll = new QScrollArea(&dialog);
  scroll->setGeometry(label->geometry());
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setAlignment(Qt::AlignCenter);
  scroll->setWidgetResizable(true);
  label->setAlignment(Qt::AlignCenter);
  scroll->setWidget(label);
  scroll->show();
  return scroll;
}

}  // namespace

PreviewDlg::PreviewDlg(QWidget* parent, const ConversionSettings* settings)
    : TemplateDialog(PreviewTemplate(), parent),
      m_pSettings(settings),
      m_worker([this](std::uint64_t number, PagePreview preview) {
        PostToWindowThread(this, [this, number, preview = std::move(preview)]() mutable {
          ShowPreview(number, std::move(preview));
        });
      }) {
  OnClicked(kActualPixelsCheckId, [this] { ShowPictures(); });
  OnClicked(kPreviousPartId, [this] { ShowPart(m_part - 1); });
  OnClicked(kNextPartId, [this] { ShowPart(m_part + 1); });
}

bool PreviewDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  if (!m_beforeScroll) {
    m_beforeScroll = ScrollAround(*this, kBeforePictureId);
    m_afterScroll = ScrollAround(*this, kAfterPictureId);
  }
  return true;
}

void PreviewDlg::ShowBook(const std::string& bookPath, bool isBookFile, const std::string& title) {
  m_bookPath = bookPath;
  m_isBookFile = isBookFile;
  m_part = 0;
  Create();
  setWindowTitle(Text("Preview: " + title));
  SetControlText(kPreviewInfoId, "");
  RequestPreview();
  show();
  raise();
  activateWindow();
}

void PreviewDlg::SettingsChanged() {
  if (isVisible() && !m_bookPath.empty()) RequestPreview();
}

void PreviewDlg::RequestPreview() {
  PreviewRequest request;
  request.bookPath = m_bookPath;
  request.isBookFile = m_isBookFile;
  request.settings = *m_pSettings;
  // In device pixels: at a scale of 2 a picture made to the logical size
  // is blown up twice and blurred.
  request.pictureSize = m_beforeScroll->size() * devicePixelRatioF();
  m_requestedNumber = m_worker.Request(std::move(request));
  SetControlText(kPreviewStatusId, kPreviewWorkingText);
}

void PreviewDlg::ShowPreview(std::uint64_t number, PagePreview preview) {
  if (number != m_requestedNumber) return;  // a newer request is on its way
  m_shownNumber = number;
  m_preview = std::move(preview);
  SetControlText(kPreviewInfoId, InfoText(m_preview));
  // The part looked at stays in view while the settings are tried.
  if (m_part >= m_preview.outputs.size()) m_part = 0;
  std::string status;
  if (!m_preview.error.empty()) {
    status = "No preview: " + m_preview.error;
  } else {
    if (m_preview.webtoon) status = kWebtoonPreviewNote;
    if (!m_preview.leftOut.empty()) {
      status += (status.empty() ? "" : " ") + std::string("Left out of the strip, as it can not be read: ") +
                m_preview.leftOut.front() +
                (m_preview.leftOut.size() > 1
                     ? " (and " + std::to_string(m_preview.leftOut.size() - 1) + " more)"
                     : std::string());
    }
    if (!m_preview.warnings.empty()) {
      status += (status.empty() ? "" : " ") + std::string("The page's decoder recovered from damage: ") +
                m_preview.warnings.front();
    }
  }
  SetControlText(kPreviewStatusId, status);
  ShowPictures();
}

void PreviewDlg::ShowPart(std::size_t part) {
  if (part >= m_preview.outputs.size()) return;
  m_part = part;
  ShowPictures();
}

void PreviewDlg::ShowPictures() {
  const bool actualPixels = IsChecked(kActualPixelsCheckId);
  const PreviewPicture* after =
      m_part < m_preview.outputs.size() ? &m_preview.outputs[m_part] : nullptr;
  const std::pair<QScrollArea*, const PreviewPicture*> boxes[] = {
      {m_beforeScroll, m_preview.error.empty() ? &m_preview.before : nullptr},
      {m_afterScroll, after}};
  for (const auto& [scroll, picture] : boxes) {
    auto* label = static_cast<QLabel*>(scroll->widget());
    if (!picture) {
      label->clear();
    } else {
      QPixmap pixmap = QPixmap::fromImage(actualPixels ? picture->full : picture->fitted);
      // One page pixel on one device pixel, at any scale.
      pixmap.setDevicePixelRatio(devicePixelRatioF());
      label->setPixmap(pixmap);
    }
    // Fitted, the label fills its box; 1:1, it is as large as the page and
    // the box scrolls over it.
    scroll->setWidgetResizable(!actualPixels);
    if (actualPixels) label->adjustSize();
  }
  SetControlText(kBeforeCaptionId, m_preview.error.empty() ? BeforeCaption(m_preview) : "");
  SetControlText(kAfterCaptionId, AfterCaption(m_preview, m_part));
  EnableControl(kPreviousPartId, m_part > 0);
  EnableControl(kNextPartId, m_part + 1 < m_preview.outputs.size());
}
