#ifndef VELLORA_CLI_STOP_SIGNALS_H
#define VELLORA_CLI_STOP_SIGNALS_H

// The signals that ask the command line to stop: SIGINT (Ctrl-C), SIGTERM
// (kill, a service manager) and SIGHUP (the terminal went away). They are
// blocked in every thread and taken by the main loop alone, which decides
// what a stop means: a worker thread that took one would end the program in
// the middle of writing a page.

// Blocks the stop signals in the calling thread; call before any thread
// exists, so that every thread inherits the mask.
void BlockStopSignals();

// Waits up to `milliseconds` for a stop signal; the signal, or 0.
int WaitForStopSignal(int milliseconds);

#endif
