#include "source/archive_name.h"

#include <gtest/gtest.h>

namespace {

TEST(ArchiveName, KnowsTheComicArchiveExtensionsInAnyCase) {
  for (const char* name : {"a.cbz", "a.zip", "a.cbr", "a.rar", "a.cb7", "a.7z", "a.cbt", "a.tar",
                           "Vol 1.CBZ", "x.Cb7", "x.7Z", ".cbr"}) {
    EXPECT_TRUE(IsArchiveName(name)) << name;
  }
  for (const char* name : {"a.cbz.txt", "a.tar.gz", "a.tgz", "a.cbza", "cbz", "a_cbz", "a.png", "",
                           "a.z", "a.r00"}) {
    EXPECT_FALSE(IsArchiveName(name)) << name;
  }
}

}  // namespace
