#include "book/kindle_book_parts.h"

#include <algorithm>

namespace {

constexpr std::size_t kCopyPart = std::size_t{1} << 20;

}  // namespace

void AddContentField(Sha256& sha, std::string_view text) {
  const std::string length = std::to_string(text.size()) + ":";
  sha.Add(length.data(), length.size());
  sha.Add(text.data(), text.size());
}

void AddBookInfoFields(Sha256& sha, const BookInfo& info) {
  AddContentField(sha, info.title);
  AddContentField(sha, info.rightToLeft ? "rtl" : "ltr");
  AddContentField(sha, info.writer);
  AddContentField(sha, info.series);
  AddContentField(sha, info.number);
  AddContentField(sha, std::to_string(info.volume));
}

std::string KindleAsin(const std::string& digest) {
  return digest.substr(0, 8) + "-" + digest.substr(8, 4) + "-" + digest.substr(12, 4) + "-" +
         digest.substr(16, 4) + "-" + digest.substr(20, 12);
}

void CopySpill(PageSpill& spill, std::uint64_t offset, std::uint64_t size, BookFile& file) {
  std::string part;
  for (std::uint64_t at = 0; at < size; at += part.size()) {
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPart, size - at));
    if (const int error = spill.Read(offset + at, length, part)) file.Fail(error);
    file.Write(part);
  }
}
