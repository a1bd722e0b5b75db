#ifndef VELLORA_SOURCE_PDF_INPUT_H
#define VELLORA_SOURCE_PDF_INPUT_H

#include <cstddef>
#include <string>
#include <utility>

// Where a PDF's bytes come from: a file, or a buffer in memory. Books are
// always files; the buffer serves the fuzzer and tests. The buffer is
// borrowed: it must outlive every reader made from this input.
struct PdfInput {
  std::string path;  // also the name the libraries give the document in their words
  const unsigned char* data = nullptr;
  std::size_t size = 0;
  bool inMemory = false;

  static PdfInput File(std::string path) {
    PdfInput input;
    input.path = std::move(path);
    return input;
  }
  static PdfInput Memory(const unsigned char* data, std::size_t size, std::string name = "pdf") {
    PdfInput input;
    input.path = std::move(name);
    input.data = data;
    input.size = size;
    input.inMemory = true;
    return input;
  }
};

// The size a rendered page must cover, in pixels: the device's screen.
struct PdfScreen {
  int width = 600;
  int height = 800;
};

#endif
