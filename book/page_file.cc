#include "book/page_file.h"

#include <cstdio>

std::string PageEntryName(size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%06zu.png", index);
  return name;
}
