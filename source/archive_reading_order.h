#ifndef VELLORA_SOURCE_ARCHIVE_READING_ORDER_H
#define VELLORA_SOURCE_ARCHIVE_READING_ORDER_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "source/archive_listing.h"
#include "source/archive_page_stream.h"
#include "source/archive_limits.h"

// An archive's pages in reading order, however the archive stores them.
//
// An archive is read from its start to its end (solid rar and 7z archives
// can be read no other way), but it may store its pages in any order: a
// shell's glob stores p1 p10 p11 p2, `zip -r` the file system's hash order,
// some tools the reverse. The converter takes the pages of a book in
// reading order and lets its reader run only so far ahead of the page being
// written; a reader that handed pages over as stored would wait for room
// that only a page it has not read yet can make, and wait for ever.
//
// So the pages are handed over strictly in reading order, and whoever takes
// them may wait inside `deliver` for the pages handed over before: they are
// all in its hands. A page read before its turn is held in memory until its
// turn, the nearest first, up to `heldByteLimit` bytes; a page that does not
// fit (or is let go to make room for a nearer one) is read again in a
// further pass over the archive, which reads only the pages still wanted.
//
// Why this always ends: the page whose turn it is when a pass begins is
// never held (a held page is handed over the moment its turn comes), so the
// pass reads it and hands it over at once, or finds the archive broken off
// before it and hands it over failed; every pass hands over at least one
// page, and there are at most as many passes as pages. A sorted archive
// takes one pass and holds nothing; an archive stored in any other order
// holds at most `heldByteLimit` bytes beside the page being read, and takes
// one pass more for about every `heldByteLimit` bytes of pages it stores
// too early.
//
// `pages` are in reading order; `deliver` gets each page's position in it
// and the page, every page exactly once, and stops the reading by giving
// false. Each pass keeps the archive's own limits (archive_page_stream.h).
// When the archive breaks off (truncated, corrupt, a limit broken), the
// pages stored from the break on come with the reason ArchivePageStream
// gives; the pages stored before it are still handed over as read.

// What pages read before their turn may take, in bytes as stored: as much
// as one page may be, so that the pages held and the page being read take
// at most twice what one page may take.
constexpr std::size_t kPageBytesHeldAhead = static_cast<std::size_t>(kMaxPageBytes);

void ReadArchiveInReadingOrder(const std::string& archivePath,
                               const std::vector<ArchiveEntryInfo>& pages,
                               std::size_t heldByteLimit,
                               const std::function<bool(int position, ArchivePageData page)>& deliver);
// The same, of an archive read through its input's disk.
void ReadArchiveInReadingOrder(const ArchiveInput& archive,
                               const std::vector<ArchiveEntryInfo>& pages,
                               std::size_t heldByteLimit,
                               const std::function<bool(int position, ArchivePageData page)>& deliver);

#endif
