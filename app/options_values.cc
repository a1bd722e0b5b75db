#include "app/options_values.h"

#include <climits>

#include <boost/format.hpp>

std::string DialogColorTableText(const std::vector<int>& levels) {
  std::string text;
  for (const int level : levels) {
    const int gray = level & 0xFF;
    if (!text.empty()) text += ", ";
    text += (boost::format("%02X%02X%02X") % gray % gray % gray).str();
  }
  return text;
}

int LeadingNumber(const std::string& text) {
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

int ThreadCountFromText(const std::string& text) {
  const int count = LeadingNumber(text);
  return count < 1 ? 1 : count;
}
