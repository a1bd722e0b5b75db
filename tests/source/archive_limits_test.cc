#include "source/archive_limits.h"

#include <gtest/gtest.h>


#include "archive_test_support.h"
#include "source/archive_listing.h"
#include "source/archive_page_stream.h"

namespace {

// 70 MiB of zeros deflate to a few hundred KiB: past the 64 MiB any archive
// may expand to, and hundreds of times the archive's size. Made once.
const std::string& ZipBomb() {
  static const std::string bomb =
      ArchiveBytes("zip", {{"p1.png", NoiseBytes(1000, 1)}, {"p2.png", std::string(70 * kMiB, '\0')}},
                   "zip:compression-level=1");
  return bomb;
}

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void PutLittleEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Makes the last entry of a zip written by libarchive claim `size` expanded
// bytes in all three places a zip tells it: local header, data descriptor
// (just before the central directory) and central directory record.
void ClaimExpandedSize(std::string& zip, std::uint32_t size) {
  const std::size_t end = zip.rfind(std::string("PK\5\6", 4));
  ASSERT_NE(end, std::string::npos);
  const std::size_t directory = LittleEndian32(zip, end + 16);
  const std::size_t descriptor = directory - 16;
  const std::size_t central = zip.rfind(std::string("PK\1\2", 4));
  const std::size_t local = LittleEndian32(zip, central + 42);
  ASSERT_EQ(zip.compare(descriptor, 4, std::string("PK\7\10", 4)), 0);
  ASSERT_EQ(zip.compare(local, 4, std::string("PK\3\4", 4)), 0);
  PutLittleEndian32(zip, local + 22, size);
  PutLittleEndian32(zip, descriptor + 12, size);
  PutLittleEndian32(zip, central + 24, size);
}

TEST(ArchiveLimits, ExpansionLimitIsARatioOfTheSizeOnDiskWithAFloor) {
  EXPECT_EQ(ArchiveExpansionLimit(0), kArchiveExpansionFloorBytes);
  EXPECT_EQ(ArchiveExpansionLimit(kMiB / 2), kArchiveExpansionFloorBytes);
  EXPECT_EQ(ArchiveExpansionLimit(10 * kMiB), 1000 * kMiB);
  EXPECT_EQ(ArchiveExpansionLimit(UINT64_MAX / 2), UINT64_MAX);  // no wrap-around
}

TEST(ArchiveLimits, AnArchiveBombIsRefusedFromItsHeaders) {
  TempFolder folder;
  WriteFile(folder / "bomb.cbz", ZipBomb());
  const ArchiveContents contents = ListArchive(folder / "bomb.cbz", IsPngOrJpg);
  ASSERT_TRUE(contents.error);
  EXPECT_NE(contents.error->find("archive bomb"), std::string::npos) << *contents.error;
  EXPECT_TRUE(contents.pages.empty());
}

// Headers can lie: the reader counts what really comes out and stops.
TEST(ArchiveLimits, ABombThatHidesInItsHeadersIsStoppedWhileRead) {
  std::string bomb = ZipBomb();
  ClaimExpandedSize(bomb, 1000);
  if (HasFatalFailure()) return;
  const ArchiveInput input = ArchiveInput::Memory(reinterpret_cast<const unsigned char*>(bomb.data()), bomb.size());
  const ArchiveContents contents = ListArchive(input, IsPngOrJpg);
  ASSERT_FALSE(contents.error) << *contents.error;
  ASSERT_EQ(contents.pages.size(), 2u);
  EXPECT_EQ(contents.pages[1].size, 1000u);

  ArchivePageStream stream(input, contents.pages);
  const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_FALSE(delivered[0].error);
  ASSERT_TRUE(delivered[1].error);
  EXPECT_TRUE(delivered[1].bytes.empty());
  EXPECT_TRUE(delivered[1].fatal);
  EXPECT_NE(delivered[1].error->find("archive bomb"), std::string::npos) << *delivered[1].error;
}

// Entries passed over on the way to a page are expanded all the same (inside
// a solid block there is no other way past them), so they count: headers
// that lie, or an archive changed since it was listed, cannot expand
// without bound behind a small page.
TEST(ArchiveLimits, EntriesPassedOverCountAgainstTheExpansionLimit) {
  struct Case {
    std::size_t passedOverBytes;
    bool refused;
  };
  for (const Case& c : {Case{kMiB, false}, Case{70 * kMiB, true}}) {
    const std::string page = NoiseBytes(1000, 1);
    const std::string zip = ArchiveBytes(
        "zip", {{"extras.bin", std::string(c.passedOverBytes, '\0')}, {"p1.png", page}},
        "zip:compression-level=1");
    const ArchiveInput input = ArchiveInput::Memory(reinterpret_cast<const unsigned char*>(zip.data()), zip.size());
    ArchivePageStream stream(input, {{"p1.png", page.size(), 1, "p1.png"}});
    const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
    ASSERT_EQ(delivered.size(), 1u) << c.passedOverBytes;
    EXPECT_EQ(delivered[0].fatal, c.refused) << c.passedOverBytes;
    if (c.refused) {
      ASSERT_TRUE(delivered[0].error);
      EXPECT_NE(delivered[0].error->find("archive bomb"), std::string::npos) << *delivered[0].error;
    } else {
      EXPECT_FALSE(delivered[0].error) << *delivered[0].error;
      EXPECT_TRUE(AsText(delivered[0].bytes) == page);
    }
  }
}

}  // namespace
