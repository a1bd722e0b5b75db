#ifndef VELLORA_SAMPLES_GENERATOR_XORSHIFT_RANDOM_H
#define VELLORA_SAMPLES_GENERATOR_XORSHIFT_RANDOM_H

#include <cstdint>

// The sample pages are committed to the repository and must come out the
// same on every machine and every standard library, so the generator carries
// its own small generator (xorshift64*) instead of std::rand or the
// distributions of <random>, whose output the standard leaves open.
class XorshiftRandom {
 public:
  explicit XorshiftRandom(std::uint64_t seed) : m_state(Scramble(seed)) {
    if (m_state == 0) m_state = 0x9E3779B97F4A7C15ull;
  }

  std::uint64_t Next() {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    return m_state * 2685821657736338717ull;
  }

  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

  double Uniform(double low, double high) { return low + (high - low) * Uniform(); }

  // Uniform integer in [low, high], both ends included.
  int Between(int low, int high) {
    if (high <= low) return low;
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    return low + static_cast<int>(Next() % span);
  }

  bool Chance(double probability) { return Uniform() < probability; }

  // An independent stream, so that one part of a page can take more or fewer
  // numbers without shifting everything drawn after it.
  XorshiftRandom Fork(std::uint64_t salt) { return XorshiftRandom(Next() ^ Scramble(salt)); }

 private:
  // splitmix64: small seeds such as 1, 2, 3 would otherwise start xorshift
  // with nearly empty state and give visibly related pages.
  static std::uint64_t Scramble(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
  }

  std::uint64_t m_state;
};

#endif
