#include "book/pdf_book.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>

#include "book/pdf_document.h"
#include "book/pdf_file_sink.h"
#include "book/pdf_page_image.h"
#include "disk/disk_error.h"

PdfBookWriter::PdfBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                             const BookInfo& info)
    : m_disk(disk), m_path(path), m_folderName(folderName), m_info(info) {
  ThrowIfFailed(m_disk.Create(m_path, m_file), m_path, "cannot create");
  try {
    m_pdf = std::make_unique<QPDF>();
    m_pdf->setSuppressWarnings(true);
    m_pdf->emptyPDF();
  } catch (...) {
    Discard();
    throw;
  }
}

PdfBookWriter::~PdfBookWriter() { Discard(); }

void PdfBookWriter::Discard() {
  if (m_finished || m_file == nullptr) return;
  m_file.reset();
  m_disk.RemoveFile(m_path);
}

void PdfBookWriter::Fail(int systemError) {
  Discard();
  throw DiskError(m_path, "cannot write", systemError);
}

void PdfBookWriter::AddPage(const BookPage& page) {
  if (m_file == nullptr || m_finished) throw std::logic_error(m_path + ": the book is closed");
  AddImagePage(*m_pdf, PdfImageOfPng(page.bytes, m_folderName + " page " +
                                                     std::to_string(m_pages + 1)));
  ++m_pages;
}

BookContent PdfBookWriter::Finish() {
  if (m_file == nullptr || m_finished) throw std::logic_error(m_path + ": the book is closed");
  if (m_pages == 0) {
    Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  PdfFileSink sink(*m_file);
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
    Discard();
    throw;
  }
  if (const int error = sink.Error()) Fail(error);
  m_pdf.reset();
  // The caller renames the finished book over an older one, so its bytes
  // must be on disk before that rename can be.
  if (const int error = m_file->Sync()) Fail(error);
  if (const int error = m_file->Close()) Fail(error);
  m_finished = true;
  return {{"", sink.Digest()}};
}
