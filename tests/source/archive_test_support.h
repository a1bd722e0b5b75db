#ifndef VELLORA_TESTS_SOURCE_ARCHIVE_TEST_SUPPORT_H
#define VELLORA_TESTS_SOURCE_ARCHIVE_TEST_SUPPORT_H

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "source/archive_page_stream.h"
#include "source/page_source.h"
#include "tests/support/temp_folder.h"


// One entry to write; `type` is a libarchive AE_IF* value.
struct TestEntry {
  TestEntry(std::string name, std::string bytes, unsigned type = AE_IFREG, std::string linkTarget = "",
            std::string options = "")
      : name(std::move(name)), bytes(std::move(bytes)), type(type), linkTarget(std::move(linkTarget)),
        options(std::move(options)) {}
  std::string name;
  std::string bytes;
  unsigned type;
  std::string linkTarget;  // for AE_IFLNK
  std::string options;     // writer options set just before this entry
};

// Writes entries with libarchive's own writer: `format` is a name for
// archive_write_set_format_by_name ("zip", "7zip", "pax", "ustar"),
// `options` goes to archive_write_set_options, and a non-empty passphrase
// encrypts (zip needs "zip:encryption=zipcrypt" in the options), a filter
// ("gzip", "xz", ...) compresses the whole archive. Returns the archive's
// bytes; empty when the writer refused.
inline std::string ArchiveBytes(const std::string& format, const std::vector<TestEntry>& entries,
                                const std::string& options = "", const std::string& passphrase = "",
                                const std::string& filter = "") {
  archive* writer = archive_write_new();
  archive_write_set_format_by_name(writer, format.c_str());
  if (!filter.empty() && archive_write_add_filter_by_name(writer, filter.c_str()) != ARCHIVE_OK) {
    archive_write_free(writer);
    return {};
  }
  if (!options.empty() && archive_write_set_options(writer, options.c_str()) != ARCHIVE_OK) {
    archive_write_free(writer);
    return {};
  }
  if (!passphrase.empty()) archive_write_set_passphrase(writer, passphrase.c_str());
  std::string written;
  const auto append = [](archive*, void* target, const void* data, std::size_t size) -> la_ssize_t {
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  archive_write_set_bytes_in_last_block(writer, 1);  // no padding after the last entry
  bool ok = archive_write_open(writer, &written, nullptr, append, nullptr) == ARCHIVE_OK;
  for (const TestEntry& item : entries) {
    if (!ok) break;
    if (!item.options.empty()) archive_write_set_options(writer, item.options.c_str());
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, item.name.c_str());
    archive_entry_set_filetype(entry, item.type);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_mtime(entry, 1700000000, 0);
    if (item.type == AE_IFLNK) archive_entry_set_symlink(entry, item.linkTarget.c_str());
    if (item.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
    if (item.type == AE_IFREG) archive_entry_set_size(entry, static_cast<la_int64_t>(item.bytes.size()));
    ok = archive_write_header(writer, entry) == ARCHIVE_OK;
    if (ok && item.type == AE_IFREG && !item.bytes.empty()) {
      ok = archive_write_data(writer, item.bytes.data(), item.bytes.size()) ==
           static_cast<la_ssize_t>(item.bytes.size());
    }
    archive_entry_free(entry);
  }
  ok = archive_write_close(writer) == ARCHIVE_OK && ok;
  archive_write_free(writer);
  return ok ? written : std::string();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Deterministic bytes that no compressor can shrink, different for each seed.
inline std::string NoiseBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// The pages Vellora converts today: .png and .jpg, any case.
inline bool IsPngOrJpg(const std::string& name) {
  const std::string lowered = [&] {
    std::string text = name.size() >= 4 ? name.substr(name.size() - 4) : name;
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
  }();
  return lowered == ".png" || lowered == ".jpg";
}

inline std::vector<std::string> PagePaths(const ArchiveContents& contents) {
  std::vector<std::string> paths;
  for (const ArchiveEntryInfo& page : contents.pages) paths.push_back(page.path);
  return paths;
}

inline std::vector<ArchivePageData> ReadAllPages(ArchivePageStream& stream) {
  std::vector<ArchivePageData> delivered;
  while (std::optional<ArchivePageData> page = stream.Next()) delivered.push_back(std::move(*page));
  return delivered;
}

inline std::string AsText(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Every page the source gives, in order.
inline std::vector<SourcePage> FeedAll(const PageSource& source) {
  std::vector<SourcePage> pages;
  source.Feed([&pages](SourcePage page) {
    pages.push_back(std::move(page));
    return true;
  });
  return pages;
}

inline std::string TestDataFile(const std::string& name) {
  return std::string(VELLORA_SOURCE_DIR) + "/tests/source/data/" + name;
}

inline std::string CorpusFolder(const std::string& name) {
  return std::string(VELLORA_SOURCE_DIR) + "/../shared/corpus/" + name;
}

#endif
