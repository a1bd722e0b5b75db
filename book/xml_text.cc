#include "book/xml_text.h"

#include <glib.h>

#include <memory>

namespace {

bool AllowedInXml(gunichar c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::string XmlText(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
  std::string out;
  out.reserve(text.size());
  for (const gchar* p = valid.get(); *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    // Numeric references: every XML parser knows them, and epubcheck flags
    // named entities in XHTML. A parser turns a raw CR into LF; &#13; keeps it.
    switch (c) {
      case '&': out += "&#38;"; break;
      case '<': out += "&#60;"; break;
      case '>': out += "&#62;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      case '\r': out += "&#13;"; break;
      default:
        if (AllowedInXml(c)) {
          const gchar* next = g_utf8_next_char(p);
          out.append(p, static_cast<size_t>(next - p));
        } else {
          out += "\xEF\xBF\xBD";
        }
    }
  }
  return out;
}
