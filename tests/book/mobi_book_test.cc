// A dual Kindle book (.mobi) as libmobi's mobitool reads it: both parts
// open, the KF8 part gives one document per page and the KF7 part one, both
// see every image and a table of contents with an entry per page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/book/book_test_support.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
};

// Runs the command through the shell with its error output joined to the rest, so callers must
// quote paths. The status stays -1 if the pipe cannot be opened or the shell does not exit
// normally.
Ran RunTool(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) ran.out.append(buffer, got);
  const int status = ::pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

int CountFiles(const std::string& folder, const std::string& ending) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The length is checked first, because the unsigned subtraction below would wrap for a name
    // shorter than the ending.
    if (name.size() >= ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      ++count;
    }
  }
  return count;
}

int Occurrences(const std::string& text, const std::string& word) {
  int count = 0;
  // Moves on by one character, not by the word's length, so overlapping matches count: aa occurs
  // twice in aaa.
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

TEST(MobiBook, BothPartsOpenInLibmobiWithEveryPageAndATableOfContents) {
  TempFolder folder;
  // The space in the name is there for the shell as well, so each command below puts the path in
  // quotes.
  const std::string book = folder.path() + "/Vol 1.mobi";
  BookInfo info;
  info.title = "Vol 1";
  info.rightToLeft = true;
  info.writer = "Ana Li";
  info.languageIso = "ja";
  info.screenWidth = 600;
  info.screenHeight = 800;
  WriteBook(BookFormat::kMobi, book, info, ThreePages());

  const Ran opened = RunTool("mobitool '" + book + "'");
  ASSERT_EQ(opened.status, 0) << opened.out;
  EXPECT_NE(opened.out.find("Mobi version: 8 (hybrid with version 6)"), std::string::npos) << opened.out;
  const Ran kf8 = RunTool("mobitool -i '" + book + "'");
  ASSERT_EQ(kf8.status, 0) << kf8.out;
  EXPECT_NE(kf8.out.find("Document type (501): PDOC"), std::string::npos);
  EXPECT_NE(kf8.out.find("Original resolution (126): 600x800"), std::string::npos);
  EXPECT_NE(kf8.out.find("Page progression direction (527): rtl"), std::string::npos);
  EXPECT_NE(kf8.out.find("Creator (100): Ana Li"), std::string::npos);
  EXPECT_NE(kf8.out.find("Language (524): ja"), std::string::npos);

  struct Part {
    const char* option;
    int documents;
  };
  // Without an option mobitool unpacks the part with one document per page, with -7 the one with a
  // single document. The option is also part of the folder's name, so the second count does not
  // include the first part's files.
  for (const Part part : {Part{"", 3}, Part{"-7 ", 1}}) {
    SCOPED_TRACE(part.option);
    const std::string out = folder.path() + "/source" + part.option;
    fs::create_directories(out);
    const Ran source = RunTool(std::string("mobitool ") + part.option + "-s -o '" + out + "' '" + book + "'");
    ASSERT_EQ(source.status, 0) << source.out;
    EXPECT_EQ(CountFiles(out, ".html"), part.documents);
    // The pages' stand-ins and the thumbnail.
    EXPECT_EQ(CountFiles(out, ".jpg"), 4);
    std::string ncx;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
      if (entry.path().extension() == ".ncx") ncx = FileBytes(entry.path().string());
    }
    // Only opening tags match, as a closing one has a slash after the bracket. If no .ncx file was
    // found the text is empty and the count is 0.
    EXPECT_EQ(Occurrences(ncx, "<navPoint"), 3) << ncx;
  }
}

// A personal document carries no ASIN; a book takes one to be shelved
// under Books.
TEST(MobiBook, IsAPersonalDocumentUnlessSetToBeABook) {
  struct Case {
    const char* type;
    bool asin;
  };
  for (const Case c : {Case{"PDOC", false}, Case{"EBOK", true}}) {
    SCOPED_TRACE(c.type);
    TempFolder folder;
    const std::string book = folder.path() + "/b.mobi";
    BookInfo info;
    info.title = "B";
    info.kindleBookType = c.type;
    WriteBook(BookFormat::kMobi, book, info, ThreePages());
    const Ran read = RunTool("mobitool -i '" + book + "'");
    ASSERT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(Occurrences(read.out, std::string("Document type (501): ") + c.type), 1) << read.out;
    // Compares two truth values, so an ASIN on a personal document fails just as a missing one on
    // a book does.
    EXPECT_EQ(read.out.find("ASIN (113)") != std::string::npos, c.asin);
    EXPECT_NE(read.out.find("Orientation lock (124): portrait"), std::string::npos);
    // The offset counts from the first image: the three pages take 0 to 2, which leaves 3 for the
    // thumbnail.
    EXPECT_NE(read.out.find("Thumbnail offset (202): 3"), std::string::npos);
  }
}

// Two writes from equal input must match byte for byte, so nothing taken from the clock, a random
// source or the output's file name may end up in the book.
TEST(MobiBook, TheSameBookGivesTheSameBytes) {
  TempFolder folder;
  BookInfo info;
  info.title = "Same";
  info.screenWidth = 40;
  info.screenHeight = 50;
  WriteBook(BookFormat::kMobi, folder.path() + "/a.mobi", info, ThreePages());
  WriteBook(BookFormat::kMobi, folder.path() + "/b.mobi", info, ThreePages());
  EXPECT_EQ(FileBytes(folder.path() + "/a.mobi"), FileBytes(folder.path() + "/b.mobi"));
}

}  // namespace
