#ifndef VELLORA_SOURCE_PDF_RENDER_H
#define VELLORA_SOURCE_PDF_RENDER_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cimg_config.h"
#include "source/pdf_input.h"

namespace poppler {
class document;
}

struct RenderedPage {
  VImage pixels;  // RGB
  std::optional<std::string> error;  // poppler's words when it gives any
};

// Renders PDF pages with poppler. The document is opened on the first
// page asked for, so a book whose pages are all single images never loads
// it; a PDF file is then read whole through its input's disk, and a read
// that fails there fails every page to render with the disk's words. Poppler's diagnostics are taken, never printed: the ones said while a
// page is opened or rendered become its error when it fails.
class PdfRenderer {
 public:
  explicit PdfRenderer(PdfInput input);
  ~PdfRenderer();
  PdfRenderer(const PdfRenderer&) = delete;
  PdfRenderer& operator=(const PdfRenderer&) = delete;

  // Page `index` (from 0, the PDF's order) as an RGB image at the resolution
  // at which it covers `screen` (at least its width and at least its
  // height, the page's shape kept, seen as it is shown: /Rotate applied),
  // so the converter only ever shrinks it; never more than the engine's
  // page-pixel limit.
  RenderedPage Render(int index, PdfScreen screen);

 private:
  std::optional<std::string> Open();

  PdfInput m_input;
  // A PDF file read whole through the disk seam: poppler reads a buffer,
  // which must outlive the document.
  std::vector<char> m_fileBytes;
  std::unique_ptr<poppler::document> m_document;
  std::optional<std::string> m_openError;
  bool m_opened = false;
};

#endif
