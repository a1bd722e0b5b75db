#ifndef VELLORA_SETTINGS_CONVERSION_SETTINGS_H
#define VELLORA_SETTINGS_CONVERSION_SETTINGS_H

#include <string>

#include "engine/page_settings.h"
#include "settings/book_formats.h"

// Every choice the user makes, as the settings file holds it: the page
// settings the engine reads, and the choices about books and the run that
// only the source, the run and the front ends read. A plain value: the
// window owns one, each run takes its own copy when it starts; the engine
// is handed the page part alone.
struct ConversionSettings : PageSettings {
  bool usePngcrush = false;
  std::string crusherOptions = "-plte_len 16";
  bool createKindleFiles = true;
  // -1 until the front end sets it to the processor count.
  int numberOfThreads = -1;

  // Later additions, held by the settings file only when changed.
  bool allImageTypes = false;                // every readable image type is a page in folders
  FormatSetting format = BookFormat::kFolder;  // a row of the format table, or auto
  std::string device;                        // the profile id last chosen; empty: none
  bool webtoon = false;                      // the pages are one long strip, cut anew between panels
  std::string kindleBookType = "PDOC";       // a Kindle book is a personal document (PDOC) or a book (EBOK)
};

#endif
