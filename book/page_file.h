#ifndef VELLORA_BOOK_PAGE_FILE_H
#define VELLORA_BOOK_PAGE_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

// The whole content of a page file. Throws std::runtime_error naming the
// file and the system's reason.
std::string ReadPageFile(const std::string& file);

// A page file's size in bytes, with the same errors as ReadPageFile.
std::uint64_t PageFileSize(const std::string& file);

// The name a page has inside a book: its place in reading order, zero-padded
// ("000000.png", "000001.png", ...). A page's own file name could hold
// spaces or bytes that some readers mishandle, and sorting numbered names
// gives reading order in every reader that sorts entries by name.
std::string PageEntryName(size_t index);

#endif
