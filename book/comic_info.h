#ifndef VELLORA_BOOK_COMIC_INFO_H
#define VELLORA_BOOK_COMIC_INFO_H

#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/page_summary.h"

// The ComicInfo.xml of a comic archive, after the Anansi Project's ComicInfo
// 2.0 schema (schema/v2.0/ComicInfo.xsd of anansi-project/comicinfo).
// Elements come in the order of the schema's xs:sequence, each field of
// `info` that is stated (Tags has no element in 2.0; an AgeRating outside
// the schema's list is left out); PageCount and the page list describe the
// book as written, each page's size in bytes and pixels in its ImageSize,
// ImageWidth and ImageHeight.
std::string ComicInfoXml(const BookInfo& info, const std::vector<PageSummary>& pages);

#endif
