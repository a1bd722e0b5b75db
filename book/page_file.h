#ifndef VELLORA_BOOK_PAGE_FILE_H
#define VELLORA_BOOK_PAGE_FILE_H

#include <cstddef>
#include <string>

// The name a page has inside a book: its number, zero-padded
// ("000000.png", "000001.png", ...). A page's own file name could hold
// spaces or bytes that some readers mishandle, and sorting numbered names
// gives reading order in every reader that sorts entries by name.
std::string PageEntryName(size_t index);

#endif
