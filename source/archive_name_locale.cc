#include "source/archive_name_locale.h"

#include <initializer_list>

ArchiveNameLocale::ArchiveNameLocale() {
  // glibc has C.UTF-8 built in since 2.35; the others are for older systems.
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    utf8_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (utf8_) break;
  }
  if (utf8_) previous_ = uselocale(utf8_);
}

ArchiveNameLocale::~ArchiveNameLocale() {
  if (!utf8_) return;
  uselocale(previous_);
  freelocale(utf8_);
}
