#ifndef VELLORA_BATCH_PRINTABLE_TEXT_H
#define VELLORA_BATCH_PRINTABLE_TEXT_H

#include <string>

// A name or message as it may be shown on a terminal or in a window. Names
// come from archives and file systems that anyone may have filled, and a
// control character in one would move the cursor, recolour or retitle the
// terminal, or hide the rest of the line. So the C0 controls and DEL become
// "\xNN", the C1 controls (U+0080 to U+009F) "\u00NN", and every byte that is
// not part of valid UTF-8 "\xNN"; the rest, multibyte characters included,
// stays as it is.
std::string PrintableText(const std::string& text);

#endif
