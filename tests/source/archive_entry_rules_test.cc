#include "source/archive_entry_rules.h"

#include <gtest/gtest.h>

#include "archive_test_support.h"

namespace {

using Kind = ArchiveEntryVerdict::Kind;

struct RuleCase {
  const char* name;
  ArchiveEntryType type;
  Kind expected;
};

TEST(ArchiveEntryRules, SortsEntriesIntoPagesIgnoredAndRemarked) {
  const RuleCase cases[] = {
      {"p1.png", ArchiveEntryType::kFile, Kind::kPage},
      {"Vol 1/P2.JPG", ArchiveEntryType::kFile, Kind::kPage},
      {"./p1.png", ArchiveEntryType::kFile, Kind::kPage},            // tar made from "."
      {"Vol 1\\p3.jpg", ArchiveEntryType::kFile, Kind::kPage},       // written on Windows
      {"Vol 1", ArchiveEntryType::kDirectory, Kind::kIgnored},
      {"ComicInfo.xml", ArchiveEntryType::kFile, Kind::kIgnored},
      {"Vol 1/comicinfo.XML", ArchiveEntryType::kFile, Kind::kIgnored},
      {"Thumbs.db", ArchiveEntryType::kFile, Kind::kIgnored},
      {"credits.txt", ArchiveEntryType::kFile, Kind::kIgnored},
      {"comicbox.yaml", ArchiveEntryType::kFile, Kind::kIgnored},  // metadata, as comicbox writes it
      {"__MACOSX/._p1.png", ArchiveEntryType::kFile, Kind::kIgnored},
      {"__MACOSX/Vol 1/p1.png", ArchiveEntryType::kFile, Kind::kIgnored},
      {".hidden/p1.png", ArchiveEntryType::kFile, Kind::kIgnored},
      {"Vol 1/.p1.png", ArchiveEntryType::kFile, Kind::kIgnored},
      {".DS_Store", ArchiveEntryType::kFile, Kind::kIgnored},
      {"../x.png", ArchiveEntryType::kFile, Kind::kRemarked},
      {"Vol 1/../../x.png", ArchiveEntryType::kFile, Kind::kRemarked},
      {"/etc/x.png", ArchiveEntryType::kFile, Kind::kRemarked},
      {"C:\\x.png", ArchiveEntryType::kFile, Kind::kRemarked},
      {"link.png", ArchiveEntryType::kLink, Kind::kRemarked},
      {"dev.png", ArchiveEntryType::kDeviceOrPipe, Kind::kRemarked},
      {"extras.cbz", ArchiveEntryType::kFile, Kind::kRemarked},
      {"Vol 2.RAR", ArchiveEntryType::kFile, Kind::kRemarked},
      {"cover.webp", ArchiveEntryType::kFile, Kind::kRemarked},
      {"p1.jpeg", ArchiveEntryType::kFile, Kind::kRemarked},        // not a page for this caller
      {"scan.pdf", ArchiveEntryType::kFile, Kind::kRemarked},
      {"", ArchiveEntryType::kFile, Kind::kRemarked},               // name not readable
  };
  for (const RuleCase& rule : cases) {
    ArchiveEntryFacts facts;
    facts.name = rule.name;
    facts.type = rule.type;
    const ArchiveEntryVerdict verdict = JudgeArchiveEntry(facts, IsPngOrJpg);
    EXPECT_EQ(verdict.kind, rule.expected) << rule.name;
    EXPECT_EQ(verdict.reason.empty(), rule.expected != Kind::kRemarked) << rule.name;
  }
}

TEST(ArchiveEntryRules, AsksTheCallerAboutTheFileNameOnly) {
  ArchiveEntryFacts facts;
  facts.name = "Vol 1.jpg/page";
  EXPECT_EQ(JudgeArchiveEntry(facts, IsPngOrJpg).kind, Kind::kRemarked);
  facts.name = "Vol 1/page.jpeg";
  EXPECT_EQ(JudgeArchiveEntry(facts, [](const std::string& name) { return name == "page.jpeg"; }).kind,
            Kind::kPage);
}

TEST(ArchiveEntryRules, AnImageOfAnotherTypeIsSaidToBeOne) {
  for (const char* name : {"favicon.ico", "cover.HEIC", "p1.jpeg"}) {
    ArchiveEntryFacts facts;
    facts.name = name;
    EXPECT_EQ(JudgeArchiveEntry(facts, IsPngOrJpg).reason, "not a page: an image of a type Vellora does not read")
        << name;
  }
  ArchiveEntryFacts facts;
  facts.name = "setup.exe";
  EXPECT_EQ(JudgeArchiveEntry(facts, IsPngOrJpg).reason, "not a page: not an image");
}

TEST(ArchiveEntryRules, NormalizesNamesForComparison) {
  EXPECT_EQ(NormalizeEntryName("./Vol 1//p1.png"), "Vol 1/p1.png");
  EXPECT_EQ(NormalizeEntryName("Vol 1\\p1.png"), "Vol 1/p1.png");
  EXPECT_EQ(NormalizeEntryName("p1.png"), "p1.png");
}

}  // namespace
