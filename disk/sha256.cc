#include "disk/sha256.h"

#include <glib.h>

#include <algorithm>

struct Sha256::State {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  ~State() { g_checksum_free(checksum); }
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::Add(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const guchar*>(data);
  while (size > 0) {
    // g_checksum_update takes a signed length.
    const std::size_t piece = std::min<std::size_t>(size, 1u << 30);
    g_checksum_update(m_state->checksum, bytes, static_cast<gssize>(piece));
    bytes += piece;
    size -= piece;
  }
}

std::string Sha256::HexDigest() { return g_checksum_get_string(m_state->checksum); }
