// Replays the archive inputs kept for fuzzing (fuzz/corpus/archive), each
// named for what it must give: "ok-N-..." lists N pages and reads them all,
// "damaged-..." reports a fault while listing or reading, "refused-..." is
// refused at listing with no pages.

#include <gtest/gtest.h>

#include <filesystem>

#include "archive_test_support.h"
#include "source/archive_listing.h"
#include "source/archive_page_stream.h"

namespace {

TEST(ArchiveFuzzCorpus, InputsListAndReadAsNamed) {
  const std::string corpus = std::string(VELLORA_SOURCE_DIR) + "/fuzz/corpus/archive";
  int replayed = 0;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    const std::string name = file.path().filename().string();
    const std::string bytes = ReadFile(file.path().string());
    const ArchiveInput input =
        ArchiveInput::Memory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    const ArchiveContents contents = ListArchive(input, IsPngOrJpg);
    ArchivePageStream stream(input, contents.pages);
    const std::vector<ArchivePageData> delivered = ReadAllPages(stream);
    std::size_t failed = 0;
    for (const ArchivePageData& page : delivered) failed += page.error.has_value();
    ++replayed;

    if (name.rfind("refused-", 0) == 0) {
      EXPECT_TRUE(contents.error) << name;
      EXPECT_TRUE(contents.pages.empty()) << name;
    } else if (name.rfind("damaged-", 0) == 0) {
      EXPECT_TRUE(contents.error || failed > 0) << name;
    } else {
      ASSERT_EQ(name.rfind("ok-", 0), 0u) << "unnamed result: " << name;
      const std::size_t expected = std::stoul(name.substr(3));
      EXPECT_FALSE(contents.error) << name << ": " << *contents.error;
      EXPECT_EQ(contents.pages.size(), expected) << name;
      EXPECT_EQ(delivered.size(), expected) << name;
      EXPECT_EQ(failed, 0u) << name;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
