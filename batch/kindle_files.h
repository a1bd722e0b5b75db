#ifndef VELLORA_BATCH_KINDLE_FILES_H
#define VELLORA_BATCH_KINDLE_FILES_H

#include <optional>
#include <string>

// Writes the two files the Kindle's picture viewer keeps in a folder, for a
// folder copied to /mnt/us/pictures/ under its own name N (the last
// component of `outputFolder`):
// - "N.manga": one space, no line end;
// - "N.manga_save": "LAST=/mnt/us/pictures/N/000000.png", no line end,
//   which opens the folder at its first page.
// Existing files are replaced. Gives the reason when a file could not be
// written; the folder's pages are not touched either way.
std::optional<std::string> WriteKindleFiles(const std::string& outputFolder);

#endif
