#ifndef VELLORA_DISK_SHA256_H
#define VELLORA_DISK_SHA256_H

#include <cstddef>
#include <memory>
#include <string>

// SHA-256 over bytes given piece by piece (GLib's checksum).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Add(const void* data, std::size_t size);
  // Lower-case hex; no more Add after it.
  std::string HexDigest();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

#endif
