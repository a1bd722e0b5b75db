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

// True when `folder`, or the nearest of its parents that exists, lies
// inside `ancestor` (or is it), links followed.
bool LiesInside(const std::string& folder, const std::string& ancestor) {
  FolderIdentity wanted;
  if (!IdentifyFolder(ancestor, wanted)) return false;
  boost::system::error_code error;
  boost::filesystem::path path = boost::filesystem::weakly_canonical(folder, error);
  if (error) path = folder;
  for (; !path.empty(); path = path.parent_path()) {
    FolderIdentity identity;
    if (IdentifyFolder(path.string(), identity) && identity == wanted) return true;
    if (path == path.root_path()) break;
  }
  return false;
}

}  // namespace

std::optional<std::string> CheckOutputRoot(const std::string& sourceFolder,
                                           const std::string& outputFolder,
                                           const FolderItem& tree) {
  if (IsSameFolder(outputFolder, sourceFolder)) return "Don't convert into the source directory!";
  if (LiesInside(outputFolder, sourceFolder)) {
    return (boost::format("Can not convert into %1%: it is inside the source folder %2%, and the "
                          "next run would convert its own output. Please choose another output "
                          "folder!") %
            outputFolder % sourceFolder)
        .str();
  }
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

