#include "source/archive_page_stream.h"

#include <gtest/gtest.h>


#include "archive_test_support.h"
#include "source/archive_listing.h"

namespace {

std::vector<TestEntry> ThreePagesAndText() {
  return {{"p1.png", NoiseBytes(1, 1)},
          {"notes.txt", "not a page"},
          {"Vol 1/", "", AE_IFDIR},
          {"Vol 1/p2.jpg", NoiseBytes(70000, 2)},
          {"Vol 1/p3.png", NoiseBytes(100000, 3)}};
}

struct FormatCase {
  const char* format;
  const char* options;
  const char* fileName;
};

const FormatCase kFormats[] = {{"zip", "", "book.cbz"},
                               {"zip", "zip:compression=store", "stored.cbz"},
                               {"7zip", "7zip:compression-level=1", "book.cb7"},
                               {"pax", "", "book.cbt"}};

TEST(ArchivePageStream, DeliversTheExactBytesOfTheWantedPagesFromEachFormat) {
  TempFolder folder;
  for (const FormatCase& format : kFormats) {
    const std::vector<TestEntry> entries = ThreePagesAndText();
    WriteFile(folder / format.fileName, ArchiveBytes(format.format, entries, format.options));
    const ArchiveContents contents = ListArchive(folder / format.fileName, IsPngOrJpg);
    ASSERT_FALSE(contents.error) << format.fileName << ": " << *contents.error;
    ASSERT_EQ(contents.pages.size(), 3u) << format.fileName;

    ArchivePageStream all(folder / format.fileName, contents.pages);
    const std::vector<ArchivePageData> delivered = ReadAllPages(all);
    ASSERT_EQ(delivered.size(), 3u) << format.fileName;
    for (std::size_t i = 0; i < 3; ++i) {
      const TestEntry& expected = entries[i == 0 ? 0 : i + 2];
      EXPECT_EQ(delivered[i].entry.path, expected.name) << format.fileName;
      EXPECT_FALSE(delivered[i].error) << format.fileName << ": " << *delivered[i].error;
      EXPECT_TRUE(AsText(delivered[i].bytes) == expected.bytes) << format.fileName << " " << expected.name;
    }

    // Only some pages, handed over out of order: they come in archive order.
    ArchivePageStream some(folder / format.fileName, {contents.pages[2], contents.pages[0]});
    const std::vector<ArchivePageData> chosen = ReadAllPages(some);
    ASSERT_EQ(chosen.size(), 2u) << format.fileName;
    EXPECT_EQ(chosen[0].entry.path, "p1.png");
    EXPECT_TRUE(AsText(chosen[1].bytes) == entries[4].bytes) << format.fileName;
  }
}

TEST(ArchivePageStream, OfTwoEntriesWithOneNameTheListedOneIsRead) {
  TempFolder folder;
  WriteFile(folder / "book.cbz", ArchiveBytes("zip", {{"p1.png", "first"}, {"p1.png", "second"}}));
  const ArchiveContents contents = ListArchive(folder / "book.cbz", IsPngOrJpg);
  ASSERT_EQ(contents.pages.size(), 1u);
  ArchivePageStream stream(folder / "book.cbz", contents.pages);
  const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(AsText(delivered[0].bytes), "first");
}

// libarchive encrypts every entry of a zip it writes, or none.
TEST(ArchivePageStream, EncryptedPagesFailOneByOneWithTheLibrarysWords) {
  TempFolder folder;
  const std::string bytes = ArchiveBytes("zip", {{"p1.png", NoiseBytes(1000, 1)}, {"p2.png", NoiseBytes(1000, 2)}},
                                         "zip:encryption=zipcrypt", "secret");
  ASSERT_FALSE(bytes.empty());
  WriteFile(folder / "book.cbz", bytes);
  const ArchiveContents contents = ListArchive(folder / "book.cbz", IsPngOrJpg);
  ASSERT_FALSE(contents.error) << *contents.error;
  ASSERT_EQ(contents.pages.size(), 2u);
  ArchivePageStream stream(folder / "book.cbz", contents.pages);
  const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
  ASSERT_EQ(delivered.size(), 2u);  // the first failure does not end the book
  for (const ArchivePageData& page : delivered) {
    ASSERT_TRUE(page.error) << page.entry.path;
    EXPECT_NE(page.error->find("encrypted: "), std::string::npos) << *page.error;
    EXPECT_FALSE(page.fatal);
    EXPECT_TRUE(page.bytes.empty());
  }
}

// Cut anywhere, an archive gives each listed page whole or with a reason,
// nothing after a fatal result, and no silent loss.
TEST(ArchivePageStream, ATruncatedArchiveNeverGivesWrongBytes) {
  for (const FormatCase& format : kFormats) {
    const std::vector<TestEntry> entries = ThreePagesAndText();
    const std::string whole = ArchiveBytes(format.format, entries, format.options);
    for (const double kept : {0.0, 0.1, 0.3, 0.5, 0.9, 0.999}) {
      const std::string cut = whole.substr(0, static_cast<std::size_t>(whole.size() * kept));
      const ArchiveInput input =
          ArchiveInput::Memory(reinterpret_cast<const unsigned char*>(cut.data()), cut.size());
      const ArchiveContents contents = ListArchive(input, IsPngOrJpg);
      ArchivePageStream stream(input, contents.pages);
      const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
      bool sawFatal = false;
      bool sawError = contents.error.has_value();
      std::size_t whole = 0;
      for (const ArchivePageData& page : delivered) {
        EXPECT_FALSE(sawFatal) << format.fileName << " cut at " << kept;
        sawFatal = page.fatal;
        if (page.error) {
          sawError = true;
          EXPECT_FALSE(page.error->empty());
          continue;
        }
        bool matches = false;
        for (const TestEntry& entry : entries) matches |= entry.name == page.entry.path && AsText(page.bytes) == entry.bytes;
        EXPECT_TRUE(matches) << format.fileName << " cut at " << kept << ": " << page.entry.path;
        whole += matches;
      }
      // Only the archive's own trailer cut off: every page is still there.
      EXPECT_TRUE(sawError || whole == 3) << format.fileName << " cut at " << kept;
    }
  }
}

TEST(ArchivePageStream, ATruncatedZipStillGivesThePagesBeforeTheCut) {
  const std::string whole = ArchiveBytes("zip", ThreePagesAndText(), "zip:compression=store");
  const std::string cut = whole.substr(0, whole.size() / 2);  // inside p3.png
  const ArchiveInput input = ArchiveInput::Memory(reinterpret_cast<const unsigned char*>(cut.data()), cut.size());
  const ArchiveContents contents = ListArchive(input, IsPngOrJpg);
  ASSERT_TRUE(contents.error);
  ASSERT_GE(contents.pages.size(), 2u);
  ArchivePageStream stream(input, contents.pages);
  const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
  ASSERT_GE(delivered.size(), 2u);
  EXPECT_FALSE(delivered[0].error);
  EXPECT_FALSE(delivered[1].error);
  EXPECT_TRUE(AsText(delivered[1].bytes) == NoiseBytes(70000, 2));
  if (delivered.size() == 3) {
    ASSERT_TRUE(delivered[2].error);
    EXPECT_TRUE(delivered[2].fatal);
  }
}

TEST(ArchivePageStream, AnArchiveChangedSinceListingOrGoneEndsTheStream) {
  TempFolder folder;
  WriteFile(folder / "book.cbz", ArchiveBytes("zip", {{"p1.png", "one"}, {"p2.png", "two"}}));
  const ArchiveContents contents = ListArchive(folder / "book.cbz", IsPngOrJpg);
  ASSERT_EQ(contents.pages.size(), 2u);
  WriteFile(folder / "book.cbz", ArchiveBytes("zip", {{"p9.png", "nine"}, {"p2.png", "two"}}));
  ArchivePageStream changed(folder / "book.cbz", contents.pages);
  std::vector<ArchivePageData> delivered = ReadAllPages(changed);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(delivered[0].fatal);
  EXPECT_EQ(delivered[0].entry.path, "p1.png");
  EXPECT_NE(delivered[0].error->find("changed"), std::string::npos) << *delivered[0].error;

  ArchivePageStream gone(folder / "missing.cbz", contents.pages);
  delivered = ReadAllPages(gone);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(delivered[0].fatal);
  EXPECT_NE(delivered[0].error->find("No such file"), std::string::npos) << *delivered[0].error;
}

}  // namespace
