#include "batch/locale_priming.h"

#include <locale>

void PrimeLocaleForThreads() {
  const auto& characters = std::use_facet<std::ctype<char>>(std::locale());
  for (int c = 1; c < 256; ++c) characters.narrow(static_cast<char>(c), '\0');
}
