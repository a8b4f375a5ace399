// Cost of one physics step of a battle board: six pawns inside four walls, through the game's
// adapter (platform::PhysicsWorld) and through raw Box2D with the same bodies, side by side.
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include "platform/Physics.h"

namespace {

using platform::Vec2;

constexpr float kStep = 0.02f;
constexpr float kRadius = 6.5f;
constexpr float kMass = 1.f;
constexpr float kDrag = 0.5f;
constexpr float kRestitution = 0.9f;
constexpr float kFriction = 0.1f;
constexpr float kHalfWidth = 45.f;   // board of 90 x 140 game units
constexpr float kHalfHeight = 70.f;
constexpr int kPawns = 6;
/// Steps between velocity resets (2 s of game time), so that the pawns keep moving. The resting
/// variants never kick: the pawns stand still and fall asleep, as between two turns.
constexpr int kResetEvery = 100;
// Game units per Box2D metre. The raw world divides every position, radius and velocity by it,
// while the adapter is handed game units as they are.
constexpr float kScale = platform::PhysicsWorld::kUnitsPerMeter;

/// The same start positions and the same velocity draws for both worlds.
struct Scenario {
    std::array<Vec2, kPawns> start{};
    std::vector<std::array<Vec2, kPawns>> kicks;  ///< one set of velocities per reset

    explicit Scenario(bool moving) {
        // Two columns and three rows: pawn 5 has 5 % 2 = 1 and 5 / 2 = 2, so it starts at (20,
        // 15). Rows are 30 apart and a pawn is 13 across, so none overlap at the start.
        for (int i = 0; i < kPawns; ++i)
            start[i] = {-20.f + 40.f * static_cast<float>(i % 2), -45.f + 30.f * static_cast<float>(i / 2)};
        // The fixed seed gives every Scenario built with the same flag identical kicks, which
        // keeps the adapter and raw runs comparable.
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> speed(120.f, 180.f);
        std::uniform_real_distribution<float> angle(0.f, 6.2831853f);
        kicks.resize(64);
        for (auto& set : kicks)
            for (auto& v : set) {
                const float a = angle(rng);
                // At rest the speed is zero whatever the angle, so every kick is a zero velocity.
                const float s = moving ? speed(rng) : 0.f;
                v = {s * std::cos(a), s * std::sin(a)};
            }
    }
    // Wraps round after 64 sets, so a run of any length has a kick: reset 64 uses set 0 again.
    const std::array<Vec2, kPawns>& Kick(size_t n) const { return kicks[n % kicks.size()]; }
};

// Listed in order round the board, because the wall loops join each corner to the next and the
// modulo closes the last one back to the first.
const std::array<Vec2, 4> kCorners = {Vec2{-kHalfWidth, -kHalfHeight}, Vec2{kHalfWidth, -kHalfHeight},
                                      Vec2{kHalfWidth, kHalfHeight}, Vec2{-kHalfWidth, kHalfHeight}};

void RunAdapter(benchmark::State& state, bool moving) {
    const Scenario sc(moving);
    platform::PhysicsWorld world;
    platform::BodyDef wallDef;
    wallDef.kind = platform::BodyDef::Kind::Static;
    wallDef.restitution = kRestitution;
    wallDef.friction = kFriction;
    // The walls' id 100 stays clear of the pawns' ids, which run from 1 to 6.
    const auto walls = world.CreateBody(100, wallDef);
    for (size_t i = 0; i < kCorners.size(); ++i) world.AddEdge(walls, kCorners[i], kCorners[(i + 1) % kCorners.size()]);
    std::array<platform::BodyHandle, kPawns> pawns{};
    for (int i = 0; i < kPawns; ++i) {
        platform::BodyDef d;
        d.position = sc.start[i];
        d.mass = kMass;
        d.linearDrag = kDrag;
        d.restitution = kRestitution;
        d.friction = kFriction;
        d.bullet = true;
        pawns[i] = world.CreateBody(static_cast<platform::ObjectId>(i + 1), d);
        world.AddCircle(pawns[i], kRadius);
    }
    size_t steps = 0, resets = 0, events = 0;
    for (auto _ : state) {
        // Moving runs kick at steps 0, 100, 200 and so on. Resting runs set their zero velocities
        // once at step 0, since repeating it could disturb sleeping pawns.
        if (steps % kResetEvery == 0 && (moving || steps == 0)) {
            const auto& kick = sc.Kick(resets++);
            for (int i = 0; i < kPawns; ++i) world.SetVelocity(pawns[i], kick[i]);
        }
        world.Step(kStep);
        // Taken after every step inside the timed loop, so the adapter's figure includes handing
        // over its events; the raw loop has no counterpart.
        events += world.TakeEvents().size();
        ++steps;
    }
    state.counters["events/step"] = benchmark::Counter(static_cast<double>(events) / static_cast<double>(steps));
}

void RunRaw(benchmark::State& state, bool moving) {
    const Scenario sc(moving);
    b2World world(b2Vec2(0, 0));
    b2BodyDef wallDef;
    b2Body* walls = world.CreateBody(&wallDef);
    for (size_t i = 0; i < kCorners.size(); ++i) {
        const Vec2 a = kCorners[i], b = kCorners[(i + 1) % kCorners.size()];
        b2EdgeShape edge;
        edge.SetTwoSided(b2Vec2(a.x / kScale, a.y / kScale), b2Vec2(b.x / kScale, b.y / kScale));
        b2FixtureDef fd;
        fd.shape = &edge;
        fd.restitution = kRestitution;
        fd.friction = kFriction;
        // Box2D treats impacts slower than this, in metres per second, as inelastic. Its default
        // is higher, so slow pawns would stop bouncing sooner without this line.
        fd.restitutionThreshold = 0.05f;
        walls->CreateFixture(&fd);
    }
    std::array<b2Body*, kPawns> pawns{};
    const float r = kRadius / kScale;
    for (int i = 0; i < kPawns; ++i) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = b2Vec2(sc.start[i].x / kScale, sc.start[i].y / kScale);
        // Box2D divides the velocity by 1 + 0.02 * 0.5 = 1.01 each step. Over the 100 steps
        // between kicks, 180 units per second falls to about 67 before any collisions, so pawns
        // are still rolling at the next kick.
        bd.linearDamping = kDrag;
        bd.bullet = true;
        bd.fixedRotation = true;
        pawns[i] = world.CreateBody(&bd);
        b2CircleShape circle;
        circle.m_radius = r;
        b2FixtureDef fd;
        fd.shape = &circle;
        // Box2D derives a body's mass from density times area, so dividing by the circle's area in
        // square metres gives exactly kMass.
        fd.density = kMass / (b2_pi * r * r);
        fd.restitution = kRestitution;
        fd.friction = kFriction;
        fd.restitutionThreshold = 0.05f;
        pawns[i]->CreateFixture(&fd);
    }
    size_t steps = 0, resets = 0;
    for (auto _ : state) {
        if (steps % kResetEvery == 0 && (moving || steps == 0)) {
            const auto& kick = sc.Kick(resets++);
            for (int i = 0; i < kPawns; ++i) {
                pawns[i]->SetLinearVelocity(b2Vec2(kick[i].x / kScale, kick[i].y / kScale));
                // Box2D ignores a zero velocity for waking, so this also restarts the sleep timer
                // in the resting run's single reset.
                pawns[i]->SetAwake(true);
            }
        }
        world.Step(kStep, 8, 3);
        ++steps;
    }
}

void BM_AdapterStep(benchmark::State& state) { RunAdapter(state, true); }
void BM_RawBox2DStep(benchmark::State& state) { RunRaw(state, true); }
void BM_AdapterStepResting(benchmark::State& state) { RunAdapter(state, false); }
void BM_RawBox2DStepResting(benchmark::State& state) { RunRaw(state, false); }

/// An aiming preview casts the flicked pawn's circle across the board every frame.
void BM_AdapterCircleCast(benchmark::State& state) {
    const Scenario sc(false);
    platform::PhysicsWorld world;
    platform::BodyDef wallDef;
    wallDef.kind = platform::BodyDef::Kind::Static;
    const auto walls = world.CreateBody(100, wallDef);
    // This world is never stepped, so every cast meets the same layout.
    for (size_t i = 0; i < kCorners.size(); ++i) world.AddEdge(walls, kCorners[i], kCorners[(i + 1) % kCorners.size()]);
    for (int i = 0; i < kPawns; ++i) {
        platform::BodyDef d;
        d.position = sc.start[i];
        world.AddCircle(world.CreateBody(static_cast<platform::ObjectId>(i + 1), d), kRadius);
    }
    float a = 0;
    for (auto _ : state) {
        a += 0.37f;
        // The board's diagonal is about 166 units, so a 200-unit cast reaches a wall in any
        // direction. It starts at the centre of pawn 0, whose id is the 1 passed last.
        auto hit = world.CircleCast(sc.start[0], kRadius, {std::cos(a), std::sin(a)}, 200.f, 1);
        benchmark::DoNotOptimize(hit);
    }
}

}  // namespace

// Benchmarks run in registration order, which puts each adapter result directly above its raw
// counterpart.
BENCHMARK(BM_AdapterStep);
BENCHMARK(BM_RawBox2DStep);
BENCHMARK(BM_AdapterStepResting);
BENCHMARK(BM_RawBox2DStepResting);
BENCHMARK(BM_AdapterCircleCast);

BENCHMARK_MAIN();
