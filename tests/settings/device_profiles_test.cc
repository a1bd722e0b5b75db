#include "settings/device_profiles.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(DeviceProfiles, IdsAreUniqueAndSafeForCommandLinesAndFiles) {
  const std::regex idPattern("[a-z0-9]+(-[a-z0-9]+)*");
  std::set<std::string> seen;
  for (const DeviceProfile& p : DeviceProfiles()) {
    EXPECT_TRUE(std::regex_match(p.id, idPattern)) << p.id;
    EXPECT_TRUE(seen.insert(p.id).second) << "twice: " << p.id;
    EXPECT_NE(std::string(p.name), "") << p.id;
  }
  EXPECT_GE(seen.size(), 20u);
}

TEST(DeviceProfiles, SizesArePortraitScreenPixels) {
  for (const DeviceProfile& p : DeviceProfiles()) {
    EXPECT_LT(p.width, p.height) << p.id;
    EXPECT_GE(p.width, 600) << p.id;
    EXPECT_LE(p.height, 3000) << p.id;
  }
}

TEST(DeviceProfiles, FindsEachProfileByItsIdOnly) {
  for (const DeviceProfile& p : DeviceProfiles()) {
    EXPECT_EQ(FindDeviceProfile(p.id), &p) << p.id;
  }
  const DeviceProfile* paperwhite = FindDeviceProfile("kindle-paperwhite-5");
  ASSERT_NE(paperwhite, nullptr);
  EXPECT_EQ(paperwhite->width, 1236);
  EXPECT_EQ(paperwhite->height, 1648);
  for (const char* unknown : {"", "kindle", "Kindle-Paperwhite-5", "kindle-paperwhite-5 ",
                              "kindle-paperwhite-50"}) {
    EXPECT_EQ(FindDeviceProfile(unknown), nullptr) << '"' << unknown << '"';
  }
}

// Settings and the app name these ids directly; losing one breaks them.
TEST(DeviceProfiles, IdsOtherCodeLooksUpExistWithTheirScreens) {
  struct Expected {
    const char* id;
    int width;
    int height;
    bool color;
  };
  for (const Expected& e : {Expected{"kobo-clara-2e", 1072, 1448, false},
                            Expected{"kobo-libra-colour", 1264, 1680, true}}) {
    const DeviceProfile* p = FindDeviceProfile(e.id);
    ASSERT_NE(p, nullptr) << e.id;
    EXPECT_EQ(p->width, e.width) << e.id;
    EXPECT_EQ(p->height, e.height) << e.id;
    EXPECT_EQ(p->color, e.color) << e.id;
  }
}

TEST(DeviceProfiles, ListHasOneAlignedLinePerProfile) {
  const std::string text = DeviceListText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::istringstream lines(text);
  std::string line;
  std::size_t count = 0;
  std::size_t sizeColumn = std::string::npos;
  std::size_t nameColumn = std::string::npos;
  const auto& profiles = DeviceProfiles();
  while (std::getline(lines, line)) {
    ASSERT_LT(count, profiles.size());
    const DeviceProfile& p = profiles[count++];
    const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
    const std::regex shape(std::string("([a-z0-9-]+) {2,}([0-9]+x[0-9]+) {2,}(.+)"));
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
    EXPECT_EQ(parts[1], p.id);
    EXPECT_EQ(parts[2], size);
    EXPECT_EQ(parts[3], p.name);
    // Every line starts its size and its name in the same column.
    const std::size_t thisSize = static_cast<std::size_t>(parts.position(2));
    const std::size_t thisName = static_cast<std::size_t>(parts.position(3));
    if (sizeColumn == std::string::npos) {
      sizeColumn = thisSize;
      nameColumn = thisName;
    }
    EXPECT_EQ(thisSize, sizeColumn) << line;
    EXPECT_EQ(thisName, nameColumn) << line;
  }
  EXPECT_EQ(count, profiles.size());
}

}  // namespace
