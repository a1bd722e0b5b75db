#ifndef VELLORA_BOOK_PDF_DOCUMENT_H
#define VELLORA_BOOK_PDF_DOCUMENT_H

#include <qpdf/QPDF.hh>

#include <memory>

#include "book/book_info.h"
#include "book/pdf_page_image.h"

// The objects of a book's PDF, built in a qpdf document.

// Gives a stream's encoded bytes when the file is written.
using PdfStreamData = std::shared_ptr<QPDFObjectHandle::StreamDataProvider>;

// A page of exactly the image's pixel size in points (1 px = 1 pt, so a
// reader at 72 dpi shows every pixel as it is), the image filling it. The
// image's /FlateDecode stream comes from `data`, its soft mask's from
// `alpha` (none when null): the image's own data and alpha strings are not
// read.
void AddImagePage(QPDF& pdf, const PdfPageImage& image, PdfStreamData data, PdfStreamData alpha);

// The document information (title, author, subject), the language and the
// reading direction; left out where the book says nothing.
void SetBookInfo(QPDF& pdf, const BookInfo& info);

#endif
