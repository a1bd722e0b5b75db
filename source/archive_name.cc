#include "source/archive_name.h"

namespace {

bool EndsWithIgnoringCase(const std::string& name, const std::string& lowerSuffix) {
  if (name.size() < lowerSuffix.size()) return false;
  const std::size_t start = name.size() - lowerSuffix.size();
  for (std::size_t i = 0; i < lowerSuffix.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[start + i]);
    if (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' != lowerSuffix[i] : c != lowerSuffix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsArchiveName(const std::string& name) {
  for (const char* extension : {".cbz", ".zip", ".cbr", ".rar", ".cb7", ".7z", ".cbt", ".tar"}) {
    if (EndsWithIgnoringCase(name, extension)) return true;
  }
  return false;
}

bool IsPdfName(const std::string& name) { return EndsWithIgnoringCase(name, ".pdf"); }

bool IsBookFileName(const std::string& name) { return IsArchiveName(name) || IsPdfName(name); }
