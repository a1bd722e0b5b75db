#ifndef VELLORA_SOURCE_COMIC_INFO_READER_H
#define VELLORA_SOURCE_COMIC_INFO_READER_H

#include <optional>
#include <string>

#include "book/book_info.h"

// Reads a ComicInfo.xml (ComicRack's format, as the Anansi Project's
// ComicInfo 2.0 schema describes it) into the BookInfo fields it states:
// title, series, number, volume, count, summary, the creators, publisher,
// date, language, manga, genre, tags, web and age rating. Fields it does not
// state, or states in a form we cannot use (a month of 13, a count of
// "many"), are left as they were. The file is hostile input: no network, no
// DTD loaded, no entity expanded (an entity reference reads as nothing).
// Returns why the file cannot be read, in the XML library's words, and then
// leaves `info` untouched.
std::optional<std::string> ReadComicInfoXml(const std::string& xml, BookInfo& info);

#endif
