#include "disk/disk_error.h"

#include <cstring>

DiskError::DiskError(const std::string& path, int systemError)
    : std::runtime_error(path + ": " + std::strerror(systemError)), m_systemError(systemError) {}

DiskError::DiskError(const std::string& path, const std::string& what, int systemError)
    : std::runtime_error(path + ": " + what + ": " + std::strerror(systemError)),
      m_systemError(systemError) {}

void ThrowIfFailed(int result, const std::string& path, const std::string& what) {
  if (result != 0) throw DiskError(path, what, result);
}
