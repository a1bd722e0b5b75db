#ifndef VELLORA_TESTS_BOOK_BOOK_TEST_SUPPORT_H
#define VELLORA_TESTS_BOOK_BOOK_TEST_SUPPORT_H

#include <minizip/unzip.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/book_page.h"
#include "book/book_writer.h"
#include "disk/disk.h"
#include "tests/support/temp_folder.h"

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A gray PNG of deterministic noise (so it barely compresses), different for
// each seed, in memory as a converted page is.
inline BookPage NoisePage(int width, int height, unsigned seed) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
  unsigned state = seed * 2654435761u + 1;
  for (unsigned char& pixel : pixels) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    pixel = static_cast<unsigned char>(state >> 24);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("test page: ") + image.message);
  }
  BookPage page;
  page.bytes.resize(size);
  if (!png_image_write_to_memory(&image, page.bytes.data(), &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("test page: ") + image.message);
  }
  page.bytes.resize(size);
  page.width = width;
  page.height = height;
  return page;
}

// Three pages of different sizes, one of them landscape.
inline std::vector<BookPage> ThreePages(unsigned seed = 1) {
  return {NoisePage(48, 64, seed), NoisePage(40, 60, seed + 1), NoisePage(60, 40, seed + 2)};
}

// Writes a whole book the way the run does, page by page.
inline BookContent WriteBook(Disk& disk, BookFormat format, const std::string& path,
                             const BookInfo& info, const std::vector<BookPage>& pages,
                             const std::string& folderName = "Vol 1", bool kindleFiles = true) {
  std::unique_ptr<BookWriter> writer =
      StartBookWriter(disk, format, path, folderName, info, kindleFiles);
  for (const BookPage& page : pages) writer->AddPage(page);
  return writer->Finish();
}

inline BookContent WriteBook(BookFormat format, const std::string& path, const BookInfo& info,
                             const std::vector<BookPage>& pages) {
  SystemDisk disk;
  return WriteBook(disk, format, path, info, pages);
}

// A title with everything XML must escape, non-ASCII text, an invalid UTF-8
// byte and a control character XML forbids; and how it must read back.
inline const std::string kHostileTitle = "Tom & Jerry <\"Vol\" 1> \xE6\x97\xA5\xE6\x9C\xAC\xFF end\x01";
inline const std::string kHostileTitleRead =
    "Tom & Jerry <\"Vol\" 1> \xE6\x97\xA5\xE6\x9C\xAC\xEF\xBF\xBD end\xEF\xBF\xBD";

struct ZipEntry {
  std::string name;
  int method = -1;           // 0 stored, 8 deflated
  unsigned long localExtra = 0;
  unsigned long centralExtra = 0;
  unsigned long dosDate = 0;  // date and time, DOS style
  std::string bytes;
};

// Every entry of a zip file in archive order, checked against its CRC.
inline std::vector<ZipEntry> ReadZip(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (zip == nullptr) throw std::runtime_error("not a zip: " + path);
  std::vector<ZipEntry> entries;
  for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[512];
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    ZipEntry entry;
    entry.name = name;
    entry.method = static_cast<int>(info.compression_method);
    entry.centralExtra = info.size_file_extra;
    entry.dosDate = info.dosDate;
    if (unzOpenCurrentFile(zip) != UNZ_OK) throw std::runtime_error("bad entry " + entry.name);
    entry.localExtra = static_cast<unsigned long>(unzGetLocalExtrafield(zip, nullptr, 0));
    char buffer[4096];
    int got;
    while ((got = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) entry.bytes.append(buffer, got);
    if (got < 0 || unzCloseCurrentFile(zip) != UNZ_OK) {
      throw std::runtime_error("corrupt entry " + entry.name);
    }
    entries.push_back(entry);
  }
  unzClose(zip);
  return entries;
}

inline std::vector<std::string> EntryNames(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& entry : entries) names.push_back(entry.name);
  return names;
}

inline const ZipEntry& Entry(const std::vector<ZipEntry>& entries, const std::string& name) {
  for (const ZipEntry& entry : entries) {
    if (entry.name == name) return entry;
  }
  throw std::runtime_error("no entry " + name);
}

#endif
