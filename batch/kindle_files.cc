#include "batch/kindle_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "batch/folder_paths.h"
#include "batch/image_files.h"

namespace {

std::optional<std::string> WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << bytes;
  if (file) file.close();
  if (!file) return path + ": " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> WriteKindleFiles(const std::string& outputFolder) {
  const std::string name = FolderLeafName(outputFolder);
  if (auto error = WriteWholeFile(JoinPath(outputFolder, name + ".manga"), " ")) return error;
  return WriteWholeFile(JoinPath(outputFolder, name + ".manga_save"),
                        "LAST=/mnt/us/pictures/" + name + "/" + PageFileName(0));
}
