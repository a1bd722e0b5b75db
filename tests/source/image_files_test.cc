#include "source/image_files.h"

#include <gtest/gtest.h>

#include "tests/batch/batch_test_support.h"

namespace {

using test_support::TempFolder;
using test_support::WriteText;

TEST(ImageFiles, TellsPagesByTheirWholeLastExtension) {
  const std::pair<const char*, bool> cases[] = {
      {"a.png", true},      {"b.JPG", true},     {"c.Png", true},   {".png", true},
      {"x.tar.png", true},  {"d.jpeg", false},   {"e.gif", false},  {"f.png.txt", false},
      {"png", false},       {"g.png ", false},   {"h.", false},
  };
  for (const auto& [name, isImage] : cases) EXPECT_EQ(IsImageFileName(name), isImage) << name;
}

TEST(ImageFiles, ListsOnlyPageFilesInNaturalOrder) {
  TempFolder folder;
  for (const char* name : {"p10.png", "p2.jpg", "a.PNG", "d.jpeg", "e.gif", "f.png.txt", ".png"}) {
    WriteText(folder / name, "x");
  }
  boost::filesystem::create_directory(folder / "x.png");  // a folder, not a page
  boost::filesystem::create_symlink(folder / "p2.jpg", folder / "link.jpg");
  boost::filesystem::create_symlink(folder / "gone.png", folder / "dangling.png");

  const ImageListing listing = ListImageFiles(folder.Path());
  ASSERT_FALSE(listing.error);
  const std::vector<std::string> expected = {".png", "a.PNG", "link.jpg", "p2.jpg", "p10.png"};
  EXPECT_EQ(listing.names, expected);

  const ImageListing missing = ListImageFiles(folder / "nowhere");
  EXPECT_TRUE(missing.error);
  EXPECT_TRUE(missing.names.empty());
}

}  // namespace
