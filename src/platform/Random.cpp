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
}  // namespace

void Random::Seed(uint64_t seed) {
    State().engine.seed(seed);
    State().forced.clear();
}
int Random::Range(int min, int max) {
    if (max <= min) return min;
    int v = 0;
    if (TakeForced(min, max - 1, v)) return v;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(State().engine);
}
int Random::RangeInclusive(int min, int max) {
    if (max <= min) return min;
    int v = 0;
    if (TakeForced(min, max, v)) return v;
    std::uniform_int_distribution<int> d(min, max);
    return d(State().engine);
}
float Random::Range(float min, float max) {
    if (max <= min) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(State().engine);
}
Vec3 Random::InsideUnitSphere() {
    std::uniform_real_distribution<float> d(-1.f, 1.f);
    for (;;) {
        Vec3 v{d(State().engine), d(State().engine), d(State().engine)};
        if (v.x * v.x + v.y * v.y + v.z * v.z <= 1.f) return v;
    }
}
void Random::Force(std::initializer_list<int> values) {
    for (int v : values) State().forced.push_back(v);
}
void Random::ClearForced() { State().forced.clear(); }
std::mt19937_64& Random::Engine() { return State().engine; }

}  // namespace platform
