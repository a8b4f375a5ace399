#include "platform/Random.h"

#include <algorithm>
#include <deque>

namespace platform {
namespace {
struct RandomState {
    std::mt19937_64 engine{12345};
    std::deque<int> forced;
};
RandomState& State() {
    static RandomState s;
    return s;
}
bool TakeForced(int lo, int hi, int& out) {
    auto& f = State().forced;
    if (f.empty()) return false;
    out = std::clamp(f.front(), lo, hi);
    f.pop_front();
    return true;
}
/// A whole number uniform over [lo, hi], both ends included (lo <= hi).
int Between(int lo, int hi) {
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;  // at most 2^32
    return static_cast<int>(int64_t(lo) + int64_t(Random::Below(State().engine, span)));
}
}  // namespace

uint64_t Random::Below(std::mt19937_64& engine, uint64_t span) {
    // The high half of the 128-bit product of a draw and the span is uniform over [0, span)
    // once the draws whose low half lands in the first (2^64 mod span) values are rejected.
    unsigned __int128 product = static_cast<unsigned __int128>(engine()) * span;
    uint64_t low = static_cast<uint64_t>(product);
    if (low < span) {
        const uint64_t threshold = (0 - span) % span;
        while (low < threshold) {
            product = static_cast<unsigned __int128>(engine()) * span;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<uint64_t>(product >> 64);
}

float Random::Unit(std::mt19937_64& engine) {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches 1 as well as 0.
    return static_cast<float>(engine() >> 40) / static_cast<float>((1u << 24) - 1);
}

void Random::Seed(uint64_t seed) {
    State().engine.seed(seed);
    State().forced.clear();
}
int Random::Range(int min, int max) {
    if (max <= min) return min;
    int v = 0;
    if (TakeForced(min, max - 1, v)) return v;
    return Between(min, max - 1);
}
int Random::RangeInclusive(int min, int max) {
    if (max <= min) return min;
    int v = 0;
    if (TakeForced(min, max, v)) return v;
    return Between(min, max);
}
float Random::Range(float min, float max) {
    if (max <= min) return min;
    const float v = min + (max - min) * Unit(State().engine);
    return std::clamp(v, min, max);  // rounding must not step past an end
}
Vec3 Random::InsideUnitSphere() {
    auto& e = State().engine;
    for (;;) {
        Vec3 v{Unit(e) * 2.f - 1.f, Unit(e) * 2.f - 1.f, Unit(e) * 2.f - 1.f};
        if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.f) return v;
    }
}
void Random::Force(std::initializer_list<int> values) {
    for (int v : values) State().forced.push_back(v);
}
void Random::ClearForced() { State().forced.clear(); }
std::mt19937_64& Random::Engine() { return State().engine; }

}  // namespace platform
