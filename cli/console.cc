#include "cli/console.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

Console::Console(bool terminal) : m_terminal(terminal) {}

void Console::ShowProgress(const ProgressSnapshot& progress) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_terminal) {
    std::string line = FormatProgressBar(progress, Columns());
    if (!m_status.empty() && static_cast<int>(line.size() + m_status.size() + 2) < Columns()) {
      line += "  " + m_status;
    }
    std::fprintf(stdout, "\r%s\x1b[K", line.c_str());
    std::fflush(stdout);
    m_barShown = true;
  } else if (progress.done != m_lastDone) {
    std::fprintf(stdout, "%s\n", FormatProgressLine(progress).c_str());
    std::fflush(stdout);
  }
  m_lastDone = progress.done;
}

void Console::ShowStatus(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The run ends by blanking its status; a blank line says nothing.
  const bool blank = text.find_first_not_of(' ') == std::string::npos;
  m_status = blank ? std::string() : text;
  if (!m_terminal && !blank) {
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
  }
}

void Console::PrintLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
  std::fprintf(stdout, "%s\n", text.c_str());
  std::fflush(stdout);
}

void Console::PrintError(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
  std::fprintf(stderr, "vellora-cli: %s\n", text.c_str());
  std::fflush(stderr);
}

void Console::EndProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_barShown) std::fprintf(stdout, "\n");
  std::fflush(stdout);
  m_barShown = false;
}

void Console::ClearBar() {
  if (!m_barShown) return;
  std::fprintf(stdout, "\r\x1b[K");
  std::fflush(stdout);
  m_barShown = false;
}

int Console::Columns() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}
