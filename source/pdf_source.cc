#include "source/pdf_source.h"

#include <cstdio>
#include <cerrno>
#include <exception>
#include <stdexcept>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "source/archive_limits.h"
#include "source/pdf_file_source.h"
#include "source/source_disk.h"
#include "source/pdf_image_extract.h"

namespace {

// A PDF file through the disk seam; throws, as qpdf does, when it does not
// open.
std::shared_ptr<PdfFileSource> OpenFile(const PdfInput& input) {
  std::unique_ptr<ReadableFile> file;
  if (const int error = OpenSourceFile(input.disk, input.path, file)) {
    throw std::runtime_error("open " + input.path + ": " +
                             (error == EISDIR || error == EINVAL ? "not a regular file"
                                                                 : SystemWords(error)));
  }
  return std::make_shared<PdfFileSource>(std::move(file), input.path);
}

// Opens `input` into `qpdf` and returns its pages; `file` is what qpdf reads
// a PDF file through. Throws qpdf's exceptions.
std::vector<QPDFPageObjectHelper> OpenPages(QPDF& qpdf, const PdfInput& input,
                                            std::shared_ptr<PdfFileSource>& file) {
  qpdf.setSuppressWarnings(true);
  if (input.inMemory) {
    qpdf.processMemoryFile(input.path.c_str(), reinterpret_cast<const char*>(input.data),
                           input.size);
  } else {
    file = OpenFile(input);
    qpdf.processInputSource(file);
  }
  return QPDFPageDocumentHelper(qpdf).getAllPages();
}

// qpdf's own words, once each and without the file's name (the message
// names the book already); its note that it is repairing says nothing new.
std::string FirstWarnings(const std::vector<QPDFExc>& warnings) {
  std::string text;
  int shown = 0;
  for (const QPDFExc& warning : warnings) {
    const std::string detail = warning.getMessageDetail();
    if (detail.empty() || detail.rfind("Attempting to reconstruct", 0) == 0) continue;
    if (text.find(detail) != std::string::npos) continue;
    text += (shown ? "; " : "") + detail;
    if (++shown == 3) break;
  }
  return text.empty() && !warnings.empty() ? std::string(warnings.front().what()) : text;
}

}  // namespace

std::string PdfTooManyPagesReason() {
  return "the PDF has more than " + std::to_string(kMaxArchiveEntries) +
         " pages, which no comic book needs";
}

PdfListing ListPdf(const PdfInput& input) {
  PdfListing listing;
  std::shared_ptr<PdfFileSource> file;
  try {
    QPDF qpdf;
    const std::vector<QPDFPageObjectHelper> pages = OpenPages(qpdf, input, file);
    const std::vector<QPDFExc> warnings = qpdf.getWarnings();
    if (file && file->ReadError()) {
      listing.error = *file->ReadError();
    } else if (pages.size() > static_cast<std::size_t>(kMaxArchiveEntries)) {
      listing.error = PdfTooManyPagesReason();
    } else if (pages.empty()) {
      listing.error = warnings.empty() ? "the PDF has no page"
                                       : "qpdf finds no page in it: " + FirstWarnings(warnings);
    } else {
      listing.pageCount = static_cast<int>(pages.size());
      if (!warnings.empty()) {
        listing.remarks.push_back("damaged; qpdf reads what it can: " + FirstWarnings(warnings));
      }
    }
  } catch (const std::exception& error) {
    listing.error = file && file->ReadError() ? *file->ReadError() : error.what();
  }
  return listing;
}

std::string PdfPageEntry(int index, const std::string& extension) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", index + 1);
  return "page-" + std::string(number) + extension;
}

PdfPageReader::PdfPageReader(PdfInput input, PdfScreen screen)
    : m_qpdf(std::make_unique<QPDF>()), m_renderer(input), m_screen(screen) {
  try {
    m_pages = OpenPages(*m_qpdf, input, m_file);
    if (m_pages.size() > static_cast<std::size_t>(kMaxArchiveEntries)) {
      m_pages.clear();
      m_error = PdfTooManyPagesReason();
    }
  } catch (const std::exception& error) {
    m_pages.clear();
    m_error = m_file && m_file->ReadError() ? *m_file->ReadError() : error.what();
  }
}

PdfPageReader::~PdfPageReader() = default;

int PdfPageReader::PageCount() const { return static_cast<int>(m_pages.size()); }

PdfPage PdfPageReader::Read(int index) {
  if (m_file && m_file->ReadError()) m_error = m_file->ReadError();
  PdfPage page = ReadPage(index);
  if (m_file && m_file->ReadError() && !m_error) {
    m_error = m_file->ReadError();
    page.bytes.clear();
    page.error = m_error;
  }
  return page;
}

PdfPage PdfPageReader::ReadPage(int index) {
  PdfPage page;
  if (m_error) {
    page.entry = PdfPageEntry(index, "");
    page.error = m_error;
    return page;
  }
  if (index < 0 || index >= PageCount()) {
    page.entry = PdfPageEntry(index, "");
    page.error = "the PDF has fewer pages now than when it was listed";
    return page;
  }
  ExtractOutcome extracted = ExtractSingleImage(*m_qpdf, m_pages[static_cast<std::size_t>(index)]);
  if (extracted.image) {
    page.entry = PdfPageEntry(index, extracted.image->extension);
    page.bytes = std::move(extracted.image->bytes);
    page.image = std::move(extracted.image->pixels);
    return page;
  }
  if (extracted.error) {
    page.entry = PdfPageEntry(index, "");
    page.error = std::move(extracted.error);
    return page;
  }
  RenderedPage rendered = m_renderer.Render(index, m_screen);
  page.entry = PdfPageEntry(index, ".png");
  if (rendered.error) {
    page.error = std::move(rendered.error);
  } else {
    page.image = std::move(rendered.pixels);
  }
  return page;
}
