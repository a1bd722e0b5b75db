#ifndef VELLORA_BOOK_COMIC_INFO_H
#define VELLORA_BOOK_COMIC_INFO_H

#include <cstdint>
#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/book_page.h"

// The ComicInfo.xml of a comic archive, after the Anansi Project's ComicInfo
// 2.0 schema (schema/v2.0/ComicInfo.xsd of anansi-project/comicinfo).
// Elements come in the order of the schema's xs:sequence. `fileSizes` holds
// each page's size in bytes (the ImageSize attribute).
std::string ComicInfoXml(const BookInfo& info, const std::vector<BookPage>& pages,
                         const std::vector<std::uint64_t>& fileSizes);

#endif
