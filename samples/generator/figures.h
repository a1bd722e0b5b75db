#ifndef VELLORA_SAMPLES_GENERATOR_FIGURES_H
#define VELLORA_SAMPLES_GENERATOR_FIGURES_H

#include "engine/cimg_config.h"
#include "samples/generator/drawing_basics.h"
#include "samples/generator/xorshift_random.h"

// People in the panels: a drawn head-and-shoulders figure in the usual manga
// manner (large eyes, solid or toned hair, toned clothes) and a solid black
// action silhouette.

struct FigureStyle {
  Colour ink = kInk;
  Colour skin = kPaper;
  Colour hair = kInk;
  Colour cloth = kPaper;
  bool toneHair = false;   // light hair: screentone instead of solid ink
  bool toneCloth = true;
};

// Head centred at `head`; the shoulders run down past the bottom of the image.
void DrawCharacter(VImage& image, XorshiftRandom& random, double unit, Point head,
                   double headRadius, const FigureStyle& style);

// A figure in mid-motion, `size` pixels tall, centred at `center`.
void DrawSilhouette(VImage& image, XorshiftRandom& random, Point center, double size,
                    const Colour& colour);

#endif
