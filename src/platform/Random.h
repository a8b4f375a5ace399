#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>

namespace platform {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

/// The one seedable source of randomness. Every draw the game makes goes through here.
/// Tests can force the next draws with Force().
///
/// The draws are our own arithmetic on the 64-bit Mersenne Twister, whose output the C++
/// standard fixes bit for bit; the standard library's distributions are not used, as each
/// library draws differently. So a seed plays the same game on every compiler and library.
class Random {
public:
    /// Any number is a seed, 0 included.
    static void Seed(uint64_t seed);
    /// Integer uniform over [min, max); returns min when max <= min.
    static int Range(int min, int max);
    /// Integer uniform over [min, max] (both ends included); min when max <= min.
    static int RangeInclusive(int min, int max);
    /// Float uniform over [min, max].
    static float Range(float min, float max);
    /// A point inside the unit sphere.
    static Vec3 InsideUnitSphere();
    /// Makes the following integer draws return these values in order (clamped to their range);
    /// for tests that need a given outcome. Cleared by Seed().
    static void Force(std::initializer_list<int> values);
    static void ClearForced();
    static std::mt19937_64& Engine();

    /// A whole number uniform over [0, span) from the engine's 64-bit outputs, without bias
    /// (multiply-and-reject: a draw is retried only when it falls in the uneven remainder).
    /// `span` must be at least 1.
    static uint64_t Below(std::mt19937_64& engine, uint64_t span);
    /// A float uniform over [0, 1] from one 64-bit output (24 bits of it, both ends reachable).
    static float Unit(std::mt19937_64& engine);
};

}  // namespace platform
