#include "engine/settings_check.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine_test_support.h"

namespace {

struct CheckCase {
  const char* name;
  std::function<void(PageSettings&)> change;
  const char* problem;  // part of the message; nullptr: usable
};

// Settings no reader lets in can still be made by code; a run refuses them
// before its first page rather than write every page as one gray.
TEST(CheckPageSettings, RefusesGrayTablesThatWouldMakeSolidPages) {
  const CheckCase cases[] = {
      {"the defaults", [](PageSettings&) {}, nullptr},
      {"two levels", [](PageSettings& s) { s.targetPixels = {0, 255}; }, nullptr},
      {"empty", [](PageSettings& s) { s.targetPixels.clear(); }, "is empty"},
      {"one level", [](PageSettings& s) { s.targetPixels = {0}; }, "one level only"},
      {"one level thrice", [](PageSettings& s) { s.targetPixels = {0, 0, 0}; },
       "one level only"},
      {"one level by its low 8 bits", [](PageSettings& s) { s.targetPixels = {17, 273}; },
       "one level only"},
      {"one level, colours kept",
       [](PageSettings& s) {
         s.targetPixels = {0};
         s.keepOriginalColors = true;
       },
       nullptr},
      {"empty, colour pictures kept",
       [](PageSettings& s) {
         s.targetPixels.clear();
         s.keepColorPictures = true;
       },
       nullptr},
  };
  for (const CheckCase& c : cases) {
    PageSettings settings = DefaultSettings();
    c.change(settings);
    const auto problem = CheckPageSettings(settings);
    if (!c.problem) {
      EXPECT_EQ(problem, std::nullopt) << c.name;
    } else {
      ASSERT_TRUE(problem.has_value()) << c.name;
      EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
    }
  }
}

}  // namespace
