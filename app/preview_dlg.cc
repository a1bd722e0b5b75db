#include "app/preview_dlg.h"

#include <utility>

#include <QLabel>
#include <QPixmap>

#include "platform/window_thread.h"

namespace {

DialogTemplate PreviewTemplate() {
  using K = ControlKind;
  DialogTemplate dialog;
  dialog.caption = "Preview";
  dialog.width = 396;
  dialog.height = 300;
  dialog.controls = {
      {kIdOk, K::DefaultPushButton, "Close", {340, 280, 50, 14}},
      {kNoControlId, K::GroupBox, "Before", {6, 4, 189, 270}},
      {kBeforePictureId, K::Label, "", {12, 16, 177, 228}},
      {kBeforeCaptionId, K::Label, "", {12, 248, 177, 20}},
      {kNoControlId, K::GroupBox, "After", {201, 4, 189, 270}},
      {kAfterPictureId, K::Label, "", {207, 16, 177, 228}},
      {kAfterCaptionId, K::Label, "", {207, 248, 177, 20}},
      {kPreviewStatusId, K::Label, "", {8, 280, 326, 16}},
  };
  return dialog;
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

PreviewDlg::PreviewDlg(QWidget* parent, const ConversionSettings* settings)
    : TemplateDialog(PreviewTemplate(), parent),
      m_pSettings(settings),
      m_worker([this](std::uint64_t number, PagePreview preview) {
        PostToWindowThread(this, [this, number, preview = std::move(preview)] {
          ShowPreview(number, preview);
        });
      }) {}

bool PreviewDlg::OnInitDialog() {
  TemplateDialog::OnInitDialog();
  for (const int id : {kBeforePictureId, kAfterPictureId}) {
    ControlAs<QLabel>(id)->setAlignment(Qt::AlignCenter);
  }
  return true;
}

void PreviewDlg::ShowBook(const std::string& bookPath, bool isArchive, const std::string& title) {
  m_bookPath = bookPath;
  m_isArchive = isArchive;
  Create();
  setWindowTitle(Text("Preview: " + title));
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
  request.isArchive = m_isArchive;
  request.settings = *m_pSettings;
  // In device pixels: at a scale of 2 a picture made to the logical size
  // is blown up twice and blurred.
  request.pictureSize = Control(kBeforePictureId)->size() * devicePixelRatioF();
  m_requestedNumber = m_worker.Request(std::move(request));
  SetControlText(kPreviewStatusId, kPreviewWorkingText);
}

void PreviewDlg::ShowPreview(std::uint64_t number, const PagePreview& preview) {
  if (number != m_requestedNumber) return;  // a newer request is on its way
  m_shownNumber = number;
  auto* before = ControlAs<QLabel>(kBeforePictureId);
  auto* after = ControlAs<QLabel>(kAfterPictureId);
  if (!preview.error.empty()) {
    before->clear();
    after->clear();
    SetControlText(kBeforeCaptionId, "");
    SetControlText(kAfterCaptionId, "");
    SetControlText(kPreviewStatusId, "No preview: " + preview.error);
    return;
  }
  for (const auto& [label, image] : {std::pair{before, &preview.before}, std::pair{after, &preview.after}}) {
    QPixmap picture = QPixmap::fromImage(*image);
    picture.setDevicePixelRatio(devicePixelRatioF());
    label->setPixmap(picture);
  }
  SetControlText(kBeforeCaptionId, BeforeCaption(preview));
  SetControlText(kAfterCaptionId, AfterCaption(preview));
  std::string status;
  if (!preview.warnings.empty()) {
    status = "The page's decoder recovered from damage: " + preview.warnings.front();
  }
  SetControlText(kPreviewStatusId, status);
}
