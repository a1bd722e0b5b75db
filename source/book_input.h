#ifndef VELLORA_SOURCE_BOOK_INPUT_H
#define VELLORA_SOURCE_BOOK_INPUT_H

#include <cstddef>
#include <string>
#include <utility>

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

  static BookInput File(std::string path) {
    BookInput input;
    input.path = std::move(path);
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
