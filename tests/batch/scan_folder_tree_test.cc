#include "batch/scan_folder_tree.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "batch_test_support.h"

namespace {

namespace fs = boost::filesystem;
using test_support::TempFolder;
using test_support::WriteText;

// "Name(child,child(...))" — the tree's shape and order in one line.
std::string Shape(const FolderItem& item) {
  std::string text = item.Name();
  if (item.Children().empty()) return text;
  text += "(";
  for (size_t i = 0; i < item.Children().size(); ++i) {
    if (i > 0) text += ",";
    text += Shape(item.Children()[i]);
  }
  return text + ")";
}

bool AllChecked(const FolderItem& item) {
  if (!item.IsChecked()) return false;
  for (const FolderItem& child : item.Children()) {
    if (!AllChecked(child)) return false;
  }
  return true;
}

TEST(ScanFolderTree, BuildsTheCheckedTreeInNaturalOrderAndCountsEveryPage) {
  TempFolder temp;
  const std::string series = temp / "Series";
  for (const char* page : {"a.png", "b.JPG", "c.Png", "d.jpeg", "e.gif", "f.png.txt", ".png",
                           "Vol10/p.png", "Vol9/Ch2/p.jpg", "Vol9/Ch10/p.png", "Vol9/ch1/p.png"}) {
    WriteText(series + "/" + page, "x");
  }
  fs::create_directory(series + "/x.png");  // a folder, whatever its name
  fs::create_directories(temp / "Elsewhere/Inner");
  WriteText(temp / "Elsewhere/q.png", "x");
  fs::create_directory_symlink(temp / "Elsewhere", series + "/Linked");

  const FolderScan scan = ScanFolderTree(series);

  EXPECT_EQ(Shape(scan.root), "Series(Linked(Inner),Vol9(ch1,Ch2,Ch10),Vol10,x.png)");
  EXPECT_TRUE(AllChecked(scan.root));
  // a.png, b.JPG, c.Png, .png, four below Vol9/Vol10, q.png through the link.
  EXPECT_EQ(scan.imageCount, 9);
  EXPECT_TRUE(scan.skippedFolders.empty());
}

// Loops and second arrivals are warnings: each folder is converted once.
TEST(ScanFolderTree, EntersEveryFolderOnceWhateverLinksLeadToIt) {
  TempFolder temp;
  const std::string root = temp / "Root";
  WriteText(root + "/A/B/p.png", "x");
  fs::create_directory_symlink(root, root + "/A/B/up");    // back to the root
  fs::create_directory_symlink(root + "/A", root + "/A/B/toA");
  fs::create_directories(temp / "Side");
  fs::create_directory_symlink(temp / "Side", root + "/side1");  // the same folder twice,
  fs::create_directory_symlink(temp / "Side", root + "/side2");  // but no loop

  const FolderScan scan = ScanFolderTree(root);

  EXPECT_EQ(Shape(scan.root), "Root(A(B),side1)");
  EXPECT_EQ(scan.imageCount, 1);
  EXPECT_TRUE(scan.skippedFolders.empty());
  ASSERT_EQ(scan.warnings.size(), 3u);
  EXPECT_EQ(scan.warnings[0].path, root + "/A/B/toA");
  EXPECT_NE(scan.warnings[0].reason.find(root + "/A"), std::string::npos);
  EXPECT_EQ(scan.warnings[1].path, root + "/A/B/up");
  EXPECT_EQ(scan.warnings[2].path, root + "/side2");
  EXPECT_NE(scan.warnings[2].reason.find(root + "/side1"), std::string::npos);
}

// What the scan of a tree with one unreadable folder gave, as a failure text
// (empty when all was as expected).
std::string ScanAroundALockedFolder(const std::string& root) {
  const FolderScan scan = ScanFolderTree(root);
  if (Shape(scan.root) != "Root(Open)") return "tree " + Shape(scan.root);
  if (scan.imageCount != 1) return "count " + std::to_string(scan.imageCount);
  if (scan.skippedFolders.size() != 1 || scan.skippedFolders[0].path != root + "/Locked") {
    return "skipped folders not as expected";
  }
  // The run reads a root and reports it; the scan must not say it too.
  const FolderScan lockedRoot = ScanFolderTree(root + "/Locked");
  if (!lockedRoot.skippedFolders.empty()) return "the locked root reported by the scan too";
  return {};
}

TEST(ScanFolderTree, LeavesOutAFolderItCannotListAndGoesOn) {
  TempFolder temp;
  const std::string root = temp / "Root";
  WriteText(root + "/Locked/p.png", "x");
  WriteText(root + "/Open/p.png", "x");
  chmod((root + "/Locked").c_str(), 0);
  chmod(temp.Path().c_str(), 0755);

  if (geteuid() != 0) {
    EXPECT_EQ(ScanAroundALockedFolder(root), "");
  } else {
    // Permissions do not stop root: the scan runs as nobody in a child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
      _exit(dropped && ScanAroundALockedFolder(root).empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  chmod((root + "/Locked").c_str(), 0755);
}

// An archive the scan cannot list is still a book of the tree, with no
// pages: the run lists it again and is the one to report it, so the user
// hears of it once, not as two skipped folders.
TEST(ScanFolderTree, KeepsAnUnreadableArchiveForTheRunToReportOnce) {
  TempFolder temp;
  const std::string root = temp / "Root";
  WriteText(root + "/Vol/p.png", "x");
  WriteText(root + "/fake.cbz", "a PNG under an archive's name");

  const FolderScan tree = ScanFolderTree(root);
  EXPECT_EQ(Shape(tree.root), "Root(Vol,fake.cbz)");
  ASSERT_EQ(tree.root.Children().size(), 2u);
  EXPECT_TRUE(tree.root.Children()[1].IsBookFile());
  EXPECT_EQ(tree.root.Children()[1].PageCount(), 0);
  EXPECT_EQ(tree.imageCount, 1);
  EXPECT_TRUE(tree.skippedFolders.empty());

  const FolderScan alone = ScanFolderTree(root + "/fake.cbz");
  EXPECT_TRUE(alone.root.IsBookFile());
  EXPECT_EQ(alone.imageCount, 0);
  EXPECT_TRUE(alone.skippedFolders.empty());
}

// A PDF is a book in one file, as an archive is: an item after the
// subfolders, among the archives in natural order, its pages counted.
TEST(ScanFolderTree, ListsAPdfAsABookLikeAnArchive) {
  TempFolder temp;
  const std::string root = temp / "Root";
  WriteText(root + "/Vol/p.png", "x");
  WriteText(root + "/b10.cbz", "not really an archive");
  const std::string pdf = std::string(VELLORA_SOURCE_DIR) + "/tests/source/data/jpeg-and-png-pages.pdf";
  fs::copy_file(pdf, root + "/b9.PDF");

  const FolderScan tree = ScanFolderTree(root);
  EXPECT_EQ(Shape(tree.root), "Root(Vol,b9.PDF,b10.cbz)");
  ASSERT_EQ(tree.root.Children().size(), 3u);
  EXPECT_TRUE(tree.root.Children()[1].IsBookFile());
  EXPECT_EQ(tree.root.Children()[1].PageCount(), 4);
  EXPECT_EQ(tree.imageCount, 5);

  const FolderScan alone = ScanFolderTree(root + "/b9.PDF");
  EXPECT_TRUE(alone.root.IsBookFile());
  EXPECT_EQ(alone.root.PageCount(), 4);
  EXPECT_EQ(alone.imageCount, 4);
  EXPECT_EQ(ArchiveBookName("b9.PDF"), "b9");
}

TEST(ScanFolderTree, GivesTheRootAloneForAPathThatIsNoFolder) {
  TempFolder temp;
  WriteText(temp / "file.png", "x");
  for (const std::string& path : {temp / "file.png", temp / "missing"}) {
    const FolderScan scan = ScanFolderTree(path);
    EXPECT_EQ(scan.root.Name(), fs::path(path).filename().string());
    EXPECT_TRUE(scan.root.Children().empty());
    EXPECT_EQ(scan.imageCount, 0);
  }
  EXPECT_EQ(ScanFolderTree(temp.Path() + "/").root.Name(), fs::path(temp.Path()).filename().string());
}

TEST(FolderItem, FindsItemsByRelativePathAndCopiesKeepCheckStates) {
  FolderItem root("Series");
  root.Children().emplace_back("Vol1");
  root.Children()[0].Children().emplace_back("Extra");
  root.Children().emplace_back("Vol 2");

  EXPECT_EQ(FindFolderItem(root, ""), &root);
  EXPECT_EQ(FindFolderItem(root, "Vol1/Extra/"), &root.Children()[0].Children()[0]);
  EXPECT_EQ(FindFolderItem(root, "./Vol 2"), &root.Children()[1]);
  EXPECT_EQ(FindFolderItem(root, "Extra"), nullptr);
  EXPECT_EQ(FindFolderItem(root, "vol1"), nullptr);

  FindFolderItem(root, "Vol1/Extra")->SetChecked(false);
  const FolderItem copy = root;
  EXPECT_FALSE(copy.Children()[0].Children()[0].IsChecked());
  EXPECT_TRUE(copy.Children()[0].IsChecked());
}

}  // namespace
