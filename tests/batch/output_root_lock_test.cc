#include "batch/output_root_lock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../support/faulty_disk.h"
#include "batch_test_support.h"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteText;

// One run holds a root until it lets go; another is refused meanwhile,
// with words a user can act on.
TEST(OutputRootLock, ARootIsHeldByOneRunAtATime) {
  TempFolder temp;
  SystemDisk disk;
  std::optional<OutputRootLock> first(std::in_place);
  ASSERT_EQ(OutputRootLock::Acquire(disk, temp.Path(), *first), std::nullopt);
  OutputRootLock second;
  EXPECT_EQ(OutputRootLock::Acquire(disk, temp.Path(), second),
            "another Vellora run is writing into " + temp.Path() + "; wait until it has ended");
  first.reset();
  EXPECT_EQ(OutputRootLock::Acquire(disk, temp.Path(), second), std::nullopt);
}

// What the disk refuses, and a link planted at the lock's name (never
// followed: what it points to is not touched), refuse the run.
TEST(OutputRootLock, ARefusedOrLinkedLockRefusesTheRun) {
  TempFolder temp;
  FaultyDisk readOnly({FaultyDisk::Call::kWrite, 1, EROFS, false});
  OutputRootLock lock;
  EXPECT_EQ(OutputRootLock::Acquire(readOnly, temp.Path(), lock),
            "can not lock " + temp.Path() + ": Read-only file system");

  WriteText(temp.Path() + "/theirs.txt", "the user's");
  ASSERT_EQ(::symlink("theirs.txt", (temp.Path() + "/" + OutputRootLock::kFileName).c_str()), 0);
  SystemDisk disk;
  EXPECT_EQ(OutputRootLock::Acquire(disk, temp.Path(), lock),
            "can not lock " + temp.Path() + ": " + std::strerror(ELOOP));
  EXPECT_EQ(ReadBytes(temp.Path() + "/theirs.txt"), "the user's");
}

}  // namespace
