#include "batch/folder_item.h"

#include <algorithm>

#include <boost/algorithm/string/split.hpp>

FolderItem::FolderItem(std::string name, Kind kind, int pageCount)
    : m_name(std::move(name)), m_kind(kind), m_pageCount(pageCount) {}

FolderItem::FolderItem(const FolderItem& other)
    : m_name(other.m_name),
      m_kind(other.m_kind),
      m_pageCount(other.m_pageCount),
      m_listing(other.m_listing),
      m_checked(other.IsChecked()),
      m_children(other.m_children) {}

FolderItem::FolderItem(FolderItem&& other) noexcept
    : m_name(std::move(other.m_name)),
      m_kind(other.m_kind),
      m_pageCount(other.m_pageCount),
      m_listing(std::move(other.m_listing)),
      m_checked(other.IsChecked()),
      m_children(std::move(other.m_children)) {}

FolderItem& FolderItem::operator=(const FolderItem& other) {
  if (this != &other) {
    m_name = other.m_name;
    m_kind = other.m_kind;
    m_pageCount = other.m_pageCount;
    m_listing = other.m_listing;
    SetChecked(other.IsChecked());
    m_children = other.m_children;
  }
  return *this;
}

FolderItem& FolderItem::operator=(FolderItem&& other) noexcept {
  if (this != &other) {
    m_name = std::move(other.m_name);
    m_kind = other.m_kind;
    m_pageCount = other.m_pageCount;
    m_listing = std::move(other.m_listing);
    SetChecked(other.IsChecked());
    m_children = std::move(other.m_children);
  }
  return *this;
}

FolderItem* FindFolderItem(FolderItem& root, const std::string& relativePath) {
  std::vector<std::string> names;
  boost::algorithm::split(names, relativePath, [](char c) { return c == '/'; });
  FolderItem* item = &root;
  for (const std::string& name : names) {
    if (name.empty() || name == ".") continue;
    auto& children = item->Children();
    auto found = std::find_if(children.begin(), children.end(),
                              [&name](const FolderItem& child) { return child.Name() == name; });
    if (found == children.end()) return nullptr;
    item = &*found;
  }
  return item;
}
