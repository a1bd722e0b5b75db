#include "batch/printable_text.h"

#include <cstdio>

#include <glib.h>

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

}  // namespace

std::string PrintableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* const end = text.data() + text.size();
  for (const char* at = text.data(); at < end;) {
    const unsigned char byte = static_cast<unsigned char>(*at);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f) {
        AppendEscape(out, "\\x%02x", byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    const gunichar character = g_utf8_get_char_validated(at, end - at);
    // (gunichar)-1: not UTF-8; (gunichar)-2: cut off at the end.
    if (character == static_cast<gunichar>(-1) || character == static_cast<gunichar>(-2)) {
      AppendEscape(out, "\\x%02x", byte);
      ++at;
      continue;
    }
    const char* const next = g_utf8_next_char(at);
    if (character <= 0x9f) {
      AppendEscape(out, "\\u%04x", character);
    } else {
      out.append(at, next);
    }
    at = next;
  }
  return out;
}
