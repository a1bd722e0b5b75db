#ifndef VELLORA_PLATFORM_SUBPROCESS_H
#define VELLORA_PLATFORM_SUBPROCESS_H

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starting outside programs (POSIX). A program is started straight from an
// argument vector, never through a shell, so every argument reaches it as
// one word exactly as given: quotes, blanks, a leading dash, ";" or "$(...)"
// mean nothing special.
//
// Each child leads a process group of its own. A terminal's Ctrl-C goes to
// the foreground process group, which is then Vellora alone: Vellora decides
// what a stop means for its children and ends them itself, and whatever a
// child starts in turn is ended with it, since signals go to the group.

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
  std::string errorOutput; // the end of its error output (about 2 KB), in whole lines

  bool Succeeded() const { return exited && exitStatus == 0; }
  // "exit status 3", "killed by signal 9 (Killed)", plus the error line.
  // Safe to call from several threads at once.
  std::string Describe() const;
};

// One child process. Its standard input and output are /dev/null; its error
// output goes to an unnamed temporary file so that a failure can be told
// with the program's own last words, whatever the amount it writes. Move
// only; one thread at a time. A process still running when the object dies
// (or is assigned over) has its group killed (SIGKILL) and is reaped, so no
// child outlives its owner, and none is left a zombie: an owner that lets go
// of a running child no longer wants its work.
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

  // True from a start that worked until the process is reaped.
  bool Started() const { return m_pid > 0; }
  const std::string& StartError() const { return m_startError; }
  // The start failed because the arguments (with the environment) exceed
  // what the system takes for one program: fewer arguments may work.
  bool ArgumentListTooLong() const;

  // The same, under the name that fits once it has started: not yet reaped,
  // so its process id (and group id) is still its own.
  bool Running() const { return m_pid > 0; }
  // The child's process id, which is also its process group's id; -1 once
  // reaped or when it never started.
  pid_t Id() const { return m_pid; }

  // Blocks until the process has ended, with no time limit. Without
  // Started() it tells the start error.
  SubprocessOutcome Wait();
  // Does not block: the outcome when the process has ended (it is then
  // reaped, and Running() is false), nothing while it still runs.
  std::optional<SubprocessOutcome> TryWait();
  // SIGTERM, SIGKILL to the child's whole process group; nothing once it
  // has been reaped.
  void Terminate();
  void Kill();
  // Ends the process: Terminate(), up to `grace` for the group's leader to
  // end, then Kill(); then reaps it. Returns within about `grace`.
  SubprocessOutcome Stop(std::chrono::milliseconds grace);

 private:
  Subprocess() = default;
  void SignalGroup(int signalNumber);
  SubprocessOutcome Reaped(int status);
  void KillAndReap();
  void CloseErrorFile();

  pid_t m_pid = -1;
  int m_errorFd = -1;
  int m_startErrno = 0;
  std::string m_startError;
};

#endif
