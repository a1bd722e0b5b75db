#ifndef VELLORA_SOURCE_PDF_INPUT_H
#define VELLORA_SOURCE_PDF_INPUT_H

#include "source/book_input.h"

// Where a PDF's bytes come from.
using PdfInput = BookInput;

// The size a rendered page must cover, in pixels: the device's screen.
struct PdfScreen {
  int width = 600;
  int height = 800;
};

#endif
