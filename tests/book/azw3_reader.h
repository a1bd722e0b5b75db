#ifndef VELLORA_TESTS_BOOK_AZW3_READER_H
#define VELLORA_TESTS_BOOK_AZW3_READER_H

#include <sys/wait.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

// A Kindle book as an independent KF8 reader sees it: tests/book/mobi's
// script around the npm package @lingo-reader/mobi-parser (installed by
// scripts/setup.sh), its JSON answer parsed. A missing node or package is
// an error, never a skipped check.
inline boost::property_tree::ptree ReadKf8(const std::string& book, bool withBytes = false) {
  const std::string script = std::string(VELLORA_SOURCE_DIR) + "/tests/book/mobi/read_kf8.mjs";
  std::string command = "node '" + script + "' '" + book + "'";
  if (withBytes) command += " --bytes";
  command += " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run node");
  std::string output;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the KF8 reader failed on " + book +
                             " (is node with tests/book/mobi/node_modules installed? "
                             "run scripts/setup.sh): " + output);
  }
  boost::property_tree::ptree json;
  std::istringstream text(output);
  boost::property_tree::read_json(text, json);
  return json;
}

inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

#endif
