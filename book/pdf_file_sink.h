#ifndef VELLORA_BOOK_PDF_FILE_SINK_H
#define VELLORA_BOOK_PDF_FILE_SINK_H

#include <qpdf/Pipeline.hh>

#include <string>

#include "book/book_file.h"

// Where qpdf's writer puts the PDF: the book's file. qpdf hands over the
// file token by token; the bytes are gathered into pieces of kPiece so the
// file sees few writes.
// qpdf calls finish() from destructors too, where a throw would end the
// program: so a refused write is kept as its errno, and every byte after
// it dropped, for the caller to see once qpdf is done.
class PdfFileSink final : public Pipeline {
 public:
  static constexpr std::size_t kPiece = 1 << 16;

  explicit PdfFileSink(BookFile& file);
  void write(unsigned char const* data, size_t length) override;
  // Hands over what is gathered.
  void finish() override;

  // The errno of the first refused write; 0: none.
  int Error() const { return m_error; }

 private:
  BookFile& m_file;
  std::string m_pending;
  int m_error = 0;
};

#endif
