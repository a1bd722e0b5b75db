#ifndef VELLORA_SOURCE_PDF_IMAGE_EXTRACT_H
#define VELLORA_SOURCE_PDF_IMAGE_EXTRACT_H

#include <optional>
#include <string>
#include <vector>

#include <qpdf/QPDFPageObjectHelper.hh>

#include "engine/cimg_config.h"

// A page that is one picture and nothing else (a scanned comic page, most
// DRM-free store PDFs) is taken out of the PDF as that picture, so the
// converter sees the publisher's pixels rather than a resampled rendering:
// - a JPEG (/DCTDecode) stream is handed over as its own bytes, unchanged;
// - an image stored losslessly (Flate, LZW, run-length, ASCII filters) with
//   8 bits a sample in gray or RGB, or 1 bit in gray, is decoded by qpdf and
//   handed over as exactly its pixels, decoded.
// Anything else (text, vector art, several images, masks, decode arrays,
// CMYK or indexed colours, JPEG 2000, CCITT, JBIG2, a rotated or mirrored
// placement, a /Rotate page) is not a single image to us: the page is
// rendered instead, which is always right, only less faithful.

struct ExtractedImage {
  std::vector<unsigned char> bytes;  // a JPEG's, as stored
  VImage pixels;                     // or a lossless image's, decoded
  std::string extension;             // ".jpg" or ".png": the page's name says what it was
};

struct ExtractOutcome {
  // Neither set: the page is not a single image and is to be rendered.
  std::optional<ExtractedImage> image;
  std::optional<std::string> error;  // the page fails with this
};

// Never throws for what the file holds: qpdf's exceptions become the
// outcome's error. `qpdf` is the page's document, whose warnings (which it
// keeps, suppressed) tell when the image's data was damaged: the page then
// fails with qpdf's words.
ExtractOutcome ExtractSingleImage(QPDF& qpdf, QPDFPageObjectHelper& page);

#endif
