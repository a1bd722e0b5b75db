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
  // The source's own folder Vol1 gets Series inside it only when it exists.
  EXPECT_FALSE(Check(m_source + "/Vol1"));
  fs::create_directory(m_source + "/Vol1/Series");
  m_scan = ScanFolderTree(m_source);
  EXPECT_TRUE(Check(m_source + "/Vol1"));
}

TEST_F(CheckOutputRootTest, AcceptsTheDefaultAndFoldersInsideTheSource) {
  EXPECT_FALSE(Check(DefaultOutputFolder(m_source)));
  EXPECT_FALSE(Check(m_source + "/Converted"));
  EXPECT_FALSE(Check(m_temp / "Elsewhere"));
}

TEST(CreateChildOutputFolder, TakesTheFirstFreeNameAndNeverReusesAFolder) {
  TempFolder root;
  const CreatedFolder first = CreateChildOutputFolder(root.Path(), "Extra");
  const CreatedFolder second = CreateChildOutputFolder(root.Path(), "Extra");
  fs::create_directory(root / "Extra_3");
  const CreatedFolder fourth = CreateChildOutputFolder(root.Path(), "Extra");
  EXPECT_EQ(first.path, root / "Extra");
  EXPECT_EQ(second.path, root / "Extra_2");
  EXPECT_EQ(fourth.path, root / "Extra_4");
  EXPECT_FALSE(first.error || second.error || fourth.error);
  EXPECT_TRUE(fs::is_directory(fourth.path));

  WriteText(root / "Taken", "a file holds the name");
  const CreatedFolder taken = CreateChildOutputFolder(root.Path(), "Taken");
  EXPECT_TRUE(taken.error);
  EXPECT_TRUE(fs::is_regular_file(root / "Taken"));
}

TEST(CreateScratchFolder, MakesANewFolderBesideTheOutputFolders) {
  TempFolder root;
  fs::create_directory(root / "tmp");
  const CreatedFolder one = CreateScratchFolder(root.Path());
  const CreatedFolder two = CreateScratchFolder(root.Path());
  ASSERT_FALSE(one.error || two.error);
  EXPECT_NE(one.path, two.path);
  EXPECT_NE(one.path, root / "tmp");
  EXPECT_EQ(fs::path(one.path).parent_path().string(), root.Path());
  EXPECT_EQ(fs::path(one.path).filename().string().rfind("tmp.", 0), 0u);
  EXPECT_TRUE(fs::is_empty(one.path));
}

}  // namespace
