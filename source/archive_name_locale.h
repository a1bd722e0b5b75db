#ifndef VELLORA_SOURCE_ARCHIVE_NAME_LOCALE_H
#define VELLORA_SOURCE_ARCHIVE_NAME_LOCALE_H

#include <locale.h>

// libarchive turns the names an archive declares the encoding of (a zip's
// UTF-8 flag, 7z's UTF-16, a pax header) into the character set of the
// calling thread's locale, and drops a name that does not fit it: in the C
// locale, every name beyond ASCII. The program runs under whatever locale it
// is given (the window takes the user's, the command line keeps C), so while
// one of these lives its thread reads characters as UTF-8 and every declared
// name comes over as UTF-8, whatever the locale. Names stored without an
// encoding come over as their bytes either way (entry_name_text.h). Only
// LC_CTYPE changes, on this thread only; the thread's own locale is back
// when this goes. Create it before the archive reader: libarchive takes the
// character set once per reader.
class ArchiveNameLocale {
 public:
  ArchiveNameLocale();
  ~ArchiveNameLocale();
  ArchiveNameLocale(const ArchiveNameLocale&) = delete;
  ArchiveNameLocale& operator=(const ArchiveNameLocale&) = delete;

 private:
  locale_t utf8_ = static_cast<locale_t>(0);      // none when no UTF-8 locale exists
  locale_t previous_ = static_cast<locale_t>(0);
};

#endif
