#ifndef VELLORA_SOURCE_SOURCE_DISK_H
#define VELLORA_SOURCE_SOURCE_DISK_H

#include <memory>
#include <string>

#include "disk/disk.h"

// Opens a book's file for reading through `disk` (Disk::Open's rules), or
// through the real file system when `disk` is null: the tests and tools
// that read a book without a run.
int OpenSourceFile(Disk* disk, const std::string& path, std::unique_ptr<ReadableFile>& file);

// The system's words for `error` ("Input/output error"), without strerror's
// shared buffer: books are read beside other threads.
std::string SystemWords(int error);

#endif
