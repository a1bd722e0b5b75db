#ifndef VELLORA_CLI_STOPPABLE_IO_H
#define VELLORA_CLI_STOPPABLE_IO_H

#include <string>

#include "cli/console_stop_signals.h"

// Reading and writing the files the user names for the settings, in a way
// a stop signal interrupts. Any of them may be a FIFO with nobody at the
// other end, or standard output a pipe nobody reads: a plain open() or
// write() would wait for ever, and Ctrl-C with it. So every file is opened
// without waiting and every wait is a poll together with the stop signals.

struct ReadOutcome {
  std::string bytes;   // what was read, all of the file when nothing failed
  int openError = 0;   // errno of open(): nothing was read
  int readError = 0;   // errno of read(), after `bytes`
  int stopSignal = 0;  // the stop signal that came while waiting, taken
};

// The whole of `path`: a regular file, or a FIFO until its writer closes it.
// Not the disk seam's ReadWholeFile, which refuses a FIFO: what the user
// names here may well be one.
ReadOutcome ReadNamedFile(const std::string& path, ConsoleStopSignals& signals);

struct WriteOutcome {
  int error = 0;       // errno of the open() or write() that failed
  int stopSignal = 0;  // the stop signal that came while waiting, taken
};

// Writes `text` into `path` as it is (a FIFO, a character device), never
// creating or replacing it. A FIFO without a reader is tried again every
// 50 ms until one comes or a stop signal does.
WriteOutcome WriteThroughFile(const std::string& path, const std::string& text,
                              ConsoleStopSignals& signals);

// Writes `text` to the open descriptor `fd` (standard output).
WriteOutcome WriteToFd(int fd, const std::string& text, ConsoleStopSignals& signals);

#endif
