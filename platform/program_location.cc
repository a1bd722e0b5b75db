#include "platform/program_location.h"

#include <cstdlib>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

std::string ProgramFolder() {
  boost::system::error_code error;
  const boost::filesystem::path self = boost::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos) return {};
  std::vector<std::string> folders;
  boost::algorithm::split(folders, path, [](char c) { return c == ':'; });
  for (const std::string& folder : folders) {
    // An empty entry means the current folder, as the shell reads it.
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return {};
}
