#include "cli/console.h"

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

Console::Console(bool terminal, StandardOutput& out) : m_out(out), m_terminal(terminal) {}

void Console::ShowProgress(const ProgressSnapshot& progress) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_terminal) {
    std::string line = FormatProgressBar(progress, Columns());
    if (!m_status.empty() && static_cast<int>(line.size() + m_status.size() + 2) < Columns()) {
      line += "  " + m_status;
    }
    m_barShown = m_out.Write("\r" + line + "\x1b[K");
  } else if (progress.done != m_lastDone) {
    m_out.Write(FormatProgressLine(progress) + "\n");
  }
  m_lastDone = progress.done;
}

void Console::ShowStatus(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The run ends by blanking its status; a blank line says nothing.
  const bool blank = text.find_first_not_of(' ') == std::string::npos;
  m_status = blank ? std::string() : text;
  if (!m_terminal && !blank) {
    m_out.Write(text + "\n");
  }
}

void Console::PrintLine(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
  m_out.Write(text + "\n");
}

void Console::PrintError(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ClearBar();
  std::fprintf(stderr, "vellora-cli: %s\n", text.c_str());
  std::fflush(stderr);
}

void Console::EndProgress() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_barShown) m_out.Write("\n");
  m_barShown = false;
}

void Console::ClearBar() {
  if (!m_barShown) return;
  m_out.Write("\r\x1b[K");
  m_barShown = false;
}

int Console::Columns() const {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}
