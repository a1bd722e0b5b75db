#ifndef VELLORA_ENGINE_C_FILE_H
#define VELLORA_ENGINE_C_FILE_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/page_error.h"

// A stdio file that closes itself; the codecs want a FILE*.
class CFile {
 public:
  CFile(const std::string& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {
    if (!file_) throw PageError(path, std::string("cannot open file: ") + std::strerror(errno));
  }
  ~CFile() {
    if (file_) std::fclose(file_);
  }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

#endif
