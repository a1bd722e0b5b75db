#ifndef VELLORA_PLATFORM_PROCESSOR_COUNT_H
#define VELLORA_PLATFORM_PROCESSOR_COUNT_H

// The number of processors the system reports, or 1 when it reports none:
// the thread count to work with.
int ProcessorCount();

// `reported`, or 1 when it is 0.
int ProcessorCountFrom(unsigned reported);

#endif
