#include "batch/folder_paths.h"

#include "source/archive_name.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string WithoutTrailingSeparators(const std::string& folder) {
  const size_t last = folder.find_last_not_of('/');
  if (last == std::string::npos) return folder.empty() ? folder : "/";
  return folder.substr(0, last + 1);
}

std::string FolderLeafName(const std::string& folder) {
  const std::string trimmed = WithoutTrailingSeparators(folder);
  if (trimmed == "/") return trimmed;
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string DefaultOutputFolder(const std::string& sourceFolder) {
  std::string trimmed = WithoutTrailingSeparators(sourceFolder);
  // A book in an archive or a PDF: its output sits beside it, named without
  // the file's extension ("Book.cbz" gives "Book_Processed").
  const std::size_t dot = trimmed.rfind('.');
  if (IsBookFileName(trimmed) && dot != std::string::npos && dot > trimmed.rfind('/') + 1) {
    trimmed.erase(dot);
  }
  // The root's own sibling would be "//_Processed"; one separator will do.
  return trimmed == "/" ? "/_Processed" : trimmed + "_Processed";
}
