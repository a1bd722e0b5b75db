#include "book/epub_package.h"

#include "book/creator_names.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "book/xml_text.h"

namespace {

std::string Numbered(const char* pattern, size_t index) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, index);
  return text;
}

std::string PageId(size_t index) { return Numbered("page-%06zu", index); }
std::string ImageId(size_t index) { return Numbered("image-%06zu", index); }

// One orientation for the whole book when every page agrees, else none.
const char* BookOrientation(const std::vector<PageSummary>& pages) {
  const bool allPortrait = std::all_of(pages.begin(), pages.end(),
                                       [](const PageSummary& p) { return p.height >= p.width; });
  const bool allLandscape = std::all_of(pages.begin(), pages.end(),
                                        [](const PageSummary& p) { return p.width > p.height; });
  return allPortrait ? "portrait" : allLandscape ? "landscape" : "";
}

struct Creator {
  std::string name;
  std::vector<std::string> roles;  // MARC relator codes
};

// One creator per person, with every role the source gives them, the
// writers first: readers that show one author show the first creator.
// MARC has no inker or letterer; libraries credit both as illustrators.
std::vector<Creator> Creators(const BookInfo& info) {
  const std::pair<std::string BookInfo::*, const char*> fields[] = {
      {&BookInfo::writer, "aut"},   {&BookInfo::penciller, "art"},   {&BookInfo::inker, "ill"},
      {&BookInfo::colorist, "clr"}, {&BookInfo::letterer, "ill"},    {&BookInfo::coverArtist, "cov"},
      {&BookInfo::editor, "edt"},
  };
  std::vector<Creator> creators;
  for (const auto& [field, role] : fields) {
    for (const std::string& name : CommaSeparated(info.*field)) {
      auto found = std::find_if(creators.begin(), creators.end(),
                                [&name](const Creator& c) { return c.name == name; });
      if (found == creators.end()) found = creators.insert(creators.end(), Creator{name, {}});
      if (std::find(found->roles.begin(), found->roles.end(), role) == found->roles.end()) {
        found->roles.push_back(role);
      }
    }
  }
  return creators;
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The shape of a BCP 47 tag: a 2 to 8 letter language, then subtags of 1 to
// 8 letters or digits.
bool IsLanguageTag(const std::string& tag) {
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    std::size_t end = tag.find('-', start);
    if (end == std::string::npos) end = tag.size();
    const std::size_t length = end - start;
    if (length < (first ? 2u : 1u) || length > 8) return false;
    for (std::size_t i = start; i < end; ++i) {
      if (!IsAsciiAlpha(tag[i]) && (first || !IsAsciiDigit(tag[i]))) return false;
    }
    if (end == tag.size()) return true;
    start = end + 1;
  }
}

// W3CDTF as dc:date wants it: the year, the month, the day, as far as the
// source states a real date.
std::string DateText(const BookInfo& info) {
  if (info.year <= 0 || info.year > 9999) return {};
  std::string date = Numbered("%04zu", static_cast<size_t>(info.year));
  if (info.month < 1 || info.month > 12) return date;
  date += Numbered("-%02zu", static_cast<size_t>(info.month));
  const bool leap = (info.year % 4 == 0 && info.year % 100 != 0) || info.year % 400 == 0;
  const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (info.day >= 1 && info.day <= monthDays[info.month - 1]) {
    date += Numbered("-%02zu", static_cast<size_t>(info.day));
  }
  return date;
}

// The book's place in its series: the issue number when it is a number
// ("3", "1.5"), else the volume; empty when neither tells.
std::string SeriesPosition(const BookInfo& info) {
  const std::string& number = info.number;
  const std::size_t dot = number.find('.');
  const auto digits = [&number](std::size_t from, std::size_t to) {
    return from < to && std::all_of(number.begin() + static_cast<std::ptrdiff_t>(from),
                                    number.begin() + static_cast<std::ptrdiff_t>(to), IsAsciiDigit);
  };
  if (dot == std::string::npos ? digits(0, number.size())
                               : digits(0, dot) && digits(dot + 1, number.size())) {
    return number;
  }
  return info.volume > 0 ? std::to_string(info.volume) : std::string();
}

std::string Subjects(const BookInfo& info) {
  std::string xml;
  std::vector<std::string> seen;
  for (const std::string* field : {&info.genre, &info.tags}) {
    for (const std::string& subject : CommaSeparated(*field)) {
      if (std::find(seen.begin(), seen.end(), subject) != seen.end()) continue;
      seen.push_back(subject);
      xml += "    <dc:subject>" + XmlText(subject) + "</dc:subject>\n";
    }
  }
  return xml;
}

// Dublin Core and collection metadata from the source, each only when stated.
std::string SourceMetadata(const BookInfo& info) {
  std::string xml;
  const std::vector<Creator> creators = Creators(info);
  for (size_t i = 0; i < creators.size(); ++i) {
    const std::string id = Numbered("creator-%zu", i + 1);
    xml += "    <dc:creator id=\"" + id + "\">" + XmlText(creators[i].name) + "</dc:creator>\n";
    for (const std::string& role : creators[i].roles) {
      xml += "    <meta refines=\"#" + id + "\" property=\"role\" scheme=\"marc:relators\">" + role +
             "</meta>\n";
    }
  }
  if (!info.publisher.empty()) {
    xml += "    <dc:publisher>" + XmlText(info.publisher) + "</dc:publisher>\n";
  }
  const std::string date = DateText(info);
  if (!date.empty()) xml += "    <dc:date>" + date + "</dc:date>\n";
  if (!info.summary.empty()) {
    xml += "    <dc:description>" + XmlText(info.summary) + "</dc:description>\n";
  }
  xml += Subjects(info);
  if (!info.series.empty()) {
    const std::string series = XmlText(info.series);
    const std::string position = SeriesPosition(info);
    xml += "    <meta property=\"belongs-to-collection\" id=\"series\">" + series + "</meta>\n"
           "    <meta refines=\"#series\" property=\"collection-type\">series</meta>\n";
    if (!position.empty()) {
      xml += "    <meta refines=\"#series\" property=\"group-position\">" + position + "</meta>\n";
    }
    xml += "    <meta name=\"calibre:series\" content=\"" + series + "\"/>\n";
    if (!position.empty()) {
      xml += "    <meta name=\"calibre:series_index\" content=\"" + position + "\"/>\n";
    }
  }
  return xml;
}

}  // namespace

std::string epub_paths::PageDocument(size_t index) { return Numbered("pages/%06zu.xhtml", index); }
std::string epub_paths::PageImage(size_t index) { return Numbered("images/%06zu.png", index); }

std::string EpubLanguage(const BookInfo& info) {
  return IsLanguageTag(info.languageIso) ? info.languageIso : std::string(kEpubLanguage);
}

std::string EpubTitle(const BookInfo& info) {
  return info.title.empty() ? std::string("Untitled") : info.title;
}

std::string EpubPackageDocument(const BookInfo& info, const std::vector<PageSummary>& pages,
                                const std::string& identifier) {
  int widest = 0;
  int tallest = 0;
  for (const PageSummary& page : pages) {
    widest = std::max(widest, page.width);
    tallest = std::max(tallest, page.height);
  }
  const std::string orientation = BookOrientation(pages);
  const std::string language = EpubLanguage(info);

  std::string opf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"book-id\" xml:lang=\"" + language + "\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "    <dc:identifier id=\"book-id\">" + XmlText(identifier) + "</dc:identifier>\n"
      "    <dc:title>" + XmlText(EpubTitle(info)) + "</dc:title>\n"
      "    <dc:language>" + language + "</dc:language>\n" + SourceMetadata(info) +
      "    <meta property=\"dcterms:modified\">2000-01-01T00:00:00Z</meta>\n"
      "    <meta property=\"rendition:layout\">pre-paginated</meta>\n"
      "    <meta property=\"rendition:orientation\">" +
      (orientation.empty() ? std::string("auto") : orientation) + "</meta>\n"
      "    <meta property=\"rendition:spread\">none</meta>\n"
      "    <meta name=\"cover\" content=\"" + ImageId(0) + "\"/>\n"
      "    <meta name=\"fixed-layout\" content=\"true\"/>\n"
      "    <meta name=\"original-resolution\" content=\"" + std::to_string(widest) + "x" +
      std::to_string(tallest) + "\"/>\n"
      "    <meta name=\"book-type\" content=\"comic\"/>\n"
      "    <meta name=\"primary-writing-mode\" content=\"" +
      (info.rightToLeft ? "horizontal-rl" : "horizontal-lr") + "\"/>\n"
      "    <meta name=\"orientation-lock\" content=\"" +
      (orientation.empty() ? std::string("none") : orientation) + "\"/>\n"
      "  </metadata>\n"
      "  <manifest>\n"
      "    <item id=\"nav\" href=\"" + epub_paths::kNav +
      "\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "    <item id=\"ncx\" href=\"" + epub_paths::kNcx +
      "\" media-type=\"application/x-dtbncx+xml\"/>\n"
      "    <item id=\"style\" href=\"" + epub_paths::kStyle + "\" media-type=\"text/css\"/>\n";
  for (size_t i = 0; i < pages.size(); ++i) {
    opf += "    <item id=\"" + PageId(i) + "\" href=\"" + epub_paths::PageDocument(i) +
           "\" media-type=\"application/xhtml+xml\"/>\n";
    opf += "    <item id=\"" + ImageId(i) + "\" href=\"" + epub_paths::PageImage(i) +
           "\" media-type=\"image/png\"" + (i == 0 ? " properties=\"cover-image\"" : "") + "/>\n";
  }
  opf += "  </manifest>\n";
  opf += std::string("  <spine toc=\"ncx\" page-progression-direction=\"") +
         (info.rightToLeft ? "rtl" : "ltr") + "\">\n";
  for (size_t i = 0; i < pages.size(); ++i) {
    opf += "    <itemref idref=\"" + PageId(i) + "\"/>\n";
  }
  opf += "  </spine>\n</package>\n";
  return opf;
}
