#ifndef VELLORA_FUZZ_SCRATCH_FOLDER_H
#define VELLORA_FUZZ_SCRATCH_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A private folder under the temp folder for the files one fuzz input needs,
// removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

#endif
