#ifndef VELLORA_SOURCE_PDF_SOURCE_H
#define VELLORA_SOURCE_PDF_SOURCE_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cimg_config.h"
#include "source/pdf_input.h"
#include "source/pdf_render.h"

class QPDF;
class QPDFPageObjectHelper;
class PdfFileSource;

// A PDF as a book: its pages in the PDF's own order. qpdf reads the file's
// structure and hands over single-image pages untouched
// (pdf_image_extract.h), since only it gives a stream's stored bytes;
// poppler renders every other page, since qpdf does not render. Both are
// told never to print: what they say about a damaged file is the reason a
// page or the book fails.

// A PDF may have as many pages as an archive may have entries.
std::string PdfTooManyPagesReason();

struct PdfListing {
  int pageCount = 0;
  // Worth a word, not a failure: qpdf repaired a damaged file.
  std::vector<std::string> remarks;
  // Could not be opened, has no page, or too many: the book fails.
  std::optional<std::string> error;
};

// Opens the PDF and counts its pages; no page is read.
PdfListing ListPdf(const PdfInput& input);

// The name a page is handed over with: its number, then the extension of
// what its bytes are ("page-0001.jpg", "page-0012.png").
std::string PdfPageEntry(int index, const std::string& extension);

// A JPEG comes as its bytes; a lossless image or a rendering as its pixels,
// already decoded (a PNG of them would only be decoded again).
struct PdfPage {
  std::string entry;
  std::vector<unsigned char> bytes;
  VImage image;
  std::optional<std::string> error;  // qpdf's or poppler's words, or a limit's
};

class PdfPageReader {
 public:
  // Opens the PDF again; Error() says why when it can not be.
  PdfPageReader(PdfInput input, PdfScreen screen);
  ~PdfPageReader();
  PdfPageReader(const PdfPageReader&) = delete;
  PdfPageReader& operator=(const PdfPageReader&) = delete;

  const std::optional<std::string>& Error() const { return m_error; }
  int PageCount() const;

  // Page `index`: its single image as stored (a JPEG) or as decoded, or its
  // rendering. Once a read of the file has failed, this page and every
  // later one fail with the disk's words: what qpdf read around it is not
  // the page.
  // Throws nothing but std::bad_alloc.
  PdfPage Read(int index);

 private:
  PdfPage ReadPage(int index);
  std::shared_ptr<PdfFileSource> m_file;  // null for a PDF in memory
  std::unique_ptr<QPDF> m_qpdf;
  std::vector<QPDFPageObjectHelper> m_pages;
  PdfRenderer m_renderer;
  PdfScreen m_screen;
  std::optional<std::string> m_error;
};

#endif
