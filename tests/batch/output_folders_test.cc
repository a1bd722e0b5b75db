#include "batch/output_folders.h"

#include <gtest/gtest.h>

#include "batch/folder_paths.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"

namespace {

namespace fs = boost::filesystem;
using test_support::TempFolder;
using test_support::WriteText;

TEST(FolderPaths, DerivesNamesFromTheSourceFolder) {
  EXPECT_EQ(DefaultOutputFolder("/scans/Series"), "/scans/Series_Processed");
  EXPECT_EQ(DefaultOutputFolder("/scans/Series/"), "/scans/Series_Processed");
  EXPECT_EQ(DefaultOutputFolder("/"), "/_Processed");
  EXPECT_EQ(DefaultOutputFolder("/scans/Book.cbz"), "/scans/Book_Processed");
  EXPECT_EQ(DefaultOutputFolder("/scans/Book.PDF"), "/scans/Book_Processed");
  EXPECT_EQ(DefaultOutputFolder("/scans/notes.txt"), "/scans/notes.txt_Processed");
  EXPECT_EQ(FolderLeafName("/scans/Vol 1"), "Vol 1");
  EXPECT_EQ(FolderLeafName("/scans/Vol 1//"), "Vol 1");
  EXPECT_EQ(FolderLeafName("/"), "/");
  EXPECT_EQ(RootOutputFolder("/out", "/scans/Series"), "/out/Series");
  EXPECT_EQ(JoinPath("/", "a"), "/a");
}

class CheckOutputRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(m_temp / "Scans/Series/Vol1/p.png", "x");
    m_source = m_temp / "Scans/Series";
    m_scan = ScanFolderTree(m_source);
  }
  std::optional<std::string> Check(const std::string& output) {
    return CheckOutputRoot(m_source, output, m_scan.root);
  }

  TempFolder m_temp;
  std::string m_source;
  FolderScan m_scan;
};

TEST_F(CheckOutputRootTest, RefusesTheSourceFolderHoweverItIsSpelled) {
  fs::create_directory_symlink(m_source, m_temp / "SeriesLink");
  for (const std::string& output : {m_source, m_source + "/", m_temp / "SeriesLink"}) {
    EXPECT_EQ(Check(output), std::optional<std::string>("Don't convert into the source directory!"))
        << output;
  }
}

TEST_F(CheckOutputRootTest, RefusesARootThatPutsPagesIntoASourceFolder) {
  // The source's parent: the root's own output folder is the source itself.
  const auto parent = Check(m_temp / "Scans");
  ASSERT_TRUE(parent);
  EXPECT_NE(parent->find("one of the source folders"), std::string::npos);
}

// The next run would convert the output again, as pages of the source.
TEST_F(CheckOutputRootTest, RefusesARootInsideTheSourceTree) {
  fs::create_directory_symlink(m_source + "/Vol1", m_temp / "Vol1Link");
  for (const std::string& output : {m_source + "/Converted", m_source + "/Vol1",
                                    m_source + "/Vol1/new/deeper", m_temp / "Vol1Link/out"}) {
    const auto refusal = Check(output);
    ASSERT_TRUE(refusal) << output;
    EXPECT_NE(refusal->find("inside the source folder"), std::string::npos) << *refusal;
  }
}

TEST_F(CheckOutputRootTest, AcceptsTheDefaultAndFoldersElsewhere) {
  EXPECT_FALSE(Check(DefaultOutputFolder(m_source)));
  EXPECT_FALSE(Check(m_temp / "Elsewhere"));
  EXPECT_FALSE(Check(m_temp / "Scans/Other/out"));
}

}  // namespace
