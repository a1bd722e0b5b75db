
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "tests/support/page_files.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Lowers the file size limit for one test; the kernel then refuses writes
// beyond it with EFBIG, a real system failure in the middle of a file.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t saved_;
};

TEST(OutputFile, AppearsUnderItsNameOnlyWhenCommitted) {
  TempFolder folder;
  const std::string target = folder / "page.png";
  {
    OutputFile file(target);
    file.Write("abc", 3);
    file.Write("", 0);
    file.Write(std::string(200000, 'x').data(), 200000);  // beyond the buffer
    file.Write("def", 3);
    EXPECT_FALSE(FileExists(target));
    const std::string name = std::filesystem::path(file.temporaryPath()).filename().string();
    EXPECT_EQ(name.rfind("page.png.part-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("page.png.part-XXXXXX").size()) << name;
    EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{name});
    file.Commit();
  }
  EXPECT_EQ(ReadAll(target), "abc" + std::string(200000, 'x') + "def");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"page.png"});
}

TEST(OutputFile, TemporaryFileTakesTheUsualModeLessTheUmask) {
  TempFolder folder;
  for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
    Umask umask(mask);
    OutputFile file(folder / "page.png");
    struct stat status {};
    ASSERT_EQ(::stat(file.temporaryPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
  }
}

TEST(OutputFile, UncommittedLeavesNothingAndKeepsTheOldFile) {
  TempFolder folder;
  const std::string target = folder / "book.manga";
  WriteWholeFile(target, "old contents");
  {
    OutputFile file(target);
    file.Write("new", 3);
  }
  EXPECT_EQ(ReadAll(target), "old contents");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"book.manga"});

  WriteWholeFile(target, "new contents");
  EXPECT_EQ(ReadAll(target), "new contents");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"book.manga"});
}

struct FaultCase {
  int failingWrite;
  int error;
  const char* reason;
  bool diskFull;
};

class OutputFileFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OutputFileFault, FailsWithTheSystemsReasonAndLeavesTheOldFile) {
  const FaultCase fault = GetParam();
  TempFolder folder;
  const std::string target = folder / "book.manga_save";
  WriteWholeFile(target, "old contents");
  try {
    OutputFile file(target, WriteFault{fault.failingWrite, fault.error});
    for (int k = 0; k < 4; ++k) file.Write("0123456789", 10);
    file.Commit();
    FAIL() << "the injected fault did not fail the file";
  } catch (const WriteError& error) {
    EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(fault.reason), std::string::npos) << error.what();
    EXPECT_EQ(error.systemError(), fault.error);
    EXPECT_EQ(error.diskFull(), fault.diskFull);
  }
  EXPECT_EQ(ReadAll(target), "old contents");
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"book.manga_save"});
}

INSTANTIATE_TEST_SUITE_P(
    FirstMiddleLast, OutputFileFault,
    ::testing::Values(FaultCase{1, ENOSPC, "No space left on device", true},
                      FaultCase{2, EIO, "Input/output error", false},
                      FaultCase{4, EDQUOT, "Disk quota exceeded", true},
                      FaultCase{4, EIO, "Input/output error", false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      return "Write" + std::to_string(info.param.failingWrite) + "Errno" +
             std::to_string(info.param.error);
    });

TEST(OutputFile, AFailedFileCannotBeCommittedAfterAll) {
  TempFolder folder;
  const std::string target = folder / "page.png";
  OutputFile file(target, WriteFault{2, ENOSPC});
  file.Write("head", 4);
  EXPECT_THROW(file.Write("body", 4), WriteError);
  // A caller that swallowed the error must not get half a file in place.
  EXPECT_THROW(file.Commit(), PageError);
  EXPECT_FALSE(FileExists(target));
}

TEST(OutputFile, RealSystemFailuresKeepTheirErrno) {
  TempFolder folder;
  try {
    OutputFile file(folder / "missing-folder/page.png");
    FAIL() << "created a file in a folder that does not exist";
  } catch (const WriteError& error) {
    EXPECT_EQ(error.systemError(), ENOENT);
    EXPECT_NE(std::string(error.what()).find("No such file or directory"), std::string::npos);
  }

  const std::string target = folder / "big.bin";
  try {
    FileSizeLimit limit(100000);
    WriteWholeFile(target, std::string(300000, 'x'));
    FAIL() << "wrote beyond the file size limit";
  } catch (const WriteError& error) {
    EXPECT_EQ(error.systemError(), EFBIG);
    EXPECT_NE(std::string(error.what()).find("File too large"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(FolderEntries(folder.path()).empty());
}

TEST(OutputFile, AFolderAtTheTargetIsRefusedAtCommit) {
  TempFolder folder;
  const std::string target = folder / "page.png";
  std::filesystem::create_directories(target + "/inside");
  try {
    WriteWholeFile(target, "bytes");
    FAIL() << "renamed a file over a folder";
  } catch (const WriteError& error) {
    EXPECT_TRUE(error.systemError() == EISDIR || error.systemError() == ENOTEMPTY)
        << error.systemError();
  }
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"page.png"});
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

}  // namespace
