#include "engine/gamma.h"

#include <cmath>

ToneTable GammaToneTable(double gamma) {
  ToneTable table = IdentityToneTable();
  // pow(x, 1) is x, but the division and product could still be off by an
  // ulp; a gamma of 1 must be the identity to the bit.
  if (gamma == 1.0) return table;
  const double exponent = 1.0 / gamma;
  for (int value = 1; value < 255; ++value) {
    const double out = 255.0 * std::pow(value / 255.0, exponent);
    table[value] = static_cast<unsigned char>(std::lround(std::fmin(255.0, std::fmax(0.0, out))));
  }
  return table;
}
