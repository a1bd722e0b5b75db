#ifndef VELLORA_SAMPLES_GENERATOR_PANEL_SCENES_H
#define VELLORA_SAMPLES_GENERATOR_PANEL_SCENES_H

#include "engine/cimg_config.h"
#include "samples/generator/xorshift_random.h"

// Fills one panel (a white one-channel canvas the size of the panel) with
// a picked scene: a close-up, a street, an action shot with focus lines, a
// night sky or a room. Drawing on a canvas of its own keeps every stroke
// inside the panel without clipping each shape.
void DrawPanelScene(VImage& panel, XorshiftRandom& random, double unit);

#endif
