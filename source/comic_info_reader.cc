#include "source/comic_info_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <memory>

namespace {

struct ParserContextFree {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

std::string Trimmed(const std::string& text) {
  const char* blank = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// Character data only: entity references stay unexpanded, so a document
// cannot pull a file's text or a billion laughs into a title.
std::string ElementText(const xmlNode* element) {
  std::string text;
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
        child->content != nullptr) {
      text += reinterpret_cast<const char*>(child->content);
    }
  }
  return Trimmed(text);
}

// The number when the whole text is one within [least, most], else `current`.
int Number(const std::string& text, int least, int most, int current) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < least || value > most) return current;
  return value;
}

// The schema's spelling of a Manga value, matched without regard to case,
// as tools write "yes" and "YES" too; empty for anything else.
std::string MangaValue(const std::string& text) {
  for (const char* choice : {"Unknown", "No", "Yes", "YesAndRightToLeft"}) {
    const std::string canonical = choice;
    if (canonical.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < text.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(text[i])) ==
             std::tolower(static_cast<unsigned char>(canonical[i]));
    }
    if (same) return canonical;
  }
  return {};
}

void TakeField(const std::string& name, const std::string& value, BookInfo& info) {
  if (value.empty()) return;
  struct TextField {
    const char* name;
    std::string BookInfo::*field;
  };
  static constexpr TextField kTextFields[] = {
      {"Title", &BookInfo::title},         {"Series", &BookInfo::series},
      {"Number", &BookInfo::number},       {"Summary", &BookInfo::summary},
      {"Writer", &BookInfo::writer},       {"Penciller", &BookInfo::penciller},
      {"Inker", &BookInfo::inker},         {"Colorist", &BookInfo::colorist},
      {"Letterer", &BookInfo::letterer},   {"CoverArtist", &BookInfo::coverArtist},
      {"Editor", &BookInfo::editor},       {"Publisher", &BookInfo::publisher},
      {"LanguageISO", &BookInfo::languageIso}, {"Genre", &BookInfo::genre},
      {"Tags", &BookInfo::tags},           {"Web", &BookInfo::web},
      {"AgeRating", &BookInfo::ageRating},
  };
  for (const TextField& text : kTextFields) {
    if (name == text.name) {
      info.*text.field = value;
      return;
    }
  }
  if (name == "Volume") info.volume = Number(value, 1, INT_MAX, info.volume);
  if (name == "Count") info.count = Number(value, 1, INT_MAX, info.count);
  if (name == "Year") info.year = Number(value, 1, 9999, info.year);
  if (name == "Month") info.month = Number(value, 1, 12, info.month);
  if (name == "Day") info.day = Number(value, 1, 31, info.day);
  if (name == "Manga") {
    const std::string manga = MangaValue(value);
    if (!manga.empty()) info.manga = manga;
  }
}

std::string LibraryWords(const xmlError* error) {
  if (error == nullptr || error->message == nullptr) return "it is not well-formed XML";
  std::string words = Trimmed(error->message);
  if (error->line > 0) words = "line " + std::to_string(error->line) + ": " + words;
  return words;
}

}  // namespace

std::optional<std::string> ReadComicInfoXml(const std::string& xml, BookInfo& info) {
  if (xml.size() > static_cast<std::size_t>(INT_MAX)) return std::string("it is too large");
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, ParserContextFree> context(xmlNewParserCtxt());
  if (!context) return std::string("out of memory");
  // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or
  // XML_PARSE_DTDVALID: external entities and DTDs are never fetched, and
  // entities stay references. Errors are taken from the context, not printed.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  std::unique_ptr<xmlDoc, DocumentFree> document(xmlCtxtReadMemory(
      context.get(), xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, options));
  if (!document || !context->wellFormed) return LibraryWords(xmlCtxtGetLastError(context.get()));
  const xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr) return std::string("it has no root element");
  const std::string rootName = reinterpret_cast<const char*>(root->name);
  if (rootName != "ComicInfo") return "its root element is <" + rootName + ">, not <ComicInfo>";

  BookInfo read = info;
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    TakeField(reinterpret_cast<const char*>(child->name), ElementText(child), read);
  }
  info = std::move(read);
  return std::nullopt;
}
