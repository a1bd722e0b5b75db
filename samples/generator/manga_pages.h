#ifndef VELLORA_SAMPLES_GENERATOR_MANGA_PAGES_H
#define VELLORA_SAMPLES_GENERATOR_MANGA_PAGES_H

#include "engine/cimg_config.h"
#include "samples/generator/xorshift_random.h"

// Whole pages as drawn, before the scanner has seen them: white margins,
// framed panels with gutters, scenes, balloons and captions.

struct PageOptions {
  // An RGB page whose panels are printed in flat tints under the black
  // line art, as in old colour comics. Otherwise a one-channel gray page.
  bool colour = false;
  // Printed small in the bottom margin when above 0, as on most book pages.
  int pageNumber = 0;
};

VImage ComposeMangaPage(int width, int height, XorshiftRandom& random, const PageOptions& options);

// Two facing pages side by side, `width` being the width of both. Often a
// wide panel runs across both pages; the binding leaves a soft shadow down
// the middle. One gray channel.
VImage ComposeSpread(int width, int height, XorshiftRandom& random, int leftPageNumber);

#endif
