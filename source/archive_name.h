#ifndef VELLORA_SOURCE_ARCHIVE_NAME_H
#define VELLORA_SOURCE_ARCHIVE_NAME_H

#include <string>

// True when the name ends, ignoring case, in one of the comic archive
// extensions: .cbz .zip .cbr .rar .cb7 .7z .cbt .tar. The name decides only
// whether a file is offered as a book; the reader itself goes by content, so
// a .cbz that is really a rar still opens.
bool IsArchiveName(const std::string& name);

// True when the name ends, ignoring case, in .pdf: a PDF is a book too.
bool IsPdfName(const std::string& name);

// A file that is a whole book: a comic archive or a PDF.
bool IsBookFileName(const std::string& name);

#endif
