#ifndef VELLORA_SOURCE_ARCHIVE_LIMITS_H
#define VELLORA_SOURCE_ARCHIVE_LIMITS_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

// What one comic archive may cost us. Archive headers are written by whoever
// made the file, so every limit is checked twice: against the sizes the
// headers declare when the archive is listed, and against the bytes really
// expanded while its pages are read.

constexpr std::uint64_t kMiB = 1024 * 1024;

// One page, from a folder or an archive alike. The engine refuses pages over
// 100 megapixels; even stored as raw 8-bit RGB such a page is under 300 MB,
// and a real PNG or JPEG is a small part of that. 256 MiB keeps every real
// page while one page can never make us hold gigabytes.
constexpr std::uint64_t kMaxPageBytes = 256 * kMiB;
constexpr std::uint64_t kMaxArchiveEntryBytes = kMaxPageBytes;

// The same words wherever a page comes from, so a user hears of one limit.
inline std::string PageTooLargeReason() {
  return "the page is larger than " + std::to_string(kMaxPageBytes / kMiB) +
         " MiB, the limit for one page";
}

// Entries, counting folders and everything that is not a page. A thick
// omnibus has a few thousand; a hundred thousand headers is no book, and
// walking millions of forged headers would stall the scan of a library.
constexpr int kMaxArchiveEntries = 100'000;

inline std::string ArchiveTooManyEntriesReason() {
  return "the archive has more than " + std::to_string(kMaxArchiveEntries) +
         " entries, which no comic book needs";
}

// Expansion. Comic pages are JPEG or PNG, already compressed: a real archive
// expands to about its own size, at most a few times that for pages kept as
// BMP or TIFF. An archive bomb expands thousands of times. So the entries of
// one archive may expand to 100 times its size on disk, and any archive may
// expand to 64 MiB whatever its size, which lets small books of easily
// compressed pages (flat art, line drawings) through and still costs little.
// All file entries count, not just the pages: skipping an entry inside a
// solid rar or 7z block means expanding it.
constexpr std::uint64_t kArchiveExpansionRatio = 100;
constexpr std::uint64_t kArchiveExpansionFloorBytes = 64 * kMiB;

inline std::uint64_t ArchiveExpansionLimit(std::uint64_t archiveBytes) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t byRatio =
      archiveBytes > most / kArchiveExpansionRatio ? most : archiveBytes * kArchiveExpansionRatio;
  return std::max(byRatio, kArchiveExpansionFloorBytes);
}

inline std::string ArchiveExpansionReason(std::uint64_t archiveBytes) {
  return "the archive expands to more than " +
         std::to_string(ArchiveExpansionLimit(archiveBytes) / kMiB) + " MiB (" +
         std::to_string(kArchiveExpansionRatio) + " times its " + std::to_string(archiveBytes / 1024) +
         " KiB on disk, or " + std::to_string(kArchiveExpansionFloorBytes / kMiB) +
         " MiB for any archive): refused as an archive bomb";
}

#endif
