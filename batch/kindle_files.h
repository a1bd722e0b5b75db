#ifndef VELLORA_BATCH_KINDLE_FILES_H
#define VELLORA_BATCH_KINDLE_FILES_H

#include <optional>
#include <string>

#include "engine/output_file.h"

// Writes the two files the Kindle's picture viewer keeps in a folder, for a
// folder copied to /mnt/us/pictures/ under the name N = `bookName` (the name
// the book gets in the output root; it is built in a staging folder first):
// - "N.manga": one space, no line end;
// - "N.manga_save": "LAST=/mnt/us/pictures/N/000000.png", no line end,
//   which opens the folder at its first page.
// Each file appears whole or not at all; existing files are replaced. Gives
// the reason, in the system's words, when a file could not be written; the
// folder's pages are not touched either way. `fault` is for tests.
std::optional<std::string> WriteKindleFiles(const std::string& outputFolder,
                                            const std::string& bookName, WriteFault fault = {});

#endif
