#ifndef VELLORA_BOOK_BOOK_INFO_H
#define VELLORA_BOOK_BOOK_INFO_H

#include <string>
#include <vector>

// What a book says about itself besides its pages. The title and the
// direction are always set by the run; the rest comes from the source's
// ComicInfo.xml when it has one and is empty (or zero) otherwise. Every
// writer carries what its format can hold and leaves out what is empty.
struct BookInfo {
  std::string title;           // never the output name's "_2" suffix
  bool rightToLeft = false;    // manga: the reader turns pages leftwards
  bool blackAndWhite = true;
  // The screen the book is made for (0: none set); a fixed-layout book
  // lays every page out on it.
  int screenWidth = 0;
  int screenHeight = 0;
  // A Kindle book's document type: "PDOC" (a personal document) or "EBOK".
  std::string kindleBookType = "PDOC";

  // From ComicInfo 2.0, as the source states them (text, unescaped).
  std::string series;
  std::string number;          // the issue number, a text ("1", "1.5", "Special")
  int volume = 0;              // 0: not stated
  int count = 0;               // issues in the series; 0: not stated
  std::string summary;
  std::string writer;
  std::string penciller;
  std::string inker;
  std::string colorist;
  std::string letterer;
  std::string coverArtist;
  std::string editor;
  std::string publisher;
  int year = 0;                // 0: not stated
  int month = 0;
  int day = 0;
  std::string languageIso;     // "ja", "en", ...; empty: not stated
  std::string manga;           // "Yes", "No", "YesAndRightToLeft" or empty
  std::string genre;
  std::string tags;
  std::string web;
  std::string ageRating;
};

#endif
