#ifndef VELLORA_BOOK_CREATOR_NAMES_H
#define VELLORA_BOOK_CREATOR_NAMES_H

#include <string>
#include <vector>

// The parts of a ComicInfo list field, each without the blanks around it
// (a creator field "A, B" credits two people; Genre "Drama, SF" is two
// genres); empty parts are dropped.
std::vector<std::string> CommaSeparated(const std::string& field);

#endif
