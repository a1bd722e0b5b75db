#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/conversion_settings.h"
#include "settings_test_support.h"
#include "../support/faulty_disk.h"

namespace fs = std::filesystem;

namespace {

const std::string kDefaultFile =
    "[output]\r\n"
    "createKindleFiles=true\r\n"
    "deviceHeight=800\r\n"
    "deviceWidth=600\r\n"
    "landscapeOutput=false\r\n"
    "crusherOptions=-plte_len 16\r\n"
    "usePngcrush=false\r\n"
    "[general]\r\n"
    "numberOfThreads=-1\r\n"
    "[Color]\r\n"
    "keepOriginalColors=false\r\n"
    "keepColorPictures=false\r\n"
    "targetPixels=000000,111111,222222,333333,444444,555555,666666,777777,"
    "888888,999999,AAAAAA,BBBBBB,CCCCCC,DDDDDD,EEEEEE,FFFFFF\r\n"
    "dither=true\r\n"
    "[ImageProcessing]\r\n"
    "dither=true\r\n"
    "removeBlanks=1\r\n"
    "rotateLandscapeImages=true\r\n"
    "imageInterpolation=6\r\n"
    "tightness=0\r\n"
    "detectionTolerance=0\r\n"
    "pixelThreshold=80\r\n";

using SettingsFileTest = TempFolderTest;

TEST_F(SettingsFileTest, SavingTheDefaultRecordWritesExactlyTheDefaultFile) {
  const std::string file = PathOf("defaults.ini");
  WriteBytes(file, "[old]\nkey=" + std::string(2000, 'x') + "\n");
  EXPECT_EQ(SaveSettingsFile(ConversionSettings(), file), std::nullopt);
  EXPECT_EQ(ReadBytes(file), kDefaultFile);
  EXPECT_FALSE(fs::exists(file + ".new"));
}

// Every field in its own place: two keys that swapped fields, or a new key
// written into the wrong section, change these bytes.
TEST_F(SettingsFileTest, SavingAChangedRecordWritesEveryValueUnderItsOwnKey) {
  const std::string file = PathOf("defaults.ini");
  EXPECT_EQ(SaveSettingsFile(ChangedSettings(), file), std::nullopt);
  EXPECT_EQ(ReadBytes(file),
            "[output]\r\n"
            "createKindleFiles=false\r\n"
            "deviceHeight=1024\r\n"
            "deviceWidth=758\r\n"
            "landscapeOutput=true\r\n"
            "crusherOptions=-brute  -rem alla\r\n"
            "usePngcrush=true\r\n"
            "format=epub\r\n"
            "device=kobo-clara-2e\r\n"
            "pngBitDepth=4\r\n"
      "kindleBookType=EBOK\r\n"
            "[general]\r\n"
            "numberOfThreads=4\r\n"
            "[Color]\r\n"
            "keepOriginalColors=true\r\n"
            "keepColorPictures=true\r\n"
            "targetPixels=000000,050505,050505,C8C8C8\r\n"
            "dither=false\r\n"
            "[ImageProcessing]\r\n"
            "dither=false\r\n"
            "removeBlanks=0\r\n"
            "rotateLandscapeImages=false\r\n"
            "imageInterpolation=3\r\n"
            "tightness=7\r\n"
            "detectionTolerance=9\r\n"
            "pixelThreshold=120\r\n"
            "spreads=both\r\n"
            "rightToLeft=true\r\n"
            "levels=auto\r\n"
            "gamma=1.8\r\n"
            "trim=tolerant\r\n"
            "webtoon=true\r\n"
            "[input]\r\n"
            "allImageTypes=true\r\n");
}

struct ReadCase {
  const char* name;
  std::string fileText;
  // What the file changes in ChangedSettings() besides targetPixels, which
  // every load rebuilds (from the default text when the file has none).
  std::function<void(ConversionSettings&)> change;
};

TEST_F(SettingsFileTest, LoadTakesConvertibleValuesOfKnownKeysOnly) {
  const std::vector<int> defaultLevels = ConversionSettings().targetPixels;
  const ReadCase cases[] = {
      {"empty file", "", [](ConversionSettings&) {}},
      {"only deviceHeight", "[output]\r\ndeviceHeight=1200\r\n",
       [](ConversionSettings& s) { s.deviceHeight = 1200; }},
      {"values that do not convert",
       "[output]\ndeviceHeight=abc\nusePngcrush=yes\ndeviceWidth=\n"
       "[ImageProcessing]\ntightness=5 px\nrotateLandscapeImages=True\n"
       "removeBlanks=true\npixelThreshold=2147483648\nimageInterpolation=0x10\n",
       [](ConversionSettings&) {}},
      {"flags as 0/1 and words",
       "[output]\nusePngcrush=0\ncreateKindleFiles=1\nlandscapeOutput=false\n"
       "[Color]\nkeepOriginalColors=0\nkeepColorPictures=false\n",
       [](ConversionSettings& s) {
         s.usePngcrush = false;
         s.createKindleFiles = true;
         s.landscapeOutput = false;
         s.keepOriginalColors = false;
         s.keepColorPictures = false;
       }},
      {"flag true", "[output]\ncreateKindleFiles=true\n",
       [](ConversionSettings& s) { s.createKindleFiles = true; }},
      {"both dither keys, ImageProcessing last",
       "[Color]\ndither=false\n[ImageProcessing]\ndither=true\n",
       [](ConversionSettings& s) { s.dither = true; }},
      {"both dither keys, sections in other order",
       "[ImageProcessing]\ndither=true\n[Color]\ndither=false\n",
       [](ConversionSettings& s) { s.dither = true; }},
      {"only Color dither", "[Color]\ndither=true\n",
       [](ConversionSettings& s) { s.dither = true; }},
      {"colour table", "[Color]\ntargetPixels=ffffff,000000,808080\n",
       [](ConversionSettings& s) { s.targetPixels = {0, 128, 255}; }},
      {"colour table of one entry", "[Color]\ntargetPixels=a1b2c3\n",
       [](ConversionSettings& s) { s.targetPixels = {195}; }},
      {"values outside the dialog's ranges",
       "[general]\nnumberOfThreads=0\n[output]\ndeviceWidth=-5\n"
       "[ImageProcessing]\npixelThreshold=300\nimageInterpolation=9\nremoveBlanks=2\n",
       [](ConversionSettings& s) {
         s.numberOfThreads = 0;
         s.deviceWidth = -5;
         s.pixelThreshold = 300;
         s.imageInterpolation = 9;
         s.removeBlanks = 2;
       }},
      {"white space around keys and values",
       "[ output ]\n  deviceHeight =  +1200 \ncrusherOptions =  -rem gAMA  \n",
       [](ConversionSettings& s) {
         s.deviceHeight = 1200;
         s.crusherOptions = "-rem gAMA";
       }},
      {"choice words, each read once into its value",
       "[output]\nformat=auto\n[ImageProcessing]\nspreads=split\nlevels=off\ntrim=exact\n",
       [](ConversionSettings& s) {
         s.format = kAutoFormatSetting;
         s.spreads = SpreadHandling::kSplit;
         s.levels = LevelsMode::kOff;
         s.trim = TrimMode::kExact;
       }},
      {"words that are none of their choice's keep the value",
       "[output]\nformat=lit\n[ImageProcessing]\nspreads=fold\nlevels=on\ntrim=Tolerant\n",
       [](ConversionSettings&) {}},
      {"empty text", "[output]\ncrusherOptions=\n",
       [](ConversionSettings& s) { s.crusherOptions = ""; }},
      {"names compared with case",
       "[Output]\ndeviceHeight=1200\n[imageprocessing]\ntightness=1\n"
       "[output]\nDeviceWidth=1\n[color]\ntargetPixels=ff\n",
       [](ConversionSettings&) {}},
      {"unknown sections and keys, comments",
       "deviceHeight=1\n; note\n# note\n[extra]\nfoo=1\n[output]\nbar=2\ndeviceWidth=1000\n",
       [](ConversionSettings& s) { s.deviceWidth = 1000; }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PathOf("defaults.ini");
    WriteBytes(file, c.fileText);
    ConversionSettings expected = ChangedSettings();
    expected.targetPixels = defaultLevels;
    c.change(expected);

    ConversionSettings settings = ChangedSettings();
    EXPECT_EQ(LoadSettingsFile(settings, file), std::nullopt);
    EXPECT_EQ(settings, expected);
  }
}

struct StrictCase {
  const char* name;
  std::string fileText;
  std::vector<std::string> rejected;
  // What the file changes in ChangedSettings() (targetPixels rebuilt as above
  // unless the file names a table).
  std::function<void(ConversionSettings&)> change;
};

// The lenient reading drops these quietly, or reads a typo as black pages;
// the strict one lists each and keeps the field, and takes the rest.
TEST_F(SettingsFileTest, StrictLoadListsEveryValueItDoesNotTake) {
  const std::vector<int> defaultLevels = ConversionSettings().targetPixels;
  const StrictCase cases[] = {
      {"every value usable", "[output]\ndeviceWidth=1000\nformat=cbz\n[Color]\ntargetPixels=00,ff\n",
       {},
       [](ConversionSettings& s) {
         s.deviceWidth = 1000;
         s.format = BookFormat::kCbz;
         s.targetPixels = {0, 255};
       }},
      {"overflow and words", "[output]\ndeviceWidth=99999999999\nusePngcrush=yes\ndeviceHeight=900\n",
       {"output.deviceWidth: 99999999999", "output.usePngcrush: yes"},
       [](ConversionSettings& s) { s.deviceHeight = 900; }},
      {"choices", "[output]\nformat=lit\npngBitDepth=2\n[ImageProcessing]\nspreads=fold\n",
       {"output.format: lit", "output.pngBitDepth: 2", "ImageProcessing.spreads: fold"},
       [](ConversionSettings&) {}},
      {"tone and trim choices",
       "[ImageProcessing]\nlevels=on\ngamma=0\ntrim=loose\n",
       {"ImageProcessing.levels: on", "ImageProcessing.gamma: 0", "ImageProcessing.trim: loose"},
       [](ConversionSettings&) {}},
      {"a gamma that is no number", "[ImageProcessing]\ngamma=1,8\n",
       {"ImageProcessing.gamma: 1,8"}, [](ConversionSettings&) {}},
      {"colour table that is not hex", "[Color]\ntargetPixels=12,zz\n",
       {"Color.targetPixels: 12,zz"},
       [&](ConversionSettings& s) { s.targetPixels = ChangedSettings().targetPixels; }},
      {"empty colour table", "[Color]\ntargetPixels=\n", {"Color.targetPixels: "},
       [&](ConversionSettings& s) { s.targetPixels = ChangedSettings().targetPixels; }},
      {"values outside their keys' ranges",
       "[general]\nnumberOfThreads=0\n[Color]\ntargetPixels=000000\n[ImageProcessing]\n"
       "imageInterpolation=9\ntightness=-3\ndetectionTolerance=101\npixelThreshold=300\n",
       {"general.numberOfThreads: 0", "Color.targetPixels: 000000",
        "ImageProcessing.imageInterpolation: 9", "ImageProcessing.tightness: -3",
        "ImageProcessing.detectionTolerance: 101", "ImageProcessing.pixelThreshold: 300"},
       [&](ConversionSettings& s) { s.targetPixels = ChangedSettings().targetPixels; }},
      {"values inside their ranges, beyond what the dialog once offered",
       "[ImageProcessing]\ntightness=25\ndetectionTolerance=40\npixelThreshold=200\n"
       "[Color]\ntargetPixels=#000000, #808080, #FFFFFF\n",
       {},
       [](ConversionSettings& s) {
         s.tightness = 25;
         s.detectionTolerance = 40;
         s.pixelThreshold = 200;
         s.targetPixels = {0, 128, 255};
       }},
  };
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PathOf("strict.ini");
    WriteBytes(file, c.fileText);
    ConversionSettings expected = ChangedSettings();
    expected.targetPixels = defaultLevels;
    c.change(expected);

    ConversionSettings settings = ChangedSettings();
    std::vector<std::string> rejected;
    EXPECT_EQ(LoadSettingsFile(settings, file, &rejected), std::nullopt);
    EXPECT_EQ(rejected, c.rejected);
    EXPECT_EQ(settings, expected);
  }
}

// A byte order mark, as editors on Windows write one, is no part of the
// first line, for either reading.
TEST_F(SettingsFileTest, AByteOrderMarkIsReadAsNothing) {
  const std::string file = PathOf("defaults.ini");
  WriteBytes(file, "\xEF\xBB\xBF[output]\r\ndeviceWidth=1000\r\n");
  ConversionSettings expected = ChangedSettings();
  expected.targetPixels = ConversionSettings().targetPixels;  // no table: the default one
  expected.deviceWidth = 1000;
  ConversionSettings lenient = ChangedSettings();
  EXPECT_EQ(LoadSettingsFile(lenient, file), std::nullopt);
  EXPECT_EQ(lenient, expected);
  ConversionSettings strict = ChangedSettings();
  std::vector<std::string> rejected;
  std::vector<std::string> unknown;
  EXPECT_EQ(LoadSettingsFile(strict, file, &rejected, &unknown), std::nullopt);
  EXPECT_EQ(strict, expected);
  EXPECT_TRUE(rejected.empty());
  EXPECT_TRUE(unknown.empty()) << unknown.front();
  // Only at the start: elsewhere it is part of a line, as any other bytes.
  WriteBytes(file, "[output]\r\n\xEF\xBB\xBF[general]\r\n");
  EXPECT_EQ(LoadSettingsFile(strict, file), file + "(2): '=' character not found in line");
}

// Keys the reading does not know are ignored, as they always were, but
// named with their line, and the setting they likely mean.
TEST_F(SettingsFileTest, KeysThatAreNoSettingAreListedWithTheirLines) {
  const std::string file = PathOf("defaults.ini");
  WriteBytes(file,
             "tightness=3\r\n; note\r\n# note\r\n[Output]\r\ndeviceHeight=1200\r\n"
             "[output]\r\n DeviceWidth = 1 \r\ndeviceWidth=1000\r\nbar=2\r\n\r\n[extra]\r\nfoo=1\r\n");
  ConversionSettings settings = ChangedSettings();
  std::vector<std::string> rejected;
  std::vector<std::string> unknown;
  EXPECT_EQ(LoadSettingsFile(settings, file, &rejected, &unknown), std::nullopt);
  ConversionSettings expected = ChangedSettings();
  expected.targetPixels = ConversionSettings().targetPixels;
  expected.deviceWidth = 1000;
  EXPECT_EQ(settings, expected);
  EXPECT_TRUE(rejected.empty());
  const std::vector<std::string> lines = {
      file + "(1): \"tightness\" stands before any section and is ignored (it belongs under "
             "[ImageProcessing])",
      file + "(5): \"Output.deviceHeight\" is no setting and is ignored (names count with "
             "their case: output.deviceHeight)",
      file + "(7): \"output.DeviceWidth\" is no setting and is ignored (names count with "
             "their case: output.deviceWidth)",
      file + "(9): \"output.bar\" is no setting and is ignored",
      file + "(12): \"extra.foo\" is no setting and is ignored",
  };
  EXPECT_EQ(unknown, lines);
  // Without a list to fill, the reading is the same and says nothing.
  ConversionSettings quiet = ChangedSettings();
  EXPECT_EQ(LoadSettingsFile(quiet, file, &rejected), std::nullopt);
  EXPECT_EQ(quiet, expected);
}

TEST_F(SettingsFileTest, StrictLoadCreatesNothingAndFailsAsTheLenientOneDoes) {
  const std::string missing = PathOf("missing.ini");
  const std::string folder = PathOf("folder");
  const std::string broken = PathOf("broken.ini");
  fs::create_directory(folder);
  WriteBytes(broken, "[output\n");
  ConversionSettings settings = ChangedSettings();
  std::vector<std::string> rejected;
  EXPECT_EQ(LoadSettingsFile(settings, missing, &rejected), missing + ": cannot open file");
  EXPECT_EQ(LoadSettingsFile(settings, folder, &rejected), folder + "(1): read error");
  EXPECT_EQ(LoadSettingsFile(settings, broken, &rejected), broken + "(1): unmatched '['");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(rejected.empty());
  EXPECT_EQ(settings, ChangedSettings());
}

TEST_F(SettingsFileTest, SaveThenLoadGivesTheSameRecord) {
  const std::string file = PathOf("defaults.ini");
  ASSERT_EQ(SaveSettingsFile(ChangedSettings(), file), std::nullopt);
  ConversionSettings loaded;
  EXPECT_EQ(LoadSettingsFile(loaded, file), std::nullopt);
  EXPECT_EQ(loaded, ChangedSettings());

  // Whatever is saved, the strict reading takes whole.
  ConversionSettings strict;
  std::vector<std::string> rejected;
  EXPECT_EQ(LoadSettingsFile(strict, file, &rejected), std::nullopt);
  EXPECT_TRUE(rejected.empty()) << rejected.front();
  EXPECT_EQ(strict, ChangedSettings());
}

TEST_F(SettingsFileTest, SaveWritesWhatLoadReadInItsOwnFormsAndDropsUnknownKeys) {
  const std::string file = PathOf("defaults.ini");
  WriteBytes(file, "[extra]\nfoo=1\n[output]\nusePngcrush=1\nbar=2\n");
  ConversionSettings settings;
  ASSERT_EQ(LoadSettingsFile(settings, file), std::nullopt);
  ASSERT_EQ(SaveSettingsFile(settings, file), std::nullopt);

  std::string expected = kDefaultFile;
  const std::string before = "usePngcrush=false";
  expected.replace(expected.find(before), before.size(), "usePngcrush=true");
  EXPECT_EQ(ReadBytes(file), expected);
}

TEST_F(SettingsFileTest, MissingFileIsCreatedEmptyAndTheRecordKeepsItsValues) {
  const std::string file = PathOf("defaults.ini");
  ConversionSettings settings;
  settings.numberOfThreads = 4;
  ConversionSettings expected = settings;

  EXPECT_EQ(LoadSettingsFile(settings, file), std::nullopt);
  EXPECT_EQ(settings, expected);
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

struct LoadErrorCase {
  std::string fileText;
  std::string whatAfterFileName;
};

TEST_F(SettingsFileTest, MalformedFileIsReportedWithLineAndChangesNothing) {
  const LoadErrorCase cases[] = {
      {"[output]\ndeviceHeight=1\n[output\n", "(3): unmatched '['"},
      {"[output]\ndeviceHeight=1\n[general]\n[output]\n", "(4): duplicate section name"},
      {"[output]\ndeviceHeight=1\njunk\n", "(3): '=' character not found in line"},
      {"\n=5\n", "(2): key expected"},
      {"[output]\ndeviceHeight=1\ndeviceHeight=2\n", "(3): duplicate key name"},
  };
  for (const LoadErrorCase& c : cases) {
    SCOPED_TRACE(c.whatAfterFileName);
    const std::string file = PathOf("defaults.ini");
    WriteBytes(file, c.fileText);
    ConversionSettings settings = ChangedSettings();
    EXPECT_EQ(LoadSettingsFile(settings, file), file + c.whatAfterFileName);
    EXPECT_EQ(settings, ChangedSettings());
  }
}

TEST_F(SettingsFileTest, UnreadableFileIsReportedAndChangesNothing) {
  const std::string inMissingFolder = PathOf("missing/defaults.ini");
  const std::string folder = PathOf("folder");
  fs::create_directory(folder);

  ConversionSettings settings = ChangedSettings();
  EXPECT_EQ(LoadSettingsFile(settings, inMissingFolder), inMissingFolder + ": cannot open file");
  EXPECT_EQ(LoadSettingsFile(settings, folder), folder + "(1): read error");
  EXPECT_EQ(settings, ChangedSettings());
  EXPECT_FALSE(fs::exists(PathOf("missing")));
}

TEST_F(SettingsFileTest, FailedSaveIsReportedAndLeavesWhatWasThere) {
  const std::string inMissingFolder = PathOf("missing/defaults.ini");
  EXPECT_EQ(SaveSettingsFile(ConversionSettings(), inMissingFolder),
            inMissingFolder + ": cannot open file");
  EXPECT_FALSE(fs::exists(PathOf("missing")));

  const std::string folder = PathOf("folder");
  fs::create_directory(folder);
  WriteBytes(folder + "/inside", "kept");
  EXPECT_EQ(SaveSettingsFile(ConversionSettings(), folder), folder + ": cannot open file");
  EXPECT_EQ(ReadBytes(folder + "/inside"), "kept");

  // The new text cannot be staged: AFailedWriteLeavesTheOldFileWholeAndNothingBeside.
}

// Whatever the user keeps beside the settings file, under the name an
// earlier save staged its text under too, is never opened, let alone
// overwritten or removed.
TEST_F(SettingsFileTest, SaveLeavesAUsersFilesOfNearNamesAlone) {
  const std::string file = PathOf("defaults.ini");
  WriteBytes(file, "old");
  WriteBytes(file + ".new", "the user's");
  fs::create_directory(file + ".new-folder");

  EXPECT_EQ(SaveSettingsFile(ConversionSettings(), file), std::nullopt);
  EXPECT_EQ(ReadBytes(file), kDefaultFile);
  EXPECT_EQ(ReadBytes(file + ".new"), "the user's");
  EXPECT_TRUE(fs::is_directory(file + ".new-folder"));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PathOf(""))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"defaults.ini", "defaults.ini.new",
                                             "defaults.ini.new-folder"}));
}

// A disk that fails at any step of the save leaves the old file whole and
// no staged text behind.
TEST_F(SettingsFileTest, AFailedWriteLeavesTheOldFileWholeAndNothingBeside) {
  struct Case {
    FaultyDisk::Call call;
    int nth;
    int error;
  };
  const Case cases[] = {
      {FaultyDisk::Call::kWrite, 1, EACCES},  // the fresh file cannot be made
      {FaultyDisk::Call::kWrite, 2, ENOSPC},  // its text does not fit
      {FaultyDisk::Call::kWrite, 2, EIO},
      {FaultyDisk::Call::kSync, 1, EIO},
      {FaultyDisk::Call::kRename, 1, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " #" + std::to_string(c.nth));
    const std::string file = PathOf("defaults.ini");
    WriteBytes(file, "[output]\ndeviceHeight=1200\n");
    FaultyDisk disk(FaultyDisk::Fault(c.call, c.nth, c.error));
    const std::optional<std::string> problem = SaveSettingsFile(disk, ChangedSettings(), file);
    EXPECT_TRUE(disk.Fired());
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->rfind(file + ": ", 0), 0u) << *problem;
    EXPECT_EQ(ReadBytes(file), "[output]\ndeviceHeight=1200\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("")), fs::directory_iterator()), 1);
  }
}

TEST_F(SettingsFileTest, SaveReplacesTheFileBehindALinkAndKeepsItsPermissions) {
  const std::string real = PathOf("real.ini");
  const std::string link = PathOf("defaults.ini");
  WriteBytes(real, "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, link);

  EXPECT_EQ(SaveSettingsFile(ConversionSettings(), link), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), kDefaultFile);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
