#ifndef VELLORA_SAMPLES_GENERATOR_LETTERING_H
#define VELLORA_SAMPLES_GENERATOR_LETTERING_H

#include <string>

#include "engine/cimg_config.h"
#include "samples/generator/drawing_basics.h"
#include "samples/generator/xorshift_random.h"

// Balloons, caption boxes and the lettering inside them. The lettering is
// made of small stroke clusters that read as text at a glance: small, dense,
// high-contrast detail like real lettering, which is what suffers first when
// a page is shrunk to an e-ink screen. `unit` is the page width divided by
// 800, so that every size follows the page.

// Rows of glyph-like stroke clusters filling the ellipse with the given
// centre and radii (kept well inside it).
void DrawTextStrokes(VImage& image, XorshiftRandom& random, double unit, Point center,
                     double radiusX, double radiusY);

// A white balloon with a black outline and a tail pointing at `tailTip`,
// filled with lettering. One in four is a spiky "shout" balloon.
void DrawSpeechBalloon(VImage& image, XorshiftRandom& random, double unit, Point center,
                       double radiusX, double radiusY, Point tailTip);

// A rectangular narration box with a black frame and lettering.
void DrawCaptionBox(VImage& image, XorshiftRandom& random, double unit, const Rect& box);

// Large sound-effect lettering: black letters with a white outline.
void DrawSoundEffect(VImage& image, double unit, Point topLeft, const std::string& text,
                     double letterHeight);

#endif
