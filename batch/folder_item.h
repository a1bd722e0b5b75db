#ifndef VELLORA_BATCH_FOLDER_ITEM_H
#define VELLORA_BATCH_FOLDER_ITEM_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// One folder of the source tree: the work list of a conversion run. A front
// end shows the tree (a tree control, or a command line's --exclude) and
// lets the user uncheck folders; the run reads an item's check state when it
// reaches the item, so unchecking a folder not yet reached still counts.
//
// Threads: the check state may be changed on one thread (the window's) while
// a run reads it on another. Everything else (names, the children and their
// order) is fixed once ScanFolderTree has built the tree and must not be
// changed while a run uses it, so pointers to items stay valid.
class PageSource;

class FolderItem {
 public:
  // A folder of pages, or a book in one file (a comic archive or a PDF,
  // source/archive_name.h): both are books to the run.
  enum class Kind { kFolder, kBookFile };

  explicit FolderItem(std::string name, Kind kind = Kind::kFolder, int pageCount = 0);
  FolderItem(const FolderItem& other);
  FolderItem(FolderItem&& other) noexcept;
  FolderItem& operator=(const FolderItem& other);
  FolderItem& operator=(FolderItem&& other) noexcept;
  ~FolderItem() = default;

  // The folder's own name exactly as the file system gives it (the last
  // component of its path); the run joins it to the parent's path to find
  // the folder again.
  const std::string& Name() const { return m_name; }

  bool IsBookFile() const { return m_kind == Kind::kBookFile; }

  // The book's own pages as the scan counted them (not its children's).
  int PageCount() const { return m_pageCount; }
  // A book in one file: the scan's listing of it, which the run takes
  // while the file is unchanged (PageSource::StillAsListed); shared by the
  // copies of the tree, and never changed.
  const std::shared_ptr<const PageSource>& Listing() const { return m_listing; }
  void SetListing(std::shared_ptr<const PageSource> listing) { m_listing = std::move(listing); }

  // New items are checked.
  bool IsChecked() const { return m_checked.load(std::memory_order_relaxed); }
  void SetChecked(bool checked) { m_checked.store(checked, std::memory_order_relaxed); }

  // The subfolders in natural order of their names, then the book files of
  // the folder in natural order (a book file has no children).
  const std::vector<FolderItem>& Children() const { return m_children; }
  std::vector<FolderItem>& Children() { return m_children; }

 private:
  std::string m_name;
  Kind m_kind = Kind::kFolder;
  int m_pageCount = 0;
  std::shared_ptr<const PageSource> m_listing;
  std::atomic<bool> m_checked{true};
  std::vector<FolderItem> m_children;
};

// The item reached from `root` by the folder names of `relativePath`
// ("Vol1/Extra"; "." and empty components are passed over), or nullptr when
// no such item exists. An empty path gives `root`.
FolderItem* FindFolderItem(FolderItem& root, const std::string& relativePath);

#endif
