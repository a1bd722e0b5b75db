#include "batch/kindle_files.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "batch_test_support.h"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteText;

TEST(WriteKindleFiles, WritesTheTwoFilesByteForByteNamedAfterTheFolder) {
  TempFolder root;
  for (const std::string name : {"Vol 1", "Vol1_2"}) {
    const std::string folder = root / name;
    boost::filesystem::create_directory(folder);
    WriteText(folder + "/" + name + ".manga_save", "LAST=/mnt/us/pictures/old/000099.png\r\n");
    EXPECT_FALSE(WriteKindleFiles(folder, name));
    EXPECT_EQ(ReadBytes(folder + "/" + name + ".manga"), " ");
    EXPECT_EQ(ReadBytes(folder + "/" + name + ".manga_save"),
              "LAST=/mnt/us/pictures/" + name + "/000000.png");
  }
}

TEST(WriteKindleFiles, SaysWhyWhenTheFolderIsNotThere) {
  TempFolder root;
  const auto error = WriteKindleFiles(root / "missing", "missing");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("missing.manga"), std::string::npos);
}

// A full disk at either file: the system's words, and no file cut short or
// left under a temporary name.
TEST(WriteKindleFiles, AFailedWriteLeavesNoFileAndNamesTheCause) {
  for (const int error : {ENOSPC, EIO}) {
    TempFolder root;
    const auto problem = WriteKindleFiles(root.Path(), "Vol 1", WriteFault{1, error});
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(std::strerror(error)), std::string::npos) << *problem;
    EXPECT_TRUE(boost::filesystem::is_empty(root.Path())) << *problem;
  }
}

}  // namespace
