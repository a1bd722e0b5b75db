#ifndef VELLORA_TESTS_BATCH_OPEN_COUNTER_H
#define VELLORA_TESTS_BATCH_OPEN_COUNTER_H

#include <sys/inotify.h>
#include <unistd.h>

#include <map>
#include <string>

namespace test_support {

// Counts the opens of each watched file from the moment it is watched.
// inotify merges an event into the one before it when both are the same,
// so the closes and reads are watched too: they stand between two opens.
class OpenCounter {
 public:
  OpenCounter() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~OpenCounter() {
    if (m_fd >= 0) close(m_fd);
  }
  OpenCounter(const OpenCounter&) = delete;
  OpenCounter& operator=(const OpenCounter&) = delete;

  bool Watch(const std::string& path) {
    const int watch =
        inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_ACCESS);
    if (watch < 0) return false;
    m_paths[watch] = path;
    return true;
  }

  // The opens so far, by path: an event is queued by the open itself, so
  // every open before this call is in.
  std::map<std::string, int> Opens() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->mask & IN_OPEN) ++m_opens[m_paths[event->wd]];
        at += sizeof(inotify_event) + event->len;
      }
    }
    return m_opens;
  }

 private:
  int m_fd;
  std::map<int, std::string> m_paths;
  std::map<std::string, int> m_opens;
};

}  // namespace test_support

#endif
