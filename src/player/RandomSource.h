#pragma once
#include <cstdint>

namespace fs {

// Draws uniform indices for the shuffle.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A number in 0 .. range - 1 (range > 0).
  virtual uint32_t below(uint32_t range) = 0;
};

// The classic 32-bit linear congruential generator (seed * 134775813 + 1), the index taken from
// the high half of seed * range; seeded once at start-up from the time of day.
class LinearRandom : public RandomSource {
 public:
  explicit LinearRandom(uint32_t seed) : seed_(seed) {}
  uint32_t below(uint32_t range) override {
    seed_ = seed_ * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(seed_) * range) >> 32);
  }

 private:
  uint32_t seed_;
};

}  // namespace fs
