#include "book/comic_info.h"

#include <string>

#include "book/xml_text.h"

std::string ComicInfoXml(const BookInfo& info, const std::vector<PageSummary>& pages) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<ComicInfo xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n";
  if (!info.title.empty()) xml += "  <Title>" + XmlText(info.title) + "</Title>\n";
  xml += "  <PageCount>" + std::to_string(pages.size()) + "</PageCount>\n";
  xml += std::string("  <BlackAndWhite>") + (info.blackAndWhite ? "Yes" : "No") +
         "</BlackAndWhite>\n";
  // "Yes" alone would claim manga read left to right; a left-to-right book
  // says "No" rather than leave readers to guess from "Unknown".
  xml += std::string("  <Manga>") + (info.rightToLeft ? "YesAndRightToLeft" : "No") +
         "</Manga>\n";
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
