#pragma once
#include <cstdint>
#include <functional>
#include <random>

namespace platform {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

/// The one seedable source of randomness. Every draw the game makes goes through here.
/// Tests can force the next draws with Force().
class Random {
public:
    static void Seed(uint64_t seed);
    /// Integer uniform over [min, max); returns min when max <= min.
    static int Range(int min, int max);
    /// Integer uniform over [min, max] (both ends included).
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
};

}  // namespace platform
