#include "source/source_disk.h"

#include <system_error>

int OpenSourceFile(Disk* disk, const std::string& path, std::unique_ptr<ReadableFile>& file) {
  if (disk) return disk->Open(path, file);
  // What the real disk opens holds nothing of it.
  SystemDisk system;
  return system.Open(path, file);
}

std::string SystemWords(int error) { return std::generic_category().message(error); }
