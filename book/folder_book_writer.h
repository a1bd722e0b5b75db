#ifndef VELLORA_BOOK_FOLDER_BOOK_WRITER_H
#define VELLORA_BOOK_FOLDER_BOOK_WRITER_H

#include <string>
#include <string_view>

#include "book/book_writer.h"

// A book that is a folder of pages: each page its own file, 000000.png,
// 000001.png, ... after the page's number, written and synced as it comes.
// With `kindleFiles`, the two files the Kindle's picture viewer keeps its
// place in: "<folderName>.manga", one space, and "<folderName>.manga_save",
// "LAST=/mnt/us/pictures/<folderName>/000000.png", neither with a line end.
class FolderBookWriter final : public BookWriter {
 public:
  FolderBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                   bool kindleFiles);
  ~FolderBookWriter() override;
  FolderBookWriter(const FolderBookWriter&) = delete;
  FolderBookWriter& operator=(const FolderBookWriter&) = delete;

  void AddPage(const BookPage& page) override;
  BookContent Finish() override;

 private:
  void WriteFile(const std::string& name, std::string_view bytes);
  // Unless finished: removes the files written and the folder, nothing else.
  void Discard();
  [[noreturn]] void Fail(const std::string& path, const std::string& what, int systemError);

  Disk& m_disk;
  std::string m_path;
  std::string m_folderName;
  bool m_kindleFiles;
  bool m_open = false;  // the folder is made, and neither finished nor failed
  int m_nextNumber = 0;
  int m_pageCount = 0;
  BookContent m_content;  // every file written, in order
};

#endif
