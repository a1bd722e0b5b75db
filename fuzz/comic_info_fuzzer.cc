// libFuzzer target: reading a ComicInfo.xml from arbitrary bytes. Beyond "no
// crash, no leak", it checks what the book writers rely on: a refused file
// changes nothing and says why, and the numbers read are in their ranges.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "source/comic_info_reader.h"

namespace {

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "ComicInfo property broken: %s\n", property);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  BookInfo info;
  info.title = "unchanged";
  const std::optional<std::string> refused = ReadComicInfoXml(xml, info);
  if (refused) {
    Require(!refused->empty(), "a refusal says why");
    Require(info.title == "unchanged" && info.series.empty() && info.year == 0, "a refusal changes nothing");
    return 0;
  }
  Require(!info.title.empty(), "an empty title states nothing");
  Require(info.month >= 0 && info.month <= 12, "month in range");
  Require(info.day >= 0 && info.day <= 31, "day in range");
  Require(info.year >= 0 && info.year <= 9999, "year in range");
  Require(info.volume >= 0 && info.count >= 0, "volume and count not negative");
  Require(info.manga.empty() || info.manga == "Unknown" || info.manga == "No" || info.manga == "Yes" ||
              info.manga == "YesAndRightToLeft",
          "manga one of the schema's values");
  return 0;
}
