#include "batch/book_name_length.h"

namespace {

constexpr std::size_t kNameMax = 255;
constexpr std::size_t kTakenSuffix = 6;       // "_99999"
constexpr std::size_t kWholeNameSuffix = 11;  // ".manga_save"; ".kept-999" is shorter

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t BookBaseLimit(BookFormat format) {
  return kNameMax - kWholeNameSuffix - kTakenSuffix - BookOutputName("", format).size();
}

std::string FitBookBase(const std::string& base, BookFormat format) {
  const std::size_t limit = BookBaseLimit(format);
  if (base.size() <= limit) return base;
  std::size_t end = limit;
  // The byte at `end` is the first one left out: it must start a character.
  while (end > 0 && IsContinuationByte(base[end])) --end;
  std::string fitted = base.substr(0, end);
  const std::size_t last = fitted.find_last_not_of(" .");
  return last == std::string::npos ? fitted : fitted.substr(0, last + 1);
}
