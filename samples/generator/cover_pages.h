#ifndef VELLORA_SAMPLES_GENERATOR_COVER_PAGES_H
#define VELLORA_SAMPLES_GENERATOR_COVER_PAGES_H

#include "engine/cimg_config.h"
#include "samples/generator/xorshift_random.h"

// The pages of a volume that are not panels: its colour cover and its gray
// title page.

// A full-bleed RGB cover: sky gradient, city silhouette, a figure in colour,
// colour halftone and a title band. Almost every pixel is truly coloured.
VImage ComposeColourCover(int width, int height, XorshiftRandom& random, const char* subtitle);

// A mostly white one-channel page: title, a framed portrait, a few lines of
// lettering.
VImage ComposeTitlePage(int width, int height, XorshiftRandom& random);

#endif
