#ifndef VELLORA_BOOK_XML_TEXT_H
#define VELLORA_BOOK_XML_TEXT_H

#include <string>

// `text` made safe for an XML 1.0 element or attribute value: markup
// characters escaped, and bytes that are not valid UTF-8 or characters XML
// forbids (control characters) replaced by U+FFFD, so a stray byte in a
// folder name cannot make the whole book unreadable.
std::string XmlText(const std::string& text);

#endif
