#ifndef VELLORA_SETTINGS_SETTINGS_FILE_H
#define VELLORA_SETTINGS_SETTINGS_FILE_H

#include <optional>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "settings/conversion_settings.h"

// Both operations throw nothing: a failure comes back as the text of the
// library that failed (for the INI parser: file name, line in parentheses
// where there is one, ": " and the problem), std::nullopt means success.

// Fills `settings` from the INI file `fileName` as far as the file has
// values (keys and reading rules: setting_keys.h). When nothing of that name
// exists, an empty file is created first, so the user finds where the
// settings live. A file that cannot be opened, read or parsed leaves every
// field as it was.
std::optional<std::string> LoadSettingsFile(ConversionSettings& settings,
                                            const std::string& fileName);

// The command line's reading, which must not run on values the user did not
// mean: with `rejectedValues` given, a file that does not exist is an error
// (nothing is created), and every value of a known key that the lenient
// reading above would drop or take otherwise than written is listed as
// "section.key: value" and leaves its field as it was: a flag or integer that
// does not convert (an overflowing one too), a choice outside its list
// (output.format, ImageProcessing.spreads, output.pngBitDepth), an integer
// outside its key's range (SettingRangeProblem), a colour table that is no
// colour table (ColorTableProblem). The other values are taken. With a null list this is the lenient reading above.
//
// Either reading takes a file that starts with a UTF-8 byte order mark as if
// it had none. With `unknownKeys` given, every key that is no setting (a
// misspelt one, one in another case, one before any section) is listed as
// "<fileName>(<line>): ..." naming the key and, where one is near, the
// setting it likely means; such keys are ignored either way.
std::optional<std::string> LoadSettingsFile(ConversionSettings& settings,
                                            const std::string& fileName,
                                            std::vector<std::string>* rejectedValues,
                                            std::vector<std::string>* unknownKeys = nullptr);

// The reading above, of bytes the caller read itself: `text` is the content
// of the file `fileName`, which only names it in the messages, as they would
// name it. The command line reads its files in a way a stop signal can
// interrupt (a FIFO may have no writer), then parses them here.
std::optional<std::string> ParseSettingsText(ConversionSettings& settings,
                                             const std::string& fileText,
                                             const std::string& fileName,
                                             std::vector<std::string>* rejectedValues,
                                             std::vector<std::string>* unknownKeys = nullptr);

// The whole record as SaveSettingsFile writes it: the first eighteen keys
// always, the later ones when they differ from their default, CR LF line ends.
std::string SettingsFileText(const ConversionSettings& settings);

// Replaces `fileName` with the whole record: four sections, eighteen keys,
// CR LF line ends, nothing else, whatever the file held before. The text goes
// through `disk` to a file created exclusively under a fresh name beside it
// ("<fileName>.new-" and six random letters: a file the user keeps under any
// name, "<fileName>.new" too, is never touched), is synced and then takes the
// file's place, so a save that fails leaves the previous file as it was and
// nothing under the fresh name (a symbolic link is followed and the file it
// names is replaced, keeping its permissions).
std::optional<std::string> SaveSettingsFile(Disk& disk, const ConversionSettings& settings,
                                            const std::string& fileName);
// The same on the real file system.
std::optional<std::string> SaveSettingsFile(const ConversionSettings& settings,
                                            const std::string& fileName);

#endif
