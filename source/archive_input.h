#ifndef VELLORA_SOURCE_ARCHIVE_INPUT_H
#define VELLORA_SOURCE_ARCHIVE_INPUT_H

#include <cstddef>
#include <string>
#include <utility>

// Where an archive's bytes come from: a file, or a buffer in memory. Books
// are always files; the buffer serves the fuzzer and tests, which feed bytes
// without touching the disk. The buffer is borrowed: it must outlive every
// listing or stream made from this input.
struct ArchiveInput {
  std::string path;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool inMemory = false;

  static ArchiveInput File(std::string path) {
    ArchiveInput input;
    input.path = std::move(path);
    return input;
  }
  static ArchiveInput Memory(const unsigned char* data, std::size_t size) {
    ArchiveInput input;
    input.data = data;
    input.size = size;
    input.inMemory = true;
    return input;
  }
};

#endif
