#include "book/pdf_book.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "book/pdf_document.h"
#include "book/pdf_file_sink.h"
#include "book/pdf_page_image.h"

namespace {

// One stream's bytes, read back from the spill when qpdf writes them.
class SpilledStream final : public QPDFObjectHandle::StreamDataProvider {
 public:
  SpilledStream(PageSpill& spill, PageSpill::Piece piece, int& readError)
      : m_spill(spill), m_piece(piece), m_readError(readError) {}

  void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override {
    std::string bytes;
    if (m_readError == 0) {
      m_readError = m_spill.Read(m_piece.offset, m_piece.size, bytes);
      if (m_readError == 0) {
        pipeline->write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      }
    }
    pipeline->finish();
  }

 private:
  PageSpill& m_spill;
  PageSpill::Piece m_piece;
  int& m_readError;
};

}  // namespace

PdfBookWriter::PdfBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                             const BookInfo& info)
    : m_file(disk, path),
      m_folderName(folderName),
      m_info(info),
      m_spill(disk, path),
      m_pdf(std::make_unique<QPDF>()) {
  // A throw here still removes the file: m_file is made by then.
  m_pdf->setSuppressWarnings(true);
  m_pdf->emptyPDF();
}

// Here, where QPDF is a whole type.
PdfBookWriter::~PdfBookWriter() = default;

void PdfBookWriter::AddPage(const BookPage& page) {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  PdfPageImage image = PdfImageOfPage(page, m_folderName + " page " + std::to_string(m_pages + 1));
  PdfStreamData data = std::make_shared<SpilledStream>(m_spill, m_spill.Add(image.data), m_readError);
  PdfStreamData alpha;
  if (!image.alpha.empty()) {
    alpha = std::make_shared<SpilledStream>(m_spill, m_spill.Add(image.alpha), m_readError);
  }
  image.data.clear();
  image.alpha.clear();
  AddImagePage(*m_pdf, image, std::move(data), std::move(alpha));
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
  // A page qpdf could not be given is missing from the file: no book.
  if (m_readError != 0) m_file.Fail(m_readError);
  m_pdf.reset();
  return {{"", m_file.Finish()}};
}
