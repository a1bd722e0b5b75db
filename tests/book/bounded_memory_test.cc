// Books whose file can only be laid out once every page is in (PDF, AZW3)
// hold about one page in memory however long they are: the heap a whole
// book takes at its peak is measured, from its first page to its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/book/book_test_support.h"
#include "tests/book/heap_meter.h"

namespace {

struct Measured {
  std::int64_t peak = 0;
  std::uint64_t size = 0;
};

Measured WriteAndMeasure(BookFormat format, const std::vector<BookPage>& pages,
                         const std::string& path) {
  BookInfo info;
  info.title = "Long";
  HeapMeter meter;
  const BookContent content = WriteBook(format, path, info, pages);
  return {meter.PeakBytes(), content.at(0).digest.size};
}

TEST(BoundedMemory, APdfOrAzw3BookHoldsAboutOnePageWhateverItsLength) {
  // Noise barely compresses: each page is about 300 KB, as a scanned page is.
  const BookPage first = NoisePage(600, 500, 1), second = NoisePage(600, 500, 2);
  const std::int64_t page = static_cast<std::int64_t>(first.bytes.size());
  ASSERT_GT(page, 290000);
  std::vector<BookPage> shortBook, longBook;
  for (int i = 0; i < 4; ++i) shortBook.push_back(i % 2 ? second : first);
  for (int i = 0; i < 40; ++i) longBook.push_back(i % 2 ? second : first);

  for (const BookFormat format : {BookFormat::kPdf, BookFormat::kAzw3}) {
    SCOPED_TRACE(format == BookFormat::kPdf ? "pdf" : "azw3");
    TempFolder folder;
    const Measured few = WriteAndMeasure(format, shortBook, folder / "short");
    const Measured many = WriteAndMeasure(format, longBook, folder / "long");
    EXPECT_GT(many.size, 40u * static_cast<std::uint64_t>(page)) << "every page is in the file";
    // Each page more costs its bookkeeping (qpdf's objects for it, a few
    // KB), never its image...
    const std::int64_t perPage = (many.peak - few.peak) / (40 - 4);
    EXPECT_LT(perPage, page / 16) << few.peak << " then " << many.peak;
    // ...and the whole is far less than the book: a few pages and a buffer
    // of a MiB.
    EXPECT_LT(many.peak, 4 * page + (std::int64_t{1} << 20)) << many.peak;
  }
}

}  // namespace
