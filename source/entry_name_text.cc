#include "source/entry_name_text.h"

#include <iconv.h>

#include <algorithm>
#include <optional>

namespace {

// glibc's iconv checks what it reads: a byte sequence that is not valid in
// `from` (a stray UTF-8 continuation, a surrogate, a Shift-JIS lead byte
// without its trail) fails the whole name.
std::optional<std::string> Converted(const std::string& bytes, const char* from) {
  const iconv_t converter = iconv_open("UTF-8", from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string text(bytes.size() * 4 + 4, '\0');  // UTF-8 takes at most 4 bytes per input byte
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* out = &text[0];
  std::size_t outLeft = text.size();
  const bool read = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                    iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!read || inLeft != 0) return std::nullopt;
  text.resize(text.size() - outLeft);
  return text;
}

bool IsAscii(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUtf8(const std::string& bytes) { return IsAscii(bytes) || Converted(bytes, "UTF-8"); }

const char* ConverterName(LegacyCodePage codePage) {
  return codePage == LegacyCodePage::kCp932 ? "CP932" : "CP437";
}

std::string HexEscaped(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      text += '%';
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0xF];
    }
  }
  return text;
}

}  // namespace

LegacyCodePage ChooseLegacyCodePage(const std::vector<std::string>& storedNames) {
  for (const std::string& name : storedNames) {
    if (!IsUtf8(name) && !Converted(name, "CP932")) return LegacyCodePage::kCp437;
  }
  return LegacyCodePage::kCp932;
}

std::string EntryNameText(const std::string& storedName, LegacyCodePage codePage) {
  if (IsUtf8(storedName)) return storedName;
  if (std::optional<std::string> text = Converted(storedName, ConverterName(codePage))) return *text;
  if (std::optional<std::string> text = Converted(storedName, "CP437")) return *text;
  return HexEscaped(storedName);
}
