// What a running battle costs: one frame of the battle scene (every battle component, the
// interface and one physics step) next to one raw Box2D step of the same six pawns inside the
// same walls, and a whole auto-battle at three times the speed, headless, against the clock.
#include <array>
#include <chrono>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include "BenchArmies.h"
#include "battle/Match.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

/// One fixed step per frame: the frame and the raw step below do the same physics.
constexpr float kStepFrame = platform::Time::kFixedDeltaTime;
/// A player's frame (60 Hz) for the whole battles.
constexpr float kPlayerFrame = 1.f / 60.f;

/// Both armies in the store: three full stacks a side of different weights and specials.
void WriteArmies(int speed) {
    auto& s = core::SaveStore::Instance();
    bench::WriteBenchArmies(s, speed);
}

/// Opens the battle, lets the stacks load and hands it to the computer on both sides.
battle::Match& OpenAutoBattle(platform::Engine& engine, uint64_t seed, float frame, int speed) {
    platform::Random::Seed(seed);
    WriteArmies(speed);
    platform::Scene& s = engine.OpenScene("matchScene", engine.ReadSceneFile("matchScene"));
    for (int i = 0; i < static_cast<int>(1.3f / frame); ++i) engine.Frame(frame);
    auto& match = *s.FindComponent<battle::Match>();
    match.Autoplay();
    return match;
}

struct Setup {
    Setup() {
        platform::Log::SetMuted(true);
        core::Catalogues::Load(engine.dataDir);
    }
    platform::Engine engine;
};

Setup& Shared() {
    static Setup s;
    return s;
}

void BM_BattleFrame(benchmark::State& state) {
    platform::Engine& engine = Shared().engine;
    uint64_t seed = 1;
    battle::Match* match = &OpenAutoBattle(engine, seed, kStepFrame, 1);
    size_t frames = 0, moving = 0;
    for (auto _ : state) {
        if (match->MatchOver) {
            state.PauseTiming();
            match = &OpenAutoBattle(engine, ++seed, kStepFrame, 1);
            state.ResumeTiming();
        }
        engine.Frame(kStepFrame);
        ++frames;
        moving += (!match->playersStoped || !match->enemysStoped) ? 1 : 0;
    }
    state.counters["moving_share"] = static_cast<double>(moving) / static_cast<double>(frames);
    state.counters["battles"] = static_cast<double>(seed);
}
BENCHMARK(BM_BattleFrame);

/// The same board in Box2D alone: six pawns, the walls, the game's scale, kicked at launch
/// speeds every 3 s of game time (a turn) so that they move about as much as in a battle.
void BM_RawBox2DStep(benchmark::State& state) {
    constexpr float kScale = platform::PhysicsWorld::kUnitsPerMeter;
    constexpr float kHalfW = 46, kHalfH = 66, kRadius = 6.5f;
    b2World world(b2Vec2(0, 0));
    b2BodyDef wallDef;
    b2Body* walls = world.CreateBody(&wallDef);
    const std::array<b2Vec2, 4> corners{b2Vec2(-kHalfW, -kHalfH), b2Vec2(kHalfW, -kHalfH), b2Vec2(kHalfW, kHalfH),
                                        b2Vec2(-kHalfW, kHalfH)};
    for (size_t i = 0; i < corners.size(); ++i) {
        b2EdgeShape edge;
        const b2Vec2 a = corners[i], b = corners[(i + 1) % corners.size()];
        edge.SetTwoSided(b2Vec2(a.x / kScale, a.y / kScale), b2Vec2(b.x / kScale, b.y / kScale));
        b2FixtureDef fd;
        fd.shape = &edge;
        fd.restitution = 0.9f;
        fd.friction = 0.05f;
        walls->CreateFixture(&fd);
    }
    std::array<b2Body*, 6> pawns{};
    const float r = kRadius / kScale;
    for (size_t i = 0; i < pawns.size(); ++i) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = b2Vec2((-31.5f + 31.f * static_cast<float>(i % 3)) / kScale, (i < 3 ? 43.f : -43.f) / kScale);
        bd.linearDamping = 1.6f;
        bd.bullet = true;
        bd.fixedRotation = true;
        pawns[i] = world.CreateBody(&bd);
        b2CircleShape circle;
        circle.m_radius = r;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.density = 1.5f / (b2_pi * r * r);
        fd.restitution = 0.9f;
        fd.friction = 0.05f;
        pawns[i]->CreateFixture(&fd);
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(0.f, 6.2831853f);
    size_t steps = 0;
    for (auto _ : state) {
        if (steps % 150 == 0) {
            b2Body* p = pawns[(steps / 150) % pawns.size()];
            const float a = angle(rng);
            p->SetLinearVelocity(b2Vec2(170.f / kScale * std::cos(a), 170.f / kScale * std::sin(a)));
            p->SetAwake(true);
        }
        world.Step(kStepFrame, 8, 3);
        ++steps;
    }
}
BENCHMARK(BM_RawBox2DStep);

/// A whole auto-battle at speed 3 with 60 Hz frames; `realtime_x` is how many seconds of a
/// player's time pass per second of the benchmark's own.
void BM_WholeAutoBattleSpeed3(benchmark::State& state) {
    platform::Engine& engine = Shared().engine;
    uint64_t seed = 100;
    double playerSeconds = 0;
    int steps = 0, battles = 0;
    for (auto _ : state) {
        battle::Match* match = &OpenAutoBattle(engine, ++seed, kPlayerFrame, 3);
        int frames = 0;
        while (!match->MatchOver && frames < 60 * 60 * 20) {
            engine.Frame(kPlayerFrame);
            ++frames;
        }
        playerSeconds += frames * static_cast<double>(kPlayerFrame);
        steps += match->GameStep;
        ++battles;
    }
    state.counters["realtime_x"] = benchmark::Counter(playerSeconds, benchmark::Counter::kIsRate);
    state.counters["player_s/battle"] = playerSeconds / battles;
    state.counters["turn_steps/battle"] = static_cast<double>(steps) / battles;
}
BENCHMARK(BM_WholeAutoBattleSpeed3)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
