#ifndef VELLORA_SOURCE_ARCHIVE_INPUT_H
#define VELLORA_SOURCE_ARCHIVE_INPUT_H

#include "source/book_input.h"

// Where an archive's bytes come from.
using ArchiveInput = BookInput;

#endif
