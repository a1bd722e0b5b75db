#include "book/pdf_book.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>

#include "book/pdf_document.h"
#include "book/pdf_file_sink.h"
#include "book/pdf_page_image.h"

PdfBookWriter::PdfBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                             const BookInfo& info)
    : m_file(disk, path), m_folderName(folderName), m_info(info), m_pdf(std::make_unique<QPDF>()) {
  // A throw here still removes the file: m_file is made by then.
  m_pdf->setSuppressWarnings(true);
  m_pdf->emptyPDF();
}

// Here, where QPDF is a whole type.
PdfBookWriter::~PdfBookWriter() = default;

void PdfBookWriter::AddPage(const BookPage& page) {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  AddImagePage(*m_pdf, PdfImageOfPng(page.bytes, m_folderName + " page " +
                                                     std::to_string(m_pages + 1)));
  ++m_pages;
}

BookContent PdfBookWriter::Finish() {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  if (m_pages == 0) {
    m_file.Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  PdfFileSink sink(m_file);
  try {
    SetBookInfo(*m_pdf, m_info);
    QPDFWriter writer(*m_pdf);
    writer.setOutputPipeline(&sink);
    // Streams as given: the images stay the PNGs' own compressed rows.
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.setDeterministicID(true);
    // The soft mask of a page with alpha needs 1.4.
    writer.setMinimumPDFVersion("1.4");
    writer.write();
    sink.finish();
  } catch (...) {
    m_file.Discard();
    throw;
  }
  if (const int error = sink.Error()) m_file.Fail(error);
  m_pdf.reset();
  return {{"", m_file.Finish()}};
}
