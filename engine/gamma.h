#ifndef VELLORA_ENGINE_GAMMA_H
#define VELLORA_ENGINE_GAMMA_H

#include "engine/tone_table.h"

// The gammas a setting may hold; 1 leaves the page as it is.
inline constexpr double kMinGamma = 0.1;
inline constexpr double kMaxGamma = 10.0;

// out = 255 * (in / 255) ^ (1 / gamma), rounded: a gamma above 1 lightens
// the mid grays (e-ink panels show them darker than a screen), one below 1
// darkens them; black and white stay where they are.
ToneTable GammaToneTable(double gamma);

#endif
