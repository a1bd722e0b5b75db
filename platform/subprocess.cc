#include "platform/subprocess.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include <boost/format.hpp>

extern char** environ;

namespace {

// Frees the spawn attributes and file actions however the start ends.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
};

// An unnamed file for the child's error output. A file rather than a pipe:
// several children run side by side and are waited for one after the other,
// and a pipe nobody reads would stall a talkative child.
int OpenErrorFile() {
  const char* folder = std::getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  int fd = open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = std::string(folder) + "/vellora-stderr-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// The last 2 KB of the error output; `cut` when there was more before.
std::string TailOf(int fd, bool& cut) {
  cut = false;
  constexpr off_t kTailBytes = 2048;
  const off_t size = lseek(fd, 0, SEEK_END);
  if (size <= 0) return {};
  const off_t from = size > kTailBytes ? size - kTailBytes : 0;
  std::string tail(static_cast<size_t>(size - from), '\0');
  const ssize_t got = pread(fd, tail.data(), tail.size(), from);
  if (got <= 0) return {};
  tail.resize(static_cast<size_t>(got));
  cut = from > 0;
  return tail;
}

// The tail from its first whole line on.
std::string WholeLinesOf(std::string tail, bool cut) {
  if (cut) {
    const size_t start = tail.find('\n');
    tail.erase(0, start == std::string::npos ? tail.size() : start + 1);
  }
  return tail;
}

std::string LastLineOf(std::string tail) {
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' ')) {
    tail.pop_back();
  }
  const size_t start = tail.find_last_of('\n');
  std::string line = start == std::string::npos ? tail : tail.substr(start + 1);
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : line.substr(first);
}

int SpawnChild(pid_t& pid, const SubprocessRequest& request, int errorFd) {
  SpawnSetup setup;
  // The front end may block or catch signals for its own threads; the child
  // starts with the usual defaults.
  sigset_t noSignals;
  sigemptyset(&noSignals);
  posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  // A group of its own (its id is the child's): see the header.
  posix_spawnattr_setpgroup(&setup.attributes, 0);
  posix_spawnattr_setflags(&setup.attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (errorFd >= 0) {
    posix_spawn_file_actions_adddup2(&setup.actions, errorFd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The child needs only its three standard streams; whatever else this
  // process has open (a window system socket, a pipe of its own caller) is
  // not the child's business.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (!request.workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingFolder.c_str());
  }

  std::vector<char*> argv;
  argv.reserve(request.arguments.size() + 1);
  for (const std::string& argument : request.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
}

// A child takes the scheduling class and nice value of the thread that
// starts it, and posix_spawn cannot ask for the idle class. So a thread of
// its own lowers itself first and starts the child from there; the caller's
// thread keeps its priority, and the child is idle from its first instruction.
int SpawnIdleChild(pid_t& pid, const SubprocessRequest& request, int errorFd) {
  int error = 0;
  std::thread spawner([&] {
    // Either may be refused in a sandbox; the other still helps.
    sched_param parameters{};
    sched_setscheduler(0, SCHED_IDLE, &parameters);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    error = SpawnChild(pid, request, errorFd);
  });
  spawner.join();
  return error;
}

// Whether the process has ended, leaving it unreaped: while it is a zombie
// its id cannot go to another process, so its group can still be signalled
// without hitting a stranger.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  int result;
  do {
    result = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (result < 0 && errno == EINTR);
  // An error means there is nothing left to wait for either.
  return result < 0 || info.si_pid == pid;
}

}  // namespace

std::string SubprocessOutcome::Describe() const {
  std::string text;
  if (exited) {
    text = (boost::format("exit status %1%") % exitStatus).str();
  } else if (signalNumber != 0) {
    // strsignal may share one buffer between threads; this is a constant text.
    const char* description = sigdescr_np(signalNumber);
    text = (boost::format("killed by signal %1% (%2%)") % signalNumber %
            (description ? description : "unknown signal")).str();
  }
  if (!errorTail.empty()) text += text.empty() ? errorTail : ": " + errorTail;
  return text;
}

Subprocess Subprocess::Start(const SubprocessRequest& request) {
  Subprocess process;
  if (request.arguments.empty()) {
    process.m_startErrno = EINVAL;
    process.m_startError = "no program given";
    return process;
  }
  process.m_errorFd = OpenErrorFile();
  const int error = request.idlePriority
                        ? SpawnIdleChild(process.m_pid, request, process.m_errorFd)
                        : SpawnChild(process.m_pid, request, process.m_errorFd);
  if (error != 0) {
    process.m_pid = -1;
    process.m_startErrno = error;
    process.m_startError = (boost::format("can not start %1%: %2%") % request.arguments[0] %
                            std::strerror(error)).str();
    process.CloseErrorFile();
    return process;
  }
  return process;
}

Subprocess::Subprocess(Subprocess&& other) noexcept
    : m_pid(other.m_pid),
      m_errorFd(other.m_errorFd),
      m_startErrno(other.m_startErrno),
      m_startError(std::move(other.m_startError)) {
  other.m_pid = -1;
  other.m_errorFd = -1;
}

Subprocess& Subprocess::operator=(Subprocess&& other) noexcept {
  if (this != &other) {
    KillAndReap();
    CloseErrorFile();
    m_pid = other.m_pid;
    m_errorFd = other.m_errorFd;
    m_startErrno = other.m_startErrno;
    m_startError = std::move(other.m_startError);
    other.m_pid = -1;
    other.m_errorFd = -1;
  }
  return *this;
}

Subprocess::~Subprocess() {
  KillAndReap();
  CloseErrorFile();
}

bool Subprocess::ArgumentListTooLong() const { return m_startErrno == E2BIG; }

SubprocessOutcome Subprocess::Wait() {
  if (m_pid <= 0) {
    SubprocessOutcome outcome;
    outcome.errorTail = m_startError.empty() ? "the process was not running" : m_startError;
    return outcome;
  }
  int status = 0;
  pid_t result;
  do {
    result = waitpid(m_pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    const int error = errno;
    m_pid = -1;
    SubprocessOutcome outcome;
    outcome.errorTail = std::string("can not wait for the process: ") + std::strerror(error);
    return outcome;
  }
  return Reaped(status);
}

std::optional<SubprocessOutcome> Subprocess::TryWait() {
  if (m_pid <= 0) return Wait();
  int status = 0;
  pid_t result;
  do {
    result = waitpid(m_pid, &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return std::nullopt;
  if (result < 0) return Wait();  // tells the error the same way
  return Reaped(status);
}

void Subprocess::Terminate() { SignalGroup(SIGTERM); }

void Subprocess::Kill() { SignalGroup(SIGKILL); }

SubprocessOutcome Subprocess::Stop(std::chrono::milliseconds grace) {
  if (m_pid <= 0) return Wait();
  Terminate();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  auto pause = std::chrono::milliseconds(1);
  while (!HasEnded(m_pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
  // Also for a leader that did end: what it started may ignore SIGTERM.
  Kill();
  return Wait();
}

void Subprocess::SignalGroup(int signalNumber) {
  // Only while the leader is unreaped: until then its id is its group's.
  if (m_pid > 0) kill(-m_pid, signalNumber);
}

SubprocessOutcome Subprocess::Reaped(int status) {
  m_pid = -1;
  SubprocessOutcome outcome;
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signalNumber = WTERMSIG(status);
  }
  if (m_errorFd >= 0) {
    bool cut = false;
    const std::string tail = TailOf(m_errorFd, cut);
    outcome.errorTail = LastLineOf(tail);
    outcome.errorOutput = WholeLinesOf(tail, cut);
  }
  CloseErrorFile();
  return outcome;
}

void Subprocess::KillAndReap() {
  if (m_pid <= 0) return;
  Kill();
  int status = 0;
  while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

void Subprocess::CloseErrorFile() {
  if (m_errorFd >= 0) close(m_errorFd);
  m_errorFd = -1;
}
