#include "batch/kindle_files.h"

#include <exception>

#include "batch/folder_paths.h"
#include "engine/output_file.h"
#include "source/image_files.h"

std::optional<std::string> WriteKindleFiles(const std::string& outputFolder,
                                            const std::string& bookName, WriteFault fault) {
  try {
    WriteWholeFile(JoinPath(outputFolder, bookName + ".manga"), " ", fault);
    WriteWholeFile(JoinPath(outputFolder, bookName + ".manga_save"),
                   "LAST=/mnt/us/pictures/" + bookName + "/" + PageFileName(0), fault);
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}
