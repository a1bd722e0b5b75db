#include "batch/kindle_files.h"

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
    EXPECT_FALSE(WriteKindleFiles(folder));
    EXPECT_EQ(ReadBytes(folder + "/" + name + ".manga"), " ");
    EXPECT_EQ(ReadBytes(folder + "/" + name + ".manga_save"),
              "LAST=/mnt/us/pictures/" + name + "/000000.png");
  }
}

TEST(WriteKindleFiles, SaysWhyWhenTheFolderIsNotThere) {
  TempFolder root;
  const auto error = WriteKindleFiles(root / "missing");
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("missing.manga"), std::string::npos);
}

}  // namespace
