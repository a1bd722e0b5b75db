#include "settings/color_table.h"

#include <algorithm>
#include <charconv>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

namespace {

// Only the last two digits can reach the low 8 bits, so reading just those
// keeps an arbitrarily long entry well defined instead of overflowing.
int ColorTableEntryLevel(const std::string& entry) {
  auto digitsBegin = std::find_if_not(entry.begin(), entry.end(), boost::algorithm::is_space());
  // Colour pickers and style sheets write "#808080"; the mark names no digit.
  if (digitsBegin != entry.end() && *digitsBegin == '#') ++digitsBegin;
  const auto digitsEnd =
      std::find_if_not(digitsBegin, entry.end(), boost::algorithm::is_xdigit());
  const auto lastTwo = digitsEnd - std::min<std::ptrdiff_t>(2, digitsEnd - digitsBegin);
  const char* first = entry.data() + (lastTwo - entry.begin());
  const char* last = entry.data() + (digitsEnd - entry.begin());
  int level = 0;  // stays 0 when there is no digit at all
  std::from_chars(first, last, level, 16);
  return level;
}

std::string GrayColorHex(int level) {
  const unsigned gray = static_cast<unsigned>(level) & 0xFFu;
  return (boost::format("%06x") % (gray * 0x010101u)).str();
}

}  // namespace

void ParseColorTable(const std::string& text, std::vector<int>& levels) {
  std::vector<std::string> entries;
  boost::algorithm::split(entries, text, boost::algorithm::is_any_of(","),
                          boost::algorithm::token_compress_off);
  levels.clear();
  for (const std::string& entry : entries) {
    levels.push_back(ColorTableEntryLevel(entry));
  }
  std::sort(levels.begin(), levels.end());
}

std::optional<std::string> ColorTableProblem(const std::string& text) {
  std::vector<std::string> entries;
  boost::algorithm::split(entries, text, boost::algorithm::is_any_of(","),
                          boost::algorithm::token_compress_off);
  if (entries.size() == 1 && boost::algorithm::trim_copy(entries.front()).empty()) {
    return std::string("no colour given: the table takes hexadecimal colours such as "
                       "000000,808080,FFFFFF");
  }
  for (const std::string& entry : entries) {
    std::string digits = boost::algorithm::trim_copy(entry);
    if (!digits.empty() && digits.front() == '#') digits.erase(0, 1);
    if (digits.empty() || !boost::algorithm::all(digits, boost::algorithm::is_xdigit())) {
      return (boost::format("\"%1%\" is no hexadecimal colour (such as 808080)") % entry).str();
    }
  }
  // One level paints every page in that one gray: black pages, all of them.
  std::vector<int> levels;
  ParseColorTable(text, levels);
  if (levels.front() == levels.back()) {
    return (boost::format("\"%1%\" names only one gray level: the table needs at least two, "
                          "such as 000000,FFFFFF") %
            text)
        .str();
  }
  return std::nullopt;
}

std::string ColorTableText(const std::vector<int>& levels) {
  std::string text;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i == 0) {
      text = GrayColorHex(levels[i]);
    } else {
      text += ',' + boost::algorithm::to_upper_copy(GrayColorHex(levels[i]));
    }
  }
  return text;
}
