#include "source/archive_reading_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "archive_test_support.h"
#include "source/page_source.h"

namespace {

constexpr int kPages = 12;

// Page k (1 to 12) is p<k>.png, its bytes its own and k bytes longer than
// 100, so a page in the wrong place or read twice shows.
std::string PageName(int k) { return "p" + std::to_string(k) + ".png"; }
std::string PageBytes(int k) { return NoiseBytes(100 + static_cast<std::size_t>(k), static_cast<unsigned>(k)); }

// The pages stored in `order`, a file that is not a page and a folder among them.
std::vector<TestEntry> StoredIn(const std::vector<int>& order) {
  std::vector<TestEntry> entries;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == 4) entries.emplace_back("notes.txt", "not a page");
    if (i == 7) entries.emplace_back("extras/", "", AE_IFDIR);
    entries.emplace_back(PageName(order[i]), PageBytes(order[i]));
  }
  return entries;
}

struct StoredOrder {
  const char* what;
  std::vector<int> pages;
};

const StoredOrder kOrders[] = {
    {"sorted", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"reverse", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {"a shell's glob", {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"hash-like", {7, 3, 11, 1, 9, 5, 12, 2, 10, 6, 4, 8}},
};

struct Format {
  const char* format;
  const char* options;
  const char* fileName;
};

const Format kFormats[] = {{"zip", "", "book.cbz"},
                           {"7zip", "7zip:compression-level=1", "book.cb7"},
                           {"pax", "", "book.cbt"}};

// What pages read before their turn may take: nothing (every such page is
// read again), about one page, about three, and the run's own bound.
const std::size_t kHeldLimits[] = {0, 120, 340, kPageBytesHeldAhead};

struct Fed {
  int position;
  std::string entry;
  std::string bytes;
  std::string error;
};

std::vector<Fed> FeedWithin(const PageSource& source, std::size_t heldByteLimit,
                            std::optional<std::size_t> stopAfter = std::nullopt) {
  std::vector<Fed> fed;
  source.Feed(
      [&](SourcePage page) {
        fed.push_back({page.position, page.entry, AsText(page.bytes), page.error.value_or("")});
        return !stopAfter || fed.size() < *stopAfter;
      },
      heldByteLimit);
  return fed;
}

// However an archive stores its pages, and however little may be held, they
// come in reading order, each once and whole; a stop is a stop.
TEST(ArchiveReadingOrder, PagesComeInReadingOrderWhateverTheStoredOrderAndTheBound) {
  TempFolder folder;
  for (const Format& format : kFormats) {
    for (const StoredOrder& order : kOrders) {
      const std::string path = folder / format.fileName;
      const std::string bytes = ArchiveBytes(format.format, StoredIn(order.pages), format.options);
      ASSERT_FALSE(bytes.empty()) << format.fileName;
      WriteFile(path, bytes);
      const PageSource source = PageSource::ForArchive(path);
      ASSERT_FALSE(source.Error()) << format.fileName << ": " << *source.Error();
      ASSERT_EQ(source.PageCount(), kPages) << format.fileName;
      for (const std::size_t limit : kHeldLimits) {
        SCOPED_TRACE(std::string(format.fileName) + ", " + order.what + ", holding " +
                     std::to_string(limit) + " bytes");
        const std::vector<Fed> fed = FeedWithin(source, limit);
        ASSERT_EQ(fed.size(), static_cast<std::size_t>(kPages));
        for (int k = 1; k <= kPages; ++k) {
          const Fed& page = fed[static_cast<std::size_t>(k - 1)];
          EXPECT_EQ(page.position, k - 1);
          EXPECT_EQ(page.entry, PageName(k));
          EXPECT_EQ(page.error, "");
          EXPECT_TRUE(page.bytes == PageBytes(k)) << PageName(k);
        }
        const std::vector<Fed> stopped = FeedWithin(source, limit, 5);
        ASSERT_EQ(stopped.size(), 5u);
        EXPECT_EQ(stopped.back().entry, PageName(5));
      }
    }
  }
}

// An archive cut short after it was listed, its pages stored in reverse:
// the pages stored before the cut come whole, in their turn, even those
// that had to be read again; the pages after it fail with the reason.
TEST(ArchiveReadingOrder, AnArchiveCutShortStillGivesThePagesStoredBeforeTheCut) {
  TempFolder folder;
  const std::string path = folder / "book.cbt";
  std::vector<TestEntry> entries;
  for (int k = kPages; k >= 1; --k) entries.emplace_back(PageName(k), PageBytes(k));
  const std::string whole = ArchiveBytes("pax", entries);
  // The first six entries stored (p12 to p7) and half of the seventh.
  std::vector<TestEntry> firstSix(entries.begin(), entries.begin() + 6);
  std::vector<TestEntry> firstSeven(entries.begin(), entries.begin() + 7);
  const std::size_t sixEnd = ArchiveBytes("pax", firstSix).size() - 1024;  // less the end blocks
  const std::size_t sevenEnd = ArchiveBytes("pax", firstSeven).size() - 1024;
  ASSERT_LT(sixEnd, sevenEnd);
  for (const std::size_t limit : kHeldLimits) {
    SCOPED_TRACE("holding " + std::to_string(limit) + " bytes");
    WriteFile(path, whole);
    const PageSource source = PageSource::ForArchive(path);
    ASSERT_EQ(source.PageCount(), kPages);
    WriteFile(path, whole.substr(0, (sixEnd + sevenEnd) / 2));
    const std::vector<Fed> fed = FeedWithin(source, limit);
    ASSERT_EQ(fed.size(), static_cast<std::size_t>(kPages));
    for (int k = 1; k <= kPages; ++k) {
      const Fed& page = fed[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(page.position, k - 1);
      EXPECT_EQ(page.entry, PageName(k));
      if (k >= 7) {
        EXPECT_EQ(page.error, "") << PageName(k);
        EXPECT_TRUE(page.bytes == PageBytes(k)) << PageName(k);
      } else {
        EXPECT_NE(page.error, "") << PageName(k);
        EXPECT_EQ(page.bytes, "") << PageName(k);
      }
    }
  }
}

// Real RAR archives, which no Debian tool writes: ComicTagger's test
// archive stores its pages out of reading order (natural order puts a
// number before any other character), the comicbox ones in it.
TEST(ArchiveReadingOrder, RarPagesComeInReadingOrder) {
  struct RarCase {
    std::string path;
    std::vector<std::string> pages;  // in reading order
  };
  const std::string captain = "Captain Science 001/CaptainScience#1_0";
  const RarCase cases[] = {
      {TestDataFile("rar5-out-of-order.cbr"),
       {"00.jpg", "!cover.jpg", "page0.jpg", "Page1.jpeg", "Page2.png", "Page3.gif", "page4.webp",
        "page10.jpg"}},
      {CorpusFolder("archives/B05_CaptainScience-cbi.cbr"),
       {captain + "1.jpg", captain + "2.jpg", captain + "3.jpg", captain + "4.jpg", captain + "5.jpg"}},
  };
  for (const RarCase& c : cases) {
    if (!std::filesystem::exists(c.path)) {
      ASSERT_EQ(std::getenv("CI"), nullptr) << c.path << " is missing";
      GTEST_SKIP() << c.path << " is missing";
    }
    const PageSource source = PageSource::ForArchive(c.path);
    ASSERT_FALSE(source.Error()) << c.path << ": " << *source.Error();
    for (const std::size_t limit : kHeldLimits) {
      const std::vector<Fed> fed = FeedWithin(source, limit);
      std::vector<std::string> entries;
      for (const Fed& page : fed) {
        EXPECT_EQ(page.error, "") << c.path << " " << page.entry;
        EXPECT_FALSE(page.bytes.empty()) << c.path << " " << page.entry;
        entries.push_back(page.entry);
      }
      EXPECT_EQ(entries, c.pages) << c.path << ", holding " << limit << " bytes";
    }
  }
}

}  // namespace
