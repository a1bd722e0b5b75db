#include "book/azw3_metadata.h"

#include "book/creator_names.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "book/exth_block.h"
#include "book/exth_types.h"

std::string ExthDateText(const BookInfo& info) {
  if (info.year <= 0) return "";
  char text[40];
  if (info.month >= 1 && info.month <= 12 && info.day >= 1 && info.day <= 31) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", info.year, info.month, info.day);
  } else if (info.month >= 1 && info.month <= 12) {
    std::snprintf(text, sizeof text, "%04d-%02d", info.year, info.month);
  } else {
    std::snprintf(text, sizeof text, "%04d", info.year);
  }
  return text;
}

void AddBookMetadataExth(ExthBlock& exth, const BookInfo& info) {
  // One record per person, as a KF8 reader lists its authors.
  for (const std::string& name : CommaSeparated(info.writer)) exth.AddText(kAuthor, name);
  if (!info.publisher.empty()) exth.AddText(kPublisher, info.publisher);
  if (!info.summary.empty()) exth.AddText(kDescription, info.summary);
  const std::string date = ExthDateText(info);
  if (!date.empty()) exth.AddText(kDate, date);
}

std::string BookLanguage(const BookInfo& info) {
  return info.languageIso.empty() ? "en" : info.languageIso;
}

std::uint32_t MobiLocale(const std::string& language) {
  std::string primary;
  for (const char c : language) {
    if (c == '-' || c == '_') break;
    primary.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  struct Code {
    const char* iso;
    std::uint32_t mobi;
  };
  // The MOBI header's language numbers are Windows' primary language ids.
  static constexpr Code kCodes[] = {
      {"ar", 1},  {"bg", 2},  {"ca", 3},  {"zh", 4},  {"cs", 5},  {"da", 6},  {"de", 7},
      {"el", 8},  {"en", 9},  {"es", 10}, {"fi", 11}, {"fr", 12}, {"he", 13}, {"hu", 14},
      {"is", 15}, {"it", 16}, {"ja", 17}, {"ko", 18}, {"nl", 19}, {"no", 20}, {"nb", 20},
      {"pl", 21}, {"pt", 22}, {"ro", 24}, {"ru", 25}, {"hr", 26}, {"sk", 27}, {"sv", 29},
      {"th", 30}, {"tr", 31}, {"id", 33}, {"uk", 34}, {"vi", 42}};
  for (const Code& code : kCodes) {
    if (primary == code.iso) return code.mobi;
  }
  return 0;
}

std::string BookExth(const BookInfo& info, const std::vector<PageSummary>& pages,
                     const std::string& asin) {
  int width = 0;
  int height = 0;
  for (const PageSummary& page : pages) {
    width = std::max(width, page.width);
    height = std::max(height, page.height);
  }
  ExthBlock exth;
  AddBookMetadataExth(exth, info);
  exth.AddText(kAsin, asin);
  exth.AddText(kFixedLayout, "true");
  exth.AddText(kBookType, "comic");
  exth.AddNumber(kResourceCount, static_cast<std::uint32_t>(pages.size()));
  exth.AddText(kOriginalResolution, std::to_string(width) + "x" + std::to_string(height));
  exth.AddText(kCoverUri, "kindle:embed:0001");
  exth.AddNumber(kCoverOffset, 0);
  exth.AddNumber(kHasFakeCover, 0);
  exth.AddText(kDocumentType, "EBOK");
  exth.AddText(kTitle, info.title);
  exth.AddText(kAsinToo, asin);
  exth.AddText(kLanguage, BookLanguage(info));
  exth.AddText(kWritingMode, info.rightToLeft ? "horizontal-rl" : "horizontal-lr");
  exth.AddText(kPageDirection, info.rightToLeft ? "rtl" : "ltr");
  return exth.Bytes();
}
