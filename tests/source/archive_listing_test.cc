#include "source/archive_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "archive_test_support.h"
#include "source/archive_limits.h"

namespace {

using Paths = std::vector<std::string>;

TEST(ArchiveListing, ZipPagesComeInArchiveOrderWithoutBookkeepingOrMacTwins) {
  TempFolder folder;
  WriteFile(folder / "book.cbz",
            ArchiveBytes("zip", {{"Vol 1/", "", AE_IFDIR},
                                 {"Vol 1/p10.jpg", NoiseBytes(300, 1)},
                                 {"Vol 1/p2.jpg", NoiseBytes(200, 2)},
                                 {"p1.png", NoiseBytes(100, 3)},
                                 {"ComicInfo.xml", "<ComicInfo/>"},
                                 {"__MACOSX/Vol 1/._p10.jpg", "resource fork"},
                                 {"__MACOSX/._p1.png", "resource fork"},
                                 {"\xE7\xAC\xAC" "1/p3.jpg", NoiseBytes(50, 4)}}));  // UTF-8 folder name
  const ArchiveContents contents = ListArchive(folder / "book.cbz", IsPngOrJpg);
  ASSERT_FALSE(contents.error) << *contents.error;
  EXPECT_EQ(PagePaths(contents),
            (Paths{"Vol 1/p10.jpg", "Vol 1/p2.jpg", "p1.png", "\xE7\xAC\xAC" "1/p3.jpg"}));
  ASSERT_EQ(contents.pages.size(), 4u);
  EXPECT_EQ(contents.pages[0].index, 1);
  EXPECT_EQ(contents.pages[0].size, 300u);
  EXPECT_EQ(contents.pages[3].index, 7);
  EXPECT_TRUE(contents.remarks.empty());
}

TEST(ArchiveListing, RemarksWhatIsNotAPageButWorthTelling) {
  TempFolder folder;
  const std::string inner = ArchiveBytes("zip", {{"p1.png", NoiseBytes(10, 1)}});
  WriteFile(folder / "book.cbz", ArchiveBytes("zip", {{"p1.png", NoiseBytes(10, 1)},
                                                      {"extras.cbz", inner},
                                                      {"cover.webp", "RIFF"},
                                                      {"p1.png", NoiseBytes(10, 2)},
                                                      {"notes.pdf", "%PDF"}}));
  const ArchiveContents contents = ListArchive(folder / "book.cbz", IsPngOrJpg);
  ASSERT_FALSE(contents.error) << *contents.error;
  EXPECT_EQ(PagePaths(contents), Paths{"p1.png"});
  ASSERT_EQ(contents.remarks.size(), 4u);
  EXPECT_EQ(contents.remarks[0].path, "extras.cbz");
  EXPECT_EQ(contents.remarks[0].reason, "an archive inside an archive is not opened");
  EXPECT_EQ(contents.remarks[1].path, "cover.webp");
  EXPECT_EQ(contents.remarks[2].path, "p1.png");  // the duplicate
  EXPECT_EQ(contents.remarks[3].path, "notes.pdf");
}

// Hostile names are only names: they are remarked, never pages, and neither
// listing nor reading writes anything anywhere.
TEST(ArchiveListing, HostileEntriesAreRemarkedAndNothingIsWritten) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "work");
  WriteFile(folder / "work/book.cbt", ArchiveBytes("pax", {{"../x.png", "climb"},
                                                           {"/etc/x.png", "absolute"},
                                                           {"link.png", "", AE_IFLNK, "/etc/passwd"},
                                                           {"dev.png", "", AE_IFCHR},
                                                           {"ok.png", "page"}}));
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder / "work");
  const ArchiveContents contents = ListArchive("book.cbt", IsPngOrJpg);
  ArchivePageStream stream("book.cbt", contents.pages);
  const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
  std::filesystem::current_path(before);

  ASSERT_FALSE(contents.error) << *contents.error;
  EXPECT_EQ(PagePaths(contents), Paths{"ok.png"});
  Paths remarked;
  for (const ArchiveRemark& remark : contents.remarks) remarked.push_back(remark.path);
  EXPECT_EQ(remarked, (Paths{"../x.png", "/etc/x.png", "link.png", "dev.png"}));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(AsText(delivered[0].bytes), "page");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "work"),
                          std::filesystem::directory_iterator()), 1);
}

TEST(ArchiveListing, TooManyEntriesRefusesTheArchive) {
  // One folder header said again and again: a tar header is one 512-byte
  // block, and the archive ends with two empty blocks.
  const std::string header = ArchiveBytes("ustar", {{"d/", "", AE_IFDIR}}).substr(0, 512);
  std::string bytes;
  for (int i = 0; i <= kMaxArchiveEntries; ++i) bytes += header;
  bytes += ArchiveBytes("ustar", {{"p1.png", "page"}});
  const ArchiveContents contents =
      ListArchive(ArchiveInput::Memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  IsPngOrJpg);
  ASSERT_TRUE(contents.error);
  EXPECT_NE(contents.error->find("entries"), std::string::npos) << *contents.error;
  EXPECT_TRUE(contents.pages.empty());
}

TEST(ArchiveListing, WhatIsNoComicArchiveIsRefusedWithTheLibrarysWords) {
  TempFolder folder;
  WriteFile(folder / "empty.cbz", "");
  WriteFile(folder / "noise.cbz", NoiseBytes(5000, 9));
  std::filesystem::create_directory(folder / "folder.cbz");
  for (const char* name : {"empty.cbz", "noise.cbz", "folder.cbz", "missing.cbz"}) {
    const ArchiveContents contents = ListArchive(folder / name, IsPngOrJpg);
    ASSERT_TRUE(contents.error) << name;
    EXPECT_NE(contents.error->find("cannot open the archive: "), std::string::npos) << *contents.error;
    EXPECT_GT(contents.error->size(), std::string("cannot open the archive: ").size()) << name;
    EXPECT_TRUE(contents.pages.empty()) << name;
  }
}

// A .cbt compressed whole, as "tar -J" makes one: listed and read like a plain tar.
TEST(ArchiveListing, CompressedTarsAreReadWithTheirPages) {
  TempFolder folder;
  for (const char* filter : {"gzip", "bzip2", "xz", "lzma", "zstd"}) {
    const std::string bytes =
        ArchiveBytes("ustar", {{"p2.png", NoiseBytes(700, 2)}, {"p1.png", NoiseBytes(500, 1)}}, "", "", filter);
    ASSERT_FALSE(bytes.empty()) << filter;
    WriteFile(folder / "book.cbt", bytes);
    const ArchiveContents contents = ListArchive(folder / "book.cbt", IsPngOrJpg);
    ASSERT_FALSE(contents.error) << filter << ": " << *contents.error;
    EXPECT_EQ(PagePaths(contents), (Paths{"p2.png", "p1.png"})) << filter;
    ArchivePageStream stream(folder / "book.cbt", contents.pages);
    const std::vector<ArchivePageData> pages = ReadAllPages(stream);
    ASSERT_EQ(pages.size(), 2u) << filter;
    EXPECT_TRUE(AsText(pages[0].bytes) == NoiseBytes(700, 2)) << filter;
    EXPECT_TRUE(AsText(pages[1].bytes) == NoiseBytes(500, 1)) << filter;
  }
}

TEST(ArchiveListing, PublishedRarSamplesAreRead) {
  // RAR 5: one text file (a page for this caller), a hard link and links.
  const auto isText = [](const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".txt"; };
  const ArchiveContents rar5 = ListArchive(TestDataFile("rar5-unicode.rar"), isText);
  ASSERT_FALSE(rar5.error) << *rar5.error;
  ASSERT_EQ(rar5.pages.size(), 1u);
  EXPECT_EQ(rar5.pages[0].size, 33u);
  EXPECT_GE(rar5.remarks.size(), 2u);  // the symbolic links
  ArchivePageStream stream(TestDataFile("rar5-unicode.rar"), rar5.pages);
  const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
  ASSERT_EQ(delivered.size(), 1u);
  ASSERT_FALSE(delivered[0].error) << *delivered[0].error;
  EXPECT_EQ(delivered[0].bytes.size(), 33u);

  // RAR 4, solid: the first page comes out whole whatever the library
  // version makes of the rest.
  const ArchiveContents rar4 = ListArchive(TestDataFile("rar4-solid.rar"), IsPngOrJpg);
  ASSERT_FALSE(rar4.pages.empty());
  EXPECT_EQ(rar4.pages[0].path, "testfile.png");
  ArchivePageStream rar4Stream(TestDataFile("rar4-solid.rar"), rar4.pages);
  const std::optional<ArchivePageData> first = rar4Stream.Next();
  ASSERT_TRUE(first);
  ASSERT_FALSE(first->error) << *first->error;
  EXPECT_EQ(first->bytes.size(), rar4.pages[0].size);
  EXPECT_EQ(AsText(first->bytes).substr(0, 4), "\x89PNG");
}

TEST(ArchiveListing, ACbzThatIsReallyARarIsReadByContent) {
  TempFolder folder;
  WriteFile(folder / "book.cbz", ReadFile(TestDataFile("rar4-solid.rar")));
  const ArchiveContents contents = ListArchive(folder / "book.cbz", IsPngOrJpg);
  ASSERT_FALSE(contents.pages.empty());
  EXPECT_EQ(contents.pages[0].path, "testfile.png");
}

}  // namespace
