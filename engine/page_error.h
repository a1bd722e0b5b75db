#ifndef VELLORA_ENGINE_PAGE_ERROR_H
#define VELLORA_ENGINE_PAGE_ERROR_H

#include <stdexcept>
#include <string>

// Why one page could not be converted. The message always starts with the
// file it concerns, so a front end can show it as it stands.
class PageError : public std::runtime_error {
 public:
  PageError(const std::string& file, const std::string& reason)
      : std::runtime_error(file + ": " + reason) {}
};

#endif
