#ifndef VELLORA_SOURCE_BOOK_INPUT_H
#define VELLORA_SOURCE_BOOK_INPUT_H

#include <cstddef>
#include <string>
#include <utility>

#include "disk/disk.h"

// Where the bytes of a book in one file (an archive, a PDF) come from: the
// file, or a buffer in memory. Books are always files; the buffer serves the
// fuzzers and tests, which feed bytes without touching the disk. The buffer
// is borrowed: it must outlive every listing, stream or reader made from
// this input.
struct BookInput {
  std::string path;  // for a buffer, the name the libraries give it in their words
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool inMemory = false;
  // A file is read through this disk; null: the real file system.
  Disk* disk = nullptr;

  static BookInput File(std::string path, Disk* disk = nullptr) {
    BookInput input;
    input.path = std::move(path);
    input.disk = disk;
    return input;
  }
  static BookInput Memory(const unsigned char* data, std::size_t size, std::string name = "") {
    BookInput input;
    input.path = std::move(name);
    input.data = data;
    input.size = size;
    input.inMemory = true;
    return input;
  }
};

#endif
