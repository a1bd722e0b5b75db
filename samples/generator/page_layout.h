#ifndef VELLORA_SAMPLES_GENERATOR_PAGE_LAYOUT_H
#define VELLORA_SAMPLES_GENERATOR_PAGE_LAYOUT_H

#include <vector>

#include "samples/generator/drawing_basics.h"
#include "samples/generator/xorshift_random.h"

// Splits `area` into rows of panels separated by white gutters, wider
// between rows than between the panels of a row as in printed manga.
// `rows` picks the number of rows; each row holds one to three panels.
std::vector<Rect> LayoutPanels(XorshiftRandom& random, const Rect& area, double unit, int rows);

// The usual page: three or four rows, now and then two.
int PickRowCount(XorshiftRandom& random);

#endif
