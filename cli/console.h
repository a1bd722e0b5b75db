#ifndef VELLORA_CLI_CONSOLE_H
#define VELLORA_CLI_CONSOLE_H

#include <mutex>
#include <string>

#include "cli/progress_format.h"
#include "cli/standard_output.h"

// The command line's output, shared by the run's thread (problems, status
// texts) and the main thread (progress). On a terminal the progress is one
// bar line redrawn in place, which every other line first clears; elsewhere
// it is a plain line whenever the count changed. Results go to standard
// output (through `out`, which notes a failed write), errors and problems
// to standard error.
class Console {
 public:
  Console(bool terminal, StandardOutput& out);

  void ShowProgress(const ProgressSnapshot& progress);
  // The run's status text: beside the bar on a terminal, a line elsewhere.
  void ShowStatus(const std::string& text);
  void PrintLine(const std::string& text);
  void PrintError(const std::string& text);
  // Leaves the bar's last state on its own line.
  void EndProgress();

 private:
  void ClearBar();
  int Columns() const;

  std::mutex m_mutex;
  StandardOutput& m_out;
  const bool m_terminal;
  bool m_barShown = false;
  int m_lastDone = -1;
  std::string m_status;
};

#endif
