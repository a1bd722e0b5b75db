#ifndef VELLORA_CLI_STANDARD_OUTPUT_H
#define VELLORA_CLI_STANDARD_OUTPUT_H

#include <atomic>
#include <string>

// Standard output as the command line writes it: every write is flushed and
// checked, and the first failure (a pipe whose reader went away, a full
// disk) is kept. After it nothing more is written there: a run takes it as
// a stop, and --help and the like end with an error instead of a status
// that says all went well. The caller keeps the writes apart (the console's
// lock); Failed may be asked from any thread.
class StandardOutput {
 public:
  StandardOutput() = default;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes and flushes `text`; false when this or an earlier write failed.
  bool Write(const std::string& text);
  bool Failed() const { return m_error.load() != 0; }
  // Standard output a pipe whose reader went away fails now, not at the
  // next write, which may be long in coming (pngcrush at work).
  void CheckReader();
  // Flushes and closes standard output; false when that or any write
  // before failed.
  bool Close();
  // Says on standard error, once, what failed: "vellora-cli: standard
  // output: No space left on device".
  void ReportFailure();

 private:
  void Keep(int error);

  std::atomic<int> m_error{0};
  std::atomic<bool> m_reported{false};
};

#endif
