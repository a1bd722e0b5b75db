#ifndef VELLORA_BOOK_PDB_HEADER_H
#define VELLORA_BOOK_PDB_HEADER_H

#include <cstdint>
#include <string>
#include <vector>

// The Palm database header a Kindle book starts with: the database name,
// type "BOOK", creator "MOBI", and the list of where every record starts,
// which is why a book is laid out whole before its first byte is written.
// The records follow it in order, with nothing between them.
//
// `name` is cut to what the header holds (31 bytes, ASCII letters, digits
// and "_" kept, anything else "_"). The dates are fixed, so the same book
// gives the same bytes. Throws std::runtime_error when the records do not
// fit the format: more than 65535 of them, or an offset past 4 GiB.
std::string PdbHeader(const std::string& name, std::uint32_t uniqueIdSeed,
                      const std::vector<std::uint64_t>& recordSizes);

#endif
