#ifndef VELLORA_BOOK_KINDLE_BOOK_PARTS_H
#define VELLORA_BOOK_KINDLE_BOOK_PARTS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "book/book_file.h"
#include "book/book_info.h"
#include "book/page_spill.h"
#include "disk/sha256.h"

// What the two Kindle writers (AZW3 and the dual MOBI) share: the content
// hash that identifies a book on every rebuild, the ASIN made from it, and
// the copy of spilled pages into the book's file.

// A field of the content hash, its length first so fields cannot run
// into each other.
void AddContentField(Sha256& sha, std::string_view text);

// The fields of `info` that tell one book from another.
void AddBookInfoFields(Sha256& sha, const BookInfo& info);

// An ASIN from the content hash's hex digest, shaped like a UUID, which no
// Amazon product number is.
std::string KindleAsin(const std::string& digest);

// Copies `size` bytes of the spill from `offset` into `file`, in parts of at
// most 1 MiB; a failed read fails the file.
void CopySpill(PageSpill& spill, std::uint64_t offset, std::uint64_t size, BookFile& file);

#endif
