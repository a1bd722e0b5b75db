#ifndef VELLORA_BATCH_BOOK_NAME_LENGTH_H
#define VELLORA_BATCH_BOOK_NAME_LENGTH_H

#include <cstddef>
#include <string>

#include "settings/book_formats.h"

// A file name has at most 255 bytes on the file systems Linux writes to
// (ext4, btrfs, XFS, tmpfs, and exFAT or NTFS through FUSE), and a source
// folder's name may already take all of them. So that every name made from
// a book's base name fits, the base leaves room for the "_2" ... "_99999"
// of a name already taken, the format's extension, and the longest name
// made from a whole book name: ".kept-999" beside it, "<name>.manga_save"
// inside a folder book.
std::size_t BookBaseLimit(BookFormat format);

// `base` as it is when it fits BookBaseLimit; else cut to it at a character
// boundary (UTF-8: never inside a character's bytes), without the blanks
// and dots it would then end in.
std::string FitBookBase(const std::string& base, BookFormat format);

#endif
