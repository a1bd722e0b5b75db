#include "book/mobi_metadata.h"

#include "book/azw3_metadata.h"
#include "book/exth_block.h"
#include "book/exth_types.h"

std::string MobiExth(const BookInfo& info, const MobiExthFields& fields) {
  ExthBlock exth;
  AddBookMetadataExth(exth, info);
  // Only a book asks Amazon for anything by its ASIN.
  if (fields.documentType == "EBOK") exth.AddText(kAsin, fields.asin);
  if (fields.kf8Record) exth.AddNumber(kKf8Boundary, *fields.kf8Record);
  exth.AddText(kFixedLayout, "true");
  exth.AddText(kBookType, "comic");
  exth.AddText(kOrientationLock, "portrait");
  exth.AddNumber(kResourceCount, fields.resourceCount);
  exth.AddText(kOriginalResolution,
               std::to_string(fields.screenWidth) + "x" + std::to_string(fields.screenHeight));
  // The cover is the first page: KF8 names it as its first resource.
  if (!fields.kf8Record) exth.AddText(kCoverUri, "kindle:embed:0001");
  exth.AddNumber(kCoverOffset, 0);
  if (fields.thumbnailOffset) exth.AddNumber(kThumbnailOffset, *fields.thumbnailOffset);
  exth.AddNumber(kHasFakeCover, 0);
  exth.AddText(kDocumentType, fields.documentType);
  exth.AddText(kTitle, info.title);
  if (fields.documentType == "EBOK") exth.AddText(kAsinToo, fields.asin);
  exth.AddText(kLanguage, BookLanguage(info));
  exth.AddText(kWritingMode, info.rightToLeft ? "horizontal-rl" : "horizontal-lr");
  exth.AddText(kPageDirection, info.rightToLeft ? "rtl" : "ltr");
  if (!fields.hdContainers.empty()) {
    exth.AddText(kHdContainers, fields.hdContainers);
  }
  return exth.Bytes();
}
