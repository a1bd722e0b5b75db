// libFuzzer target: listing and reading a comic archive from arbitrary bytes,
// in memory. Beyond "no crash, no leak", it checks what callers rely on:
// pages in archive order with distinct names, only listed pages delivered,
// in that order, nothing after a fatal result, and no page or book larger
// than the limits allow.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "source/archive_limits.h"
#include "source/archive_listing.h"
#include "source/archive_page_stream.h"

namespace {

bool IsPngOrJpg(const std::string& name) {
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".png" || extension == ".jpg";
}

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "archive property broken: %s\n", property);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ArchiveInput input = ArchiveInput::Memory(data, size);
  const ArchiveContents contents = ListArchive(input, IsPngOrJpg);
  std::set<std::string> names;
  for (std::size_t i = 0; i < contents.pages.size(); ++i) {
    Require(i == 0 || contents.pages[i - 1].index < contents.pages[i].index, "pages in archive order");
    Require(names.insert(contents.pages[i].path).second, "page names distinct");
    Require(contents.pages[i].index < kMaxArchiveEntries, "page index within the entry limit");
  }

  ArchivePageStream stream(input, contents.pages);
  std::size_t next = 0;
  std::uint64_t expanded = 0;
  while (std::optional<ArchivePageData> page = stream.Next()) {
    Require(next < contents.pages.size(), "no more results than pages");
    Require(page->entry.index == contents.pages[next].index, "results follow the listing");
    Require(page->bytes.size() <= kMaxArchiveEntryBytes, "page within the entry limit");
    Require(!page->error || page->bytes.empty(), "a failed page has no bytes");
    expanded += page->bytes.size();
    Require(expanded <= ArchiveExpansionLimit(size), "book within the expansion limit");
    ++next;
    if (page->fatal) {
      Require(page->error.has_value(), "a fatal result says why");
      Require(!stream.Next(), "nothing after a fatal result");
      break;
    }
  }
  return 0;
}
