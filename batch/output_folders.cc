#include "batch/output_folders.h"

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "batch/folder_identity.h"
#include "batch/folder_paths.h"

namespace fs = boost::filesystem;

namespace {

bool TreeHoldsFolder(const FolderItem& item, const std::string& itemPath,
                     const FolderIdentity& wanted) {
  FolderIdentity identity;
  if (IdentifyFolder(itemPath, identity) && identity == wanted) return true;
  for (const FolderItem& child : item.Children()) {
    if (TreeHoldsFolder(child, JoinPath(itemPath, child.Name()), wanted)) return true;
  }
  return false;
}

bool IsSameFolder(const std::string& left, const std::string& right) {
  if (WithoutTrailingSeparators(left) == WithoutTrailingSeparators(right)) return true;
  FolderIdentity leftIdentity;
  FolderIdentity rightIdentity;
  return IdentifyFolder(left, leftIdentity) && IdentifyFolder(right, rightIdentity) &&
         leftIdentity == rightIdentity;
}

}  // namespace

std::optional<std::string> CheckOutputRoot(const std::string& sourceFolder,
                                           const std::string& outputFolder,
                                           const FolderItem& tree) {
  if (IsSameFolder(outputFolder, sourceFolder)) return "Don't convert into the source directory!";
  const std::string rootOutput = RootOutputFolder(outputFolder, sourceFolder);
  FolderIdentity rootOutputIdentity;
  if (IdentifyFolder(rootOutput, rootOutputIdentity) &&
      TreeHoldsFolder(tree, sourceFolder, rootOutputIdentity)) {
    return (boost::format("Can not convert into %1%: the pages of %2% would be written into %3%, "
                          "which is one of the source folders. Please choose another output "
                          "folder!") %
            outputFolder % sourceFolder % rootOutput)
        .str();
  }
  return std::nullopt;
}

std::string RootOutputFolder(const std::string& outputFolder, const std::string& sourceFolder) {
  return JoinPath(outputFolder, FolderLeafName(sourceFolder));
}

CreatedFolder CreateChildOutputFolder(const std::string& outputRoot, const std::string& name) {
  const std::string base = JoinPath(outputRoot, name);
  CreatedFolder folder{base, std::nullopt};
  for (int n = 2;; ++n) {
    boost::system::error_code error;
    if (!fs::is_directory(fs::status(folder.path, error))) {
      // create_directory says false when a directory appeared meanwhile:
      // that one is not ours either, so the next name is tried.
      if (fs::create_directory(folder.path, error)) return folder;
      if (error) {
        folder.error = error.message();
        return folder;
      }
    }
    folder.path = base + "_" + std::to_string(n);
  }
}

std::optional<std::string> EnsureFolder(const std::string& folder) {
  boost::system::error_code error;
  fs::create_directory(folder, error);
  if (error) return error.message();
  return std::nullopt;
}

CreatedFolder CreateScratchFolder(const std::string& outputRoot) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    boost::system::error_code error;
    const std::string path = JoinPath(outputRoot, fs::unique_path("tmp.%%%%%%", error).string());
    if (error) return {path, error.message()};
    if (fs::create_directory(path, error)) return {path, std::nullopt};
    if (error) return {path, error.message()};
  }
  return {JoinPath(outputRoot, "tmp.*"), std::string("no free name for a scratch folder")};
}
