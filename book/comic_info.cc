#include "book/comic_info.h"

#include <string>

#include "book/xml_text.h"

namespace {

void Element(std::string& xml, const char* name, const std::string& value) {
  if (value.empty()) return;
  xml += std::string("  <") + name + ">" + XmlText(value) + "</" + name + ">\n";
}

void Element(std::string& xml, const char* name, int value) {
  if (value > 0) Element(xml, name, std::to_string(value));
}

// The schema's AgeRating is an enumeration: anything else would make the
// whole file invalid to readers that validate, so it is left out.
bool IsSchemaAgeRating(const std::string& rating) {
  for (const char* known : {"Adults Only 18+", "Early Childhood", "Everyone", "Everyone 10+", "G",
                            "Kids to Adults", "M", "MA15+", "Mature 17+", "PG", "R18+",
                            "Rating Pending", "Teen", "X18+"}) {
    if (rating == known) return true;
  }
  return false;
}

// "Yes" alone would claim manga read left to right; a left-to-right book
// says "No" rather than leave readers to guess from "Unknown", unless the
// source called it manga read that way.
const char* MangaText(const BookInfo& info) {
  if (info.rightToLeft) return "YesAndRightToLeft";
  return info.manga == "Yes" ? "Yes" : "No";
}

}  // namespace

std::string ComicInfoXml(const BookInfo& info, const std::vector<PageSummary>& pages) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<ComicInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n";
  // The schema's xs:sequence order. ComicInfo 2.0 has no Tags element.
  Element(xml, "Title", info.title);
  Element(xml, "Series", info.series);
  Element(xml, "Number", info.number);
  Element(xml, "Count", info.count);
  Element(xml, "Volume", info.volume);
  Element(xml, "Summary", info.summary);
  Element(xml, "Year", info.year);
  Element(xml, "Month", info.month);
  Element(xml, "Day", info.day);
  Element(xml, "Writer", info.writer);
  Element(xml, "Penciller", info.penciller);
  Element(xml, "Inker", info.inker);
  Element(xml, "Colorist", info.colorist);
  Element(xml, "Letterer", info.letterer);
  Element(xml, "CoverArtist", info.coverArtist);
  Element(xml, "Editor", info.editor);
  Element(xml, "Publisher", info.publisher);
  Element(xml, "Genre", info.genre);
  Element(xml, "Web", info.web);
  xml += "  <PageCount>" + std::to_string(pages.size()) + "</PageCount>\n";
  Element(xml, "LanguageISO", info.languageIso);
  xml += std::string("  <BlackAndWhite>") + (info.blackAndWhite ? "Yes" : "No") +
         "</BlackAndWhite>\n";
  xml += std::string("  <Manga>") + MangaText(info) + "</Manga>\n";
  if (IsSchemaAgeRating(info.ageRating)) Element(xml, "AgeRating", info.ageRating);
  xml += "  <Pages>\n";
  for (size_t i = 0; i < pages.size(); ++i) {
    xml += "    <Page Image=\"" + std::to_string(i) + "\"";
    if (i == 0) xml += " Type=\"FrontCover\"";
    xml += " ImageSize=\"" + std::to_string(pages[i].size) + "\"";
    xml += " ImageWidth=\"" + std::to_string(pages[i].width) + "\"";
    xml += " ImageHeight=\"" + std::to_string(pages[i].height) + "\" />\n";
  }
  xml += "  </Pages>\n</ComicInfo>\n";
  return xml;
}
