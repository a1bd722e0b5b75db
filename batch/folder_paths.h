#ifndef VELLORA_BATCH_FOLDER_PATHS_H
#define VELLORA_BATCH_FOLDER_PATHS_H

#include <string>

// Paths are plain strings joined with "/", so a folder's name travels
// byte for byte from the listing to the tree and back into a path.

// `folder` + "/" + `name`, with no doubled separator when `folder` ends in one.
std::string JoinPath(const std::string& folder, const std::string& name);

// `folder` without trailing separators; "/" stays "/".
std::string WithoutTrailingSeparators(const std::string& folder);

// The folder's own name, its last path component: "Series" for
// "/scans/Series" and for "/scans/Series/"; "/" for the root.
std::string FolderLeafName(const std::string& folder);

// The output root used unless the user picks one: the source folder's path
// directly followed by "_Processed", a sibling of the source folder
// ("/scans/Series" gives "/scans/Series_Processed").
std::string DefaultOutputFolder(const std::string& sourceFolder);

#endif
