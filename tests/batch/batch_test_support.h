#ifndef VELLORA_TESTS_BATCH_BATCH_TEST_SUPPORT_H
#define VELLORA_TESTS_BATCH_BATCH_TEST_SUPPORT_H

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>

#include "engine/cimg_config.h"

namespace test_support {

namespace fs = boost::filesystem;

// A fresh folder under the system's temporary folder, removed with everything
// in it at the end of the test.
class TempFolder {
 public:
  TempFolder() : m_path(fs::temp_directory_path() / fs::unique_path("vellora-test-%%%%-%%%%")) {
    fs::create_directories(m_path);
  }
  ~TempFolder() {
    boost::system::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path() const { return m_path.string(); }
  std::string operator/(const std::string& relative) const { return (m_path / relative).string(); }

 private:
  fs::path m_path;
};

// A small gray page, a gradient so that it is not blank; its folders are
// created as needed.
inline void WritePage(const std::string& path, int width = 40, int height = 60) {
  fs::create_directories(fs::path(path).parent_path());
  VImage page(width, height, 1, 1, 0);
  cimg_forXY(page, x, y) { page(x, y) = static_cast<unsigned char>((x * 5 + y * 3) % 256); }
  page.save_png(path.c_str());
}

inline void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An executable shell script, for a stand-in pngcrush.
inline void WriteScript(const std::string& path, const std::string& body) {
  WriteText(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Width and height from a PNG file's header.
inline std::pair<int, int> PngSize(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  if (bytes.size() < 24) return {0, 0};
  auto read = [&bytes](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) |
           (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {static_cast<int>(read(16)), static_cast<int>(read(20))};
}

// Whether `pid` names a process that still runs a second from now (a
// zombie has ended). A signalled process ends when it next gets the
// processor, not at once; and one that was not this process's child is
// reaped by whoever adopted it, if ever.
inline bool StillRunsAfterASecond(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    const std::string stat = ReadBytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 2 >= stat.size() || stat[end + 2] == 'Z' ||
        stat[end + 2] == 'X') {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace test_support

#endif
