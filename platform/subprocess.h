#ifndef VELLORA_PLATFORM_SUBPROCESS_H
#define VELLORA_PLATFORM_SUBPROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

// Starting outside programs (POSIX). A program is started straight from an
// argument vector, never through a shell, so every argument reaches it as
// one word exactly as given: quotes, blanks, a leading dash, ";" or "$(...)"
// mean nothing special.

struct SubprocessRequest {
  // arguments[0] is the program's path, used as it stands (no PATH search).
  std::vector<std::string> arguments;
  // The child's current folder; empty keeps the caller's.
  std::string workingFolder;
  // Runs the child under the idle scheduling class, and at nice 19 for where
  // a sandbox refuses that class, so it only takes processor time nobody
  // else wants.
  bool idlePriority = true;
};

// How a started program ended.
struct SubprocessOutcome {
  bool exited = false;     // it returned from main or called exit
  int exitStatus = 0;      // valid when exited
  int signalNumber = 0;    // the signal that killed it, when it did not exit
  std::string errorTail;   // the last line it wrote to its error output, if any

  bool Succeeded() const { return exited && exitStatus == 0; }
  // "exit status 3", "killed by signal 9 (Killed)", plus the error line.
  std::string Describe() const;
};

// One child process. Its standard input and output are /dev/null; its error
// output goes to an unnamed temporary file so that a failure can be told
// with the program's own last words, whatever the amount it writes. Move
// only. A process still running when the object dies is waited for, so no
// child is left behind unreaped.
class Subprocess {
 public:
  // Never throws for a program that cannot be started: Started() is then
  // false and StartError() says why.
  static Subprocess Start(const SubprocessRequest& request);

  Subprocess(Subprocess&& other) noexcept;
  Subprocess& operator=(Subprocess&& other) noexcept;
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;
  ~Subprocess();

  bool Started() const { return m_pid > 0; }
  const std::string& StartError() const { return m_startError; }
  // The start failed because the arguments (with the environment) exceed
  // what the system takes for one program: fewer arguments may work.
  bool ArgumentListTooLong() const;

  // Blocks until the process has ended, with no time limit. Call once, and
  // only when Started().
  SubprocessOutcome Wait();

 private:
  Subprocess() = default;
  void WaitQuietly();
  void CloseErrorFile();

  pid_t m_pid = -1;
  int m_errorFd = -1;
  int m_startErrno = 0;
  std::string m_startError;
};

#endif
