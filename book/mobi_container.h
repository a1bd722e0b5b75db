#ifndef VELLORA_BOOK_MOBI_CONTAINER_H
#define VELLORA_BOOK_MOBI_CONTAINER_H

#include <cstdint>
#include <string>

// The HD container that closes a dual Kindle book, as KindleUnpack reads
// one: a CONT header (its code page at byte 12, an EXTH block from byte 48),
// one CRES record per shared image in order (12 header bytes, then the
// image), a placeholder for an image without an HD version, and the
// CONTBOUNDARY record. An HD-capable Kindle shows the CRES image in place
// of the stand-in in the image record.

// `records`: how many records the container has, its header and boundary
// included; `images`: its CRES records.
std::string ContainerHeader(std::uint32_t records, std::uint32_t images, int screenWidth,
                            int screenHeight);
// What precedes an image in its CRES record.
std::string CresPrefix();
std::string NoHdImageRecord();
std::string ContainerBoundary();

// The KF8 header's EXTH 536: the screen and the container's records,
// counted from its header (0) to its boundary: "1236x1648:0-9|".
std::string HdContainersInfo(int screenWidth, int screenHeight, std::uint32_t records);

#endif
