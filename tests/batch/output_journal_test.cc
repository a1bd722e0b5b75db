// The record's journal: what a run writes to keep its record grows with the
// books it publishes, not with the books times the record; a last line cut
// short by a crash is no change, and a journal is read only onto the record
// it follows.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/folder_paths.h"
#include "batch/output_journal.h"
#include "batch/output_record.h"
#include "batch/output_root.h"
#include "batch/source_identity.h"
#include "batch_test_support.h"
#include "disk/disk_tools.h"
#include "settings/book_formats.h"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteText;

// The real file system, counting the bytes written into the record's own
// files: the record, its backup, their ".new" files and the journal.
class RecordBytesDisk final : public Disk {
 public:
  std::uint64_t Written() const { return m_written; }

  int Stat(const std::string& path, DiskEntry& entry) override { return m_disk.Stat(path, entry); }
  int ReadStream(const std::string& path, const Take& take) override {
    return m_disk.ReadStream(path, take);
  }
  int Open(const std::string& path, std::unique_ptr<ReadableFile>& file) override {
    return m_disk.Open(path, file);
  }
  int List(const std::string& folder, std::vector<std::string>& names) override {
    return m_disk.List(folder, names);
  }
  int Create(const std::string& path, std::unique_ptr<WritableFile>& file) override {
    std::unique_ptr<WritableFile> real;
    if (const int error = m_disk.Create(path, real)) return error;
    const bool counted = FolderLeafName(path).rfind(".vellora-output", 0) == 0;
    file = std::make_unique<File>(std::move(real), counted ? &m_written : nullptr);
    return 0;
  }
  int MakeFolder(const std::string& path) override { return m_disk.MakeFolder(path); }
  int MakeUniqueFolder(std::string& pattern) override { return m_disk.MakeUniqueFolder(pattern); }
  int SyncFolder(const std::string& path) override { return m_disk.SyncFolder(path); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return m_disk.RenameNoReplace(from, to);
  }
  int Exchange(const std::string& first, const std::string& second) override {
    return m_disk.Exchange(first, second);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return m_disk.Rename(from, to);
  }
  int Link(const std::string& existing, const std::string& name) override {
    return m_disk.Link(existing, name);
  }
  int RemoveFile(const std::string& path) override { return m_disk.RemoveFile(path); }
  int RemoveFolder(const std::string& path) override { return m_disk.RemoveFolder(path); }
  int Lock(const std::string& path, std::unique_ptr<DiskLock>& lock) override {
    return m_disk.Lock(path, lock);
  }
  int Identify(const std::string& path, DiskIdentity& identity) override {
    return m_disk.Identify(path, identity);
  }

 private:
  class File final : public WritableFile {
   public:
    File(std::unique_ptr<WritableFile> real, std::uint64_t* written)
        : m_real(std::move(real)), m_written(written) {}
    int Write(const void* data, std::size_t size) override {
      if (m_written) *m_written += size;
      return m_real->Write(data, size);
    }
    int Sync() override { return m_real->Sync(); }
    int Close() override { return m_real->Close(); }

   private:
    std::unique_ptr<WritableFile> m_real;
    std::uint64_t* m_written;
  };

  SystemDisk m_disk;
  std::uint64_t m_written = 0;
};

std::uint64_t SizeOf(const std::string& path) { return ReadBytes(path).size(); }

// A run that publishes `count` one-file books straight through the output
// root (the conversion has nothing to do with the record's cost), with
// bytes that differ from `round` to round so that a rerun replaces each.
void PublishBooks(Disk& disk, const std::string& source, const std::string& output, int count,
                  int round) {
  std::set<std::string> paths;
  for (int i = 0; i < count; ++i) paths.insert("Book " + std::to_string(i));
  const std::optional<SourceIdentity> identity = IdentifySource(disk, source);
  ASSERT_TRUE(identity);
  std::vector<RunProblem> problems;
  OutputRoot root(disk, output, *identity, BookFormatOf("cbz"), paths,
                  [&problems](RunProblem problem) { problems.push_back(problem); });
  const auto refusal = root.Open();
  ASSERT_FALSE(refusal) << *refusal;
  int number = 0;
  for (const std::string& path : paths) {
    OutputRoot::Name name;
    std::vector<RunProblem> said;
    const auto problem = root.ChooseName(path, path, name, said);
    for (RunProblem& one : said) problems.push_back(std::move(one));
    ASSERT_FALSE(problem) << *problem;
    ASSERT_EQ(name.replaces, round > 1) << name.name;
    const std::string staged = root.StagingPath(++number, ".cbz");
    const std::string bytes = path + " of round " + std::to_string(round);
    ASSERT_EQ(WriteNewFile(disk, staged, bytes), 0);
    const auto refused = root.Publish(staged, name, path, {{"", DigestOf(bytes)}});
    ASSERT_FALSE(refused) << *refused;
  }
  root.Close();
  for (const RunProblem& problem : problems) ADD_FAILURE() << problem.path << ": " << problem.reason;
}

// A run of N books writes at most 16 times the final record plus 2 KiB a
// book into the record's files: a bound that holds for any N only when the
// cost is linear (writing the record whole twice after each book, as
// before, writes some 600 times the record at this N, and 4,000 times at
// 2,000 books). A first run, then a rerun that replaces every book.
TEST(OutputJournal, ARunWritesItsRecordInBytesThatGrowWithTheBooks) {
  constexpr int kBooks = 300;
  TempFolder temp;
  const std::string source = temp / "Scans";
  const std::string output = temp / "out";
  WriteText(source + "/readme.txt", "a source");
  for (int round = 1; round <= 2; ++round) {
    RecordBytesDisk disk;
    PublishBooks(disk, source, output, kBooks, round);
    const std::uint64_t record = SizeOf(output + "/.vellora-output");
    EXPECT_LE(disk.Written(), 16 * record + 2048u * kBooks)
        << "round " << round << ": a record of " << record << " bytes";
    OutputRecord read;
    ASSERT_FALSE(OutputRecord::Load(disk, output, read));
    EXPECT_EQ(read.Books().size(), static_cast<std::size_t>(kBooks)) << "round " << round;
    EXPECT_TRUE(read.StagingFolders().empty());
    EXPECT_FALSE(test_support::fs::exists(output + "/" + OutputJournal::kFileName))
        << "folded into the record at the end of the run";
  }
}

RecordedBook Book(const std::string& name, const std::string& bytes) {
  RecordedBook book;
  book.name = name;
  book.source.realPath = "/scans";
  book.sourcePath = name;
  book.content = {{"", DigestOf(bytes)}};
  return book;
}

// What a record holds, for comparing: names with their digests, and staging.
std::multiset<std::string> Held(const OutputRecord& record) {
  std::multiset<std::string> held;
  for (const RecordedBook& book : record.Books()) {
    held.insert(book.name + " " + book.content.at(0).digest.sha256);
  }
  for (const std::string& staging : record.StagingFolders()) held.insert("staging " + staging);
  return held;
}

// A journal written through the disk after `record`, with a change of each
// kind; `states` gets the record after each of its lines.
std::string WriteJournal(const std::string& root, const OutputRecord& record,
                         std::vector<OutputRecord>& states) {
  SystemDisk disk;
  OutputJournal journal;
  EXPECT_EQ(journal.Begin(disk, root, record.Text()), 0);
  OutputRecord now = record;
  states = {now};
  now.AddStaging(".vellora-staging-abc123");
  EXPECT_EQ(journal.NoteStaging(".vellora-staging-abc123", true), 0);
  states.push_back(now);
  now.AddBook(Book("B.cbz", "new b"));  // beside the earlier one
  EXPECT_EQ(journal.NoteBooks(now, "B.cbz"), 0);
  states.push_back(now);
  now.KeepOnly("B.cbz", {{"", DigestOf("new b")}});
  EXPECT_EQ(journal.NoteBooks(now, "B.cbz"), 0);
  states.push_back(now);
  now.RemoveBook("A.cbz");
  EXPECT_EQ(journal.NoteBooks(now, "A.cbz"), 0);
  states.push_back(now);
  now.AddBook(Book("C\tname%.cbz", "c"));
  EXPECT_EQ(journal.NoteBooks(now, "C\tname%.cbz"), 0);
  states.push_back(now);
  now.RemoveStaging(".vellora-staging-abc123");
  EXPECT_EQ(journal.NoteStaging(".vellora-staging-abc123", false), 0);
  states.push_back(now);
  journal.End();
  return ReadBytes(root + "/" + OutputJournal::kFileName);
}

// Cut at every byte of every line, the journal gives the record as it was
// after the last whole line; the whole journal, read by Load beside its
// record, gives every change; read twice, or onto another record, it does
// no harm.
TEST(OutputJournal, ALineCutShortIsNoChangeAndTheRestIsRead) {
  TempFolder temp;
  OutputRecord record;
  record.AddBook(Book("A.cbz", "a"));
  record.AddBook(Book("B.cbz", "old b"));
  std::vector<OutputRecord> states;
  const std::string text = WriteJournal(temp.Path(), record, states);
  ASSERT_EQ(states.size(), 7u);

  std::vector<std::size_t> lineEnds;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') lineEnds.push_back(i + 1);
  }
  ASSERT_EQ(lineEnds.size(), states.size());
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::size_t whole = 0;  // lines whole before the cut
    while (whole < lineEnds.size() && lineEnds[whole] <= cut) ++whole;
    OutputRecord read = record;
    int damaged = -1;
    const bool follows = OutputJournal::Apply(text.substr(0, cut), record.Text(), read, &damaged);
    EXPECT_EQ(follows, whole > 0) << "cut at " << cut;
    EXPECT_EQ(damaged, 0) << "cut at " << cut;
    EXPECT_EQ(Held(read), Held(states[whole == 0 ? 0 : whole - 1])) << "cut at " << cut;
    // A line whose end survived but whose bytes did not (zeros where the
    // file system had not written them) is no change either.
    if (whole < lineEnds.size() && cut > (whole ? lineEnds[whole - 1] : 0)) {
      std::string zeroed = text.substr(0, lineEnds[whole]);
      zeroed[cut - 1] = '\0';
      OutputRecord torn = record;
      OutputJournal::Apply(zeroed, record.Text(), torn);
      EXPECT_EQ(Held(torn), Held(states[whole == 0 ? 0 : whole - 1])) << "zeroed at " << cut;
    }
  }

  // Beside its record, through Load; once more onto the record it made, or
  // onto any other, it is not read.
  SystemDisk disk;
  ASSERT_EQ(WriteNewFile(disk, temp / ".vellora-output", record.Text()), 0);
  OutputRecord loaded;
  std::string recovered;
  ASSERT_FALSE(OutputRecord::Load(disk, temp.Path(), loaded, &recovered));
  EXPECT_EQ(Held(loaded), Held(states.back()));
  EXPECT_EQ(recovered, "");
  OutputRecord again = states.back();
  EXPECT_FALSE(OutputJournal::Apply(text, states.back().Text(), again));
  EXPECT_EQ(Held(again), Held(states.back()));

  // A damaged line before the last is skipped and said to be; the changes
  // after it are read.
  std::string damagedText = text;
  damagedText[lineEnds[2] - 5] ^= 1;  // in the check of the third line
  OutputRecord read = record;
  int damaged = 0;
  ASSERT_TRUE(OutputJournal::Apply(damagedText, record.Text(), read, &damaged));
  EXPECT_EQ(damaged, 1);
  std::multiset<std::string> expected = Held(states.back());
  EXPECT_EQ(Held(read), expected) << "the next line names the whole state of B.cbz";
  WriteText(temp / OutputJournal::kFileName, damagedText);
  ASSERT_FALSE(OutputRecord::Load(disk, temp.Path(), loaded, &recovered));
  EXPECT_NE(recovered.find("damaged"), std::string::npos) << recovered;
}

// A journal that can not be read (a link planted at its name) refuses the
// run like a record that can not be read: Vellora can not tell its books.
TEST(OutputJournal, AJournalThatCanNotBeReadRefuses) {
  TempFolder temp;
  SystemDisk disk;
  OutputRecord record;
  record.AddBook(Book("A.cbz", "a"));
  ASSERT_EQ(WriteNewFile(disk, temp / ".vellora-output", record.Text()), 0);
  WriteText(temp / "elsewhere", "not a journal");
  ASSERT_EQ(::symlink("elsewhere", (temp / OutputJournal::kFileName).c_str()), 0);
  OutputRecord loaded;
  const auto problem = OutputRecord::Load(disk, temp.Path(), loaded);
  ASSERT_TRUE(problem);
  EXPECT_NE(problem->find(OutputJournal::kFileName), std::string::npos) << *problem;
  EXPECT_TRUE(loaded.Books().empty());
  EXPECT_EQ(ReadBytes(temp / "elsewhere"), "not a journal");
}

}  // namespace
