#ifndef VELLORA_BATCH_LOCALE_PRIMING_H
#define VELLORA_BATCH_LOCALE_PRIMING_H

// The standard library's character classes fill a table lazily, one
// character at a time, on whichever thread first asks, and boost::format asks
// for every character of its format text. Two threads formatting texts at
// once then write the same table entry side by side: harmless in effect, but
// a data race all the same (ThreadSanitizer reports it). Filling the whole
// table once, before any thread that formats is started, leaves nothing to
// write later. Cheap; calling it again does no harm.
void PrimeLocaleForThreads();

#endif
