#ifndef VELLORA_SOURCE_ENTRY_NAME_TEXT_H
#define VELLORA_SOURCE_ENTRY_NAME_TEXT_H

#include <string>
#include <vector>

// How an archive entry's stored name becomes text. Where the archive says
// what its names are in (a zip's UTF-8 flag, 7z's UTF-16, a pax header, rar
// 5), libarchive hands them over as UTF-8 (see ArchiveNameLocale). Where it
// does not (zips without the flag, rar 4 without its Unicode names, plain
// tar), libarchive hands over the bytes as the archiver wrote them: UTF-8 from
// most tools of today, else the code page of the Windows that made it.

// The code page an archive's names that are not UTF-8 are read in.
enum class LegacyCodePage {
  kCp932,  // Shift-JIS as Japanese Windows writes it: the usual one for manga
  kCp437,  // what the zip standard prescribes; reads any byte
};

// CP932 when every stored name that is not UTF-8 reads as CP932, else CP437.
// Decided for the whole archive, so that its names are not read half in one
// code page and half in the other.
LegacyCodePage ChooseLegacyCodePage(const std::vector<std::string>& storedNames);

// The stored name as UTF-8: itself when it is UTF-8 already, else read in
// `codePage`. Should the system's converter be missing, every byte beyond
// ASCII is written as "%XX" (its hex value), so the name still orders by its
// bytes and can never gain a '/'.
std::string EntryNameText(const std::string& storedName, LegacyCodePage codePage);

#endif
