#include "source/archive_reading_order.h"

#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace {

class ReadingOrderReader {
 public:
  ReadingOrderReader(const ArchiveInput& archive, const std::vector<ArchiveEntryInfo>& pages,
                     std::size_t heldByteLimit,
                     const std::function<bool(int, ArchivePageData)>& deliver)
      : m_archive(archive), m_pages(pages), m_heldByteLimit(heldByteLimit), m_deliver(deliver) {
    for (int position = 0; position < PageCount(); ++position) {
      m_positionOfEntry[Page(position).index] = position;
      m_unread.insert(position);
    }
  }

  void Run() {
    while (m_next < PageCount() && !m_stopped) {
      const int firstOfPass = m_next;
      Pass();
      // Every pass hands over at least the page whose turn it was; should
      // one ever fail to, that page and the pages stored after it are taken
      // as out of reach rather than read again and again.
      if (!m_stopped && m_next == firstOfPass) {
        BreakOff(Page(m_next).index, "the archive ends before this page");
        DrainSettled();
      }
    }
  }

 private:
  int PageCount() const { return static_cast<int>(m_pages.size()); }
  const ArchiveEntryInfo& Page(int position) const {
    return m_pages[static_cast<std::size_t>(position)];
  }

  // One pass over the archive for the pages not read yet or let go.
  void Pass() {
    std::vector<ArchiveEntryInfo> wanted;
    for (const int position : m_unread) wanted.push_back(Page(position));
    ArchivePageStream stream(m_archive, std::move(wanted));
    while (std::optional<ArchivePageData> data = stream.Next()) {
      if (data->fatal) {
        BreakOff(data->entry.index, data->error.value_or("the archive ends before this page"));
        DrainSettled();
        return;
      }
      const auto found = m_positionOfEntry.find(data->entry.index);
      if (found == m_positionOfEntry.end()) continue;  // not asked for: cannot happen
      const int position = found->second;
      if (m_unread.erase(position) == 0) continue;  // settled already: cannot happen
      if (position == m_next) {
        if (!Deliver(std::move(*data)) || !DrainSettled()) return;
      } else {
        Hold(position, std::move(*data));
      }
    }
  }

  // The archive broke off before the entry at `index`: the pages stored
  // from there on fail with `reason`. Those stored before it were read in
  // this pass; the ones let go are read again in the next, which stops
  // short of the break.
  void BreakOff(int index, const std::string& reason) {
    for (auto it = m_unread.begin(); it != m_unread.end();) {
      if (Page(*it).index >= index) {
        m_broken.emplace(*it, reason);
        it = m_unread.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Every held or failed page whose turn has come, in turn.
  bool DrainSettled() {
    while (m_next < PageCount() && !m_stopped) {
      ArchivePageData page;
      if (const auto held = m_held.find(m_next); held != m_held.end()) {
        page = std::move(held->second);
        m_heldBytes -= page.bytes.size();
        m_held.erase(held);
      } else if (const auto broken = m_broken.find(m_next); broken != m_broken.end()) {
        page.entry = Page(m_next);
        page.error = std::move(broken->second);
        m_broken.erase(broken);
      } else {
        return true;
      }
      if (!Deliver(std::move(page))) return false;
    }
    return !m_stopped;
  }

  bool Deliver(ArchivePageData page) {
    if (!m_deliver(m_next++, std::move(page))) m_stopped = true;
    return !m_stopped;
  }

  // Holds a page read before its turn, letting pages further ahead go to
  // make room; a page that does not fit is read again in the next pass.
  void Hold(int position, ArchivePageData page) {
    const std::size_t bytes = page.bytes.size();
    while (m_heldBytes + bytes > m_heldByteLimit && !m_held.empty() &&
           std::prev(m_held.end())->first > position) {
      const auto farthest = std::prev(m_held.end());
      m_heldBytes -= farthest->second.bytes.size();
      m_unread.insert(farthest->first);
      m_held.erase(farthest);
    }
    if (m_heldBytes + bytes > m_heldByteLimit) {
      m_unread.insert(position);
      return;
    }
    m_heldBytes += bytes;
    m_held.emplace(position, std::move(page));
  }

  const ArchiveInput& m_archive;
  const std::vector<ArchiveEntryInfo>& m_pages;
  const std::size_t m_heldByteLimit;
  const std::function<bool(int, ArchivePageData)>& m_deliver;
  std::map<int, int> m_positionOfEntry;  // an entry's index in the archive: its position
  // Each position not handed over yet is in one of these three.
  std::set<int> m_unread;                  // still to read
  std::map<int, ArchivePageData> m_held;   // read before its turn
  std::map<int, std::string> m_broken;     // out of reach: why
  std::size_t m_heldBytes = 0;
  int m_next = 0;  // the position whose turn it is
  bool m_stopped = false;
};

}  // namespace

void ReadArchiveInReadingOrder(const std::string& archivePath,
                               const std::vector<ArchiveEntryInfo>& pages,
                               std::size_t heldByteLimit,
                               const std::function<bool(int position, ArchivePageData page)>& deliver) {
  ReadArchiveInReadingOrder(ArchiveInput::File(archivePath), pages, heldByteLimit, deliver);
}

void ReadArchiveInReadingOrder(const ArchiveInput& archive,
                               const std::vector<ArchiveEntryInfo>& pages,
                               std::size_t heldByteLimit,
                               const std::function<bool(int position, ArchivePageData page)>& deliver) {
  ReadingOrderReader(archive, pages, heldByteLimit, deliver).Run();
}
