#ifndef VELLORA_BOOK_PDF_BOOK_H
#define VELLORA_BOOK_PDF_BOOK_H

#include <memory>
#include <string>

#include "book/book_file.h"
#include "book/book_writer.h"
#include "book/page_spill.h"

class QPDF;

// A PDF book: one page per image, each page its image's pixel size in
// points, the PNG pages embedded without loss (see pdf_page_image.h), the
// title and author in the document information, right-to-left books marked
// through /ViewerPreferences /Direction /R2L. The same pages and info give
// the same bytes: no dates, and an /ID derived from the content.
//
// Written through qpdf, chosen by measurement over PoDoFo 0.9.8 and libharu
// 2.3 on a book of 20 gray 1264 x 1680 pages (9.27 MB of PNG): qpdf 54 ms
// and 9.27 MB, PoDoFo 13 ms and 9.27 MB, libharu 1.8 s and 6.3 MB. libharu
// can only load a PNG by decoding it and compressing its pixels again (the
// time; its size there is libpng's default level against its own), and
// takes no pre-compressed stream. PoDoFo takes the IDAT data raw, but
// stamps every file with the clock's creation date and a clock-derived
// /ID. qpdf takes raw encoded stream data and writes it untouched, adds no
// date, derives /ID from the content on request, and writes to any
// Pipeline, so the file goes out through the Disk.
//
// qpdf builds the whole document before it writes a byte, so every page's
// compressed image data waits in a spill file (page_spill.h) from AddPage
// until Finish, when qpdf asks for each image as it writes the file: the
// memory of about one page, whatever the book's length. The file itself is
// created at the start, so an existing entry at `path` fails at once
// (EEXIST).
class PdfBookWriter final : public BookWriter {
 public:
  PdfBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                const BookInfo& info);
  ~PdfBookWriter() override;

  void AddPage(const BookPage& page) override;
  BookContent Finish() override;

 private:
  BookFile m_file;
  std::string m_folderName;
  BookInfo m_info;
  PageSpill m_spill;
  // The errno of the first spill read that failed while qpdf wrote; qpdf
  // cannot be told of it any other way.
  int m_readError = 0;
  // After the spill: qpdf's streams read from it until the document goes.
  std::unique_ptr<QPDF> m_pdf;
  std::size_t m_pages = 0;
};

#endif
