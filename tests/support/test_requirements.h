#ifndef VELLORA_TESTS_SUPPORT_TEST_REQUIREMENTS_H
#define VELLORA_TESTS_SUPPORT_TEST_REQUIREMENTS_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// What a test needs from outside the build: a program that scripts/setup.sh
// installs (epubcheck, xmllint...), or the shared corpus of real pages
// beside the project. Without it the test can show nothing. On a
// developer's machine it is then skipped, saying what is missing; where the
// environment variable CI is set (to anything but "", "0" or "false") it
// fails instead, so that a machine lacking what the suite needs is never
// green for the wrong reason. scripts/test.sh, the CI's entry point, sets CI.
//
//   if (!RequireTool("epubcheck")) return;
//   const std::string pages = RequireCorpus("pages");
//   if (pages.empty()) return;
namespace test_support {

inline bool RequirementsAreEnforced() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  const std::string value = ci;
  return !value.empty() && value != "0" && value != "false";
}

// Says that `what` is missing, as a failure with CI set and as a skip
// otherwise; always false, for the caller to return on.
inline bool Missing(const std::string& what) {
  if (RequirementsAreEnforced()) {
    ADD_FAILURE() << what << " is missing and CI is set (scripts/setup.sh installs the tools)";
  } else {
    [&what] { GTEST_SKIP() << what << " is missing"; }();
  }
  return false;
}

// Whether `program` is an executable file in a folder of PATH.
inline bool ProgramOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + program;
    if (std::filesystem::is_regular_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// True when `program` can be run; otherwise Missing (its Debian package named).
inline bool RequireTool(const std::string& program, const std::string& package = "") {
  if (ProgramOnPath(program)) return true;
  return Missing(program + " (Debian package " + (package.empty() ? program : package) + ")");
}

// The shared corpus (/work/shared/corpus, ../shared/corpus from the project).
inline std::string SharedCorpusFolder(const std::string& name) {
  return std::string(VELLORA_SOURCE_DIR) + "/../shared/corpus/" + name;
}

// The corpus folder `name` when it is there and holds something; otherwise
// Missing, and "".
inline std::string RequireCorpus(const std::string& name) {
  const std::string folder = SharedCorpusFolder(name);
  std::error_code error;
  if (std::filesystem::is_directory(folder, error) &&
      !std::filesystem::is_empty(folder, error) && !error) {
    return folder;
  }
  Missing("the shared corpus folder " + folder);
  return "";
}

}  // namespace test_support

#endif
