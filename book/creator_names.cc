#include "book/creator_names.h"

std::vector<std::string> CommaSeparated(const std::string& field) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= field.size()) {
    std::size_t end = field.find(',', start);
    if (end == std::string::npos) end = field.size();
    const std::size_t first = field.find_first_not_of(" \t\r\n", start);
    if (first != std::string::npos && first < end) {
      const std::size_t last = field.find_last_not_of(" \t\r\n", end - 1);
      names.push_back(field.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return names;
}
