#ifndef VELLORA_SOURCE_NATURAL_ORDER_H
#define VELLORA_SOURCE_NATURAL_ORDER_H

#include <string>

// The order in which folders and pages are listed, so that page2.png comes
// before page10.png and "Vol 9" before "Vol 10" whatever order the file
// system lists them in. A name is read as a sequence of runs, each either
// all digits or free of digits, and two names are compared run by run:
// - two digit runs by their numeric value, of any length ("007" equals "7");
// - two other runs byte by byte after folding A-Z to a-z, a run that is a
//   prefix of the other coming first;
// - a digit run comes before any other run.
// When every run pair is equal, the name with fewer runs comes first, and
// then plain byte order decides, so the order is total and strict.
bool NaturalLess(const std::string& left, const std::string& right);

#endif
