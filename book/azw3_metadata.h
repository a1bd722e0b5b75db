#ifndef VELLORA_BOOK_AZW3_METADATA_H
#define VELLORA_BOOK_AZW3_METADATA_H

#include <cstdint>
#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/page_summary.h"

// The EXTH block of a fixed-layout comic: what Amazon's Kindle Publishing
// Guidelines have a fixed-layout book declare in its metadata (fixed
// layout, original resolution, book type "comic", writing mode and page
// direction), the cover (the first page), and the book's own metadata that
// the BookInfo holds (title, author, publisher, description, date, language).
//
// A side-loaded book is shelved as a book, not a personal document, when it
// says "EBOK" and has an ASIN; `asin` is made from the book's content, so it
// is the same on every rebuild and never an Amazon product's.
std::string BookExth(const BookInfo& info, const std::vector<PageSummary>& pages,
                     const std::string& asin);

// The EXTH date: the year, the month, the day, as far as the source states
// them; empty without a year.
std::string ExthDateText(const BookInfo& info);

class ExthBlock;

// The book's own metadata as EXTH records, the same in AZW3 and MOBI: an
// author record per person, the publisher, the description, the date.
void AddBookMetadataExth(ExthBlock& exth, const BookInfo& info);

// The book's language as given, or "en" when the source does not say.
std::string BookLanguage(const BookInfo& info);

// The MOBI header's language code for an ISO 639-1 code ("ja", "pt-BR");
// 0 (neutral) for one the table does not know.
std::uint32_t MobiLocale(const std::string& language);

#endif
