/*
 * Checks the physics world on its own and then the Body component that ties it to scene objects.
 * The first tests use a Board: they create bodies, add colliders to them, call Step with a fixed
 * time and then drain the contacts with TakeEvents or ask for positions, velocities, casts and
 * overlaps. The later ones use a Stage: objects get their config first, scene.Begin() makes the
 * bodies, and fixed steps write motion back to the objects and deliver contacts to a Recorder.
 * Expected values are worked out from plain geometry, so radii, start positions and step counts
 * depend on each other.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/Body.h"
#include "platform/Config.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

using platform::BodyDef;
using platform::BodyHandle;
using platform::ContactEvent;
using platform::ObjectId;
using platform::PhysicsWorld;
using platform::Vec2;

namespace {

// Fifty steps make a second, so a speed of 100 units/s is 2 units a step; the step counts and
// distances below are built on this.
constexpr float kStep = 0.02f;
// Two pawns touch when their centres are 13 apart. Several tests write 6.5 or 13 out as numbers,
// so a change here must be carried over to them.
constexpr float kPawnRadius = 6.5f;

/// A world with helpers to place pawns and walls, in game units.
struct Board {
    PhysicsWorld world;

    // Without drag by default, a pawn keeps its velocity until something touches it, which lets
    // tests predict where it will be. The kind stays at the BodyDef default, which has to be a
    // moving body.
    BodyHandle Pawn(ObjectId owner, Vec2 at, Vec2 velocity = {}, float radius = kPawnRadius, bool bullet = false,
                    float mass = 1.f, float drag = 0.f) {
        BodyDef d;
        d.position = at;
        d.mass = mass;
        d.linearDrag = drag;
        d.restitution = 0.9f;
        d.bullet = bullet;
        const BodyHandle b = world.CreateBody(owner, d);
        world.AddCircle(b, radius);
        world.SetVelocity(b, velocity);
        return b;
    }
    // Makes a body without any collider; the caller adds the shapes. Left at the origin, shape
    // coordinates are also world coordinates.
    BodyHandle Static(ObjectId owner, Vec2 at = {}) {
        BodyDef d;
        d.kind = BodyDef::Kind::Static;
        d.position = at;
        return world.CreateBody(owner, d);
    }
    // Stops right after the first step that reports something, so the caller sees the world as it
    // was at that contact. The events are already drained from the world; an empty result means
    // that maxSteps passed without one.
    std::vector<ContactEvent> StepUntilEvent(int maxSteps) {
        for (int i = 0; i < maxSteps; ++i) {
            world.Step(kStep);
            auto events = world.TakeEvents();
            if (!events.empty()) return events;
        }
        return {};
    }
};

// Compares per axis, so the distance between the two points may be slightly more than the
// tolerance.
void ExpectNear(Vec2 actual, Vec2 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// Unit vector at an angle counted from the x axis towards the y axis: Dir(30) is about (0.87,
// 0.5). Multiplied by a speed it gives a velocity.
Vec2 Dir(float degrees) {
    const float a = degrees * 3.14159265f / 180.f;
    return {std::cos(a), std::sin(a)};
}

}  // namespace

// ------------------------------------------------------------------ contact events

struct ContactCase {
    // Becomes part of the test's name through the lambda at the instantiation, so it must be
    // unique in the list and hold only letters, digits and underscores.
    std::string name;
    enum class Target { Pawn, Edge, Box } target;
    Vec2 expectedPoint;
    float pointTolerance;
};

class PhysicsContactTest : public ::testing::TestWithParam<ContactCase> {};

TEST_P(PhysicsContactTest, BeginEventNamesBothBodiesAfterTheStep) {
    const ContactCase& c = GetParam();
    Board b;
    // At 2.4 units a step this pawn needs about 10 steps for the 23.5 units to a wall face at x =
    // 10. Against the pawn coming the other way the gap of 27 closes at 4.8 a step, in about 6;
    // the limit of 50 leaves ample room.
    b.Pawn(1, {-20, 3}, {120, 0});
    BodyHandle target = 0;
    switch (c.target) {
        case ContactCase::Target::Pawn:
            target = b.Pawn(2, {20, 3}, {-120, 0});
            break;
        case ContactCase::Target::Edge:
            target = b.Static(2);
            b.world.AddEdge(target, {10, -50}, {10, 50});
            break;
        case ContactCase::Target::Box:
            target = b.Static(2, {15, 0});
            b.world.AddBox(target, 5, 50);
            break;
    }
    // Creating bodies and shapes reports nothing by itself; contacts come out of a step.
    EXPECT_TRUE(b.world.TakeEvents().empty());

    const auto events = b.StepUntilEvent(50);
    ASSERT_EQ(events.size(), 1u);
    const ContactEvent& e = events[0];
    EXPECT_FALSE(e.trigger);
    // Both bodies are named, with handles and owners that agree.
    EXPECT_EQ(std::min(e.first, e.second), 1u);
    // Which of the two bodies comes first is left open, so the owners are compared as a sorted
    // pair, and the normal below is chosen by e.first.
    EXPECT_EQ(std::max(e.first, e.second), 2u);
    EXPECT_EQ(b.world.Owner(e.firstBody), e.first);
    EXPECT_EQ(b.world.Owner(e.secondBody), e.second);
    EXPECT_NE(e.firstCollider, e.secondCollider);
    ExpectNear(e.point, c.expectedPoint, c.pointTolerance, c.name + " point");
    // The normal is a unit vector from the first towards the second; the mover comes from the left.
    ExpectNear(e.normal, e.first == 1 ? Vec2{1, 0} : Vec2{-1, 0}, 1e-3f, c.name + " normal");
    // Handed out once.
    EXPECT_TRUE(b.world.TakeEvents().empty());
}

// Two pawns starting 20 left and right at equal speed meet at x = 0. The box is centred at 15 with
// a half width of 5, so its near face lies at x = 10, like the edge. The height is the pawn's own
// y of 3.
INSTANTIATE_TEST_SUITE_P(Targets, PhysicsContactTest,
                         ::testing::Values(ContactCase{"pawn", ContactCase::Target::Pawn, {0, 3}, 1.5f},
                                           ContactCase{"edge", ContactCase::Target::Edge, {10, 3}, 0.3f},
                                           ContactCase{"box", ContactCase::Target::Box, {10, 3}, 0.3f}),
                         [](const auto& tp) { return tp.param.name; });

TEST(PhysicsContact, LastingContactIsReportedOnceNotEveryStep) {
    Board b;
    b.Pawn(1, {0, 0});
    b.Pawn(2, {12.95f, 0});  // touching, within Box2D's allowed overlap
    int events = 0;
    for (int i = 0; i < 100; ++i) {
        b.world.Step(kStep);
        // Drained after every step and added up, so a repeat in any of the 100 steps would push
        // the sum above 1.
        events += static_cast<int>(b.world.TakeEvents().size());
    }
    EXPECT_EQ(events, 1);
}

// ------------------------------------------------------------------ triggers

TEST(PhysicsTrigger, SensorReportsEntryAtItsCentreAndDoesNotBlock) {
    Board b;
    const BodyHandle zone = b.Static(7, {40, 10});
    // The last argument makes the circle a trigger, which reports contacts but does not push.
    b.world.AddCircle(zone, 10, {}, true);
    // At 4 units a step the pawn meets the zone when its centre is 16.5 away, near x = 23.5, so
    // after about 6 steps.
    const BodyHandle pawn = b.Pawn(8, {0, 10}, {200, 0});

    const auto events = b.StepUntilEvent(50);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].trigger);
    EXPECT_EQ(std::min(events[0].first, events[0].second), 7u);
    EXPECT_EQ(std::max(events[0].first, events[0].second), 8u);
    // For a trigger the point is the centre of the sensor, not the place where the outlines met.
    ExpectNear(events[0].point, {40, 10}, 1e-3f, "sensor centre");

    // Forty more steps at 4 units carry an unhindered pawn 160 units on, far beyond the zone.
    for (int i = 0; i < 40; ++i) b.world.Step(kStep);
    EXPECT_GT(b.world.Position(pawn).x, 80.f) << "a sensor must not stop the pawn";
    EXPECT_NEAR(b.world.Velocity(pawn).x, 200.f, 1e-2f);
}

TEST(PhysicsTrigger, ExtraTriggerCircleOnAPawnFiresBeforeTheBodiesTouch) {
    Board b;
    const BodyHandle a = b.Pawn(1, {0, 0}, {100, 0});
    // The returned id tells this circle apart from the pawn's solid one, which sits on the same
    // body and has the same owner.
    const uint32_t aura = b.world.AddCircle(a, 20, {}, true);
    b.Pawn(2, {60, 0});
    const auto events = b.StepUntilEvent(50);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].trigger);
    EXPECT_TRUE(events[0].firstCollider == aura || events[0].secondCollider == aura);
    // The aura reaches the other pawn at a distance of 26.5, so at x = 33.5, while the bodies
    // would touch only at x = 47. The extra 3 units allow for the 2 units covered in a step.
    EXPECT_LT(b.world.Position(a).x, 60.f - 20.f - kPawnRadius + 3.f);
}

// ------------------------------------------------------------------ circle casts

struct CastCase {
    std::string name;
    Vec2 origin;
    // Need not have length 1: the cases use {2, 0} and {1, 1} too, and distances still count in
    // game units along the path.
    Vec2 direction;
    float radius;
    // One collider: a circle (centre, radius), an edge (a, b) or a box (centre, half extents).
    enum class Shape { Circle, Edge, Box } shape;
    Vec2 p1, p2;
    float circleRadius;
    float expectedDistance;  ///< < 0: no hit
    Vec2 expectedPoint;
    // Unit vector pointing from the surface that was hit back towards the cast circle.
    Vec2 expectedNormal;
};

class PhysicsCircleCastTest : public ::testing::TestWithParam<CastCase> {};

// Puts one collider in the world, casts a circle at it and compares distance, centre, touch point
// and normal with values from geometry.
TEST_P(PhysicsCircleCastTest, FirstTouchIsGeometricallyExact) {
    const CastCase& c = GetParam();
    Board b;
    switch (c.shape) {
        case CastCase::Shape::Circle: {
            // The collider sits on a body away from the origin, at an offset, to test both.
            const BodyHandle h = b.Static(3, c.p1 - Vec2{1, 2});
            b.world.AddCircle(h, c.circleRadius, {1, 2});
            break;
        }
        case CastCase::Shape::Edge: {
            const BodyHandle h = b.Static(3, {5, -5});
            // The body stands at (5, -5), so that is taken off both ends and the edge lies at p1
            // and p2 in the world.
            b.world.AddEdge(h, c.p1 - Vec2{5, -5}, c.p2 - Vec2{5, -5});
            break;
        }
        case CastCase::Shape::Box: {
            const BodyHandle h = b.Static(3, c.p1 + Vec2{2, 0});
            // The offset of -2 undoes the body's shift of 2, leaving the box centred at p1. For a
            // start inside, the nearest face counts: from (58, 0) the face at x = 55 is 3 away and
            // the one at x = 65 is 7, so the normal points left.
            b.world.AddBox(h, c.p2.x, c.p2.y, {-2, 0});
            break;
        }
    }
    // The reach of 200 makes the circle at x = 300 a miss, as it would be touched only after 287.
    // On the diagonal cast at the edge x = 50 the centre stops at (43.5, 43.5), which is 43.5 *
    // sqrt(2), about 61.5, along the path.
    const auto hit = b.world.CircleCast(c.origin, c.radius, c.direction, 200.f);
    if (c.expectedDistance < 0) {
        EXPECT_FALSE(hit.has_value()) << c.name;
        return;
    }
    ASSERT_TRUE(hit.has_value()) << c.name;
    EXPECT_EQ(hit->object, 3u);
    EXPECT_NEAR(hit->distance, c.expectedDistance, 1e-3f) << c.name;
    // The centroid is where the centre of the cast circle stands at the touch; the point checked
    // next lies on the surface that was hit, one cast radius further.
    ExpectNear(hit->centroid, c.origin + c.direction.Normalized() * c.expectedDistance, 1e-3f, c.name + " centroid");
    ExpectNear(hit->point, c.expectedPoint, 1e-3f, c.name + " point");
    ExpectNear(hit->normal, c.expectedNormal, 1e-3f, c.name + " normal");
}

namespace {
using Shape = CastCase::Shape;
constexpr float kR = kPawnRadius;
// Each part of a unit vector along the diagonal, about 0.707; used for the normal at the box
// corner.
const float kS = std::sqrt(0.5f);
// About 77.8. A corner is met when the centre is one radius away from it, so that case expects
// 77.8 - 6.5 = 71.3.
const float kDiag = std::sqrt(55.f * 55.f * 2.f);     // origin to the corner (55, 55)
// sqrt(42.25 - 25) is about 4.15, so the circle stops at x = 35.85 with the end point on its rim.
// Divided by the radius, the two offsets give the normal, about (-0.64, -0.77).
const float kEndDx = std::sqrt(kR * kR - 25.f);       // x offset when touching a point 5 off the path

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsCircleCastTest,
    ::testing::Values(
        //       name                     origin     direction  radius shape          p1          p2          R     distance             point                        normal
        CastCase{"circle_head_on",         {0, 0},    {1, 0},    kR,  Shape::Circle, {30, 0},    {},         6.5f, 17.f,                {23.5f, 0},                  {-1, 0}},
        // Offset by 5: the centres are 13 apart at dx = 12.
        CastCase{"circle_off_axis",        {0, 0},    {2, 0},    kR,  Shape::Circle, {30, 5},    {},         6.5f, 18.f,                {30 - kR * 12 / 13, 5 - kR * 5 / 13}, {-12.f / 13, -5.f / 13}},
        CastCase{"circle_grazing_miss",    {0, 0},    {1, 0},    kR,  Shape::Circle, {30, 13.01f}, {},       6.5f, -1,                  {},                          {}},
        CastCase{"circle_behind",          {0, 0},    {-1, 0},   kR,  Shape::Circle, {30, 0},    {},         6.5f, -1,                  {},                          {}},
        CastCase{"circle_out_of_reach",    {0, 0},    {1, 0},    kR,  Shape::Circle, {300, 0},   {},         6.5f, -1,                  {},                          {}},
        CastCase{"circle_starting_inside", {0, 0},    {1, 0},    kR,  Shape::Circle, {-8, 0},    {},         6.5f, 0.f,                 {-1.5f, 0},                  {1, 0}},
        CastCase{"point_ray_at_circle",    {0, 0},    {0, 1},    0.f, Shape::Circle, {0, 40},    {},         6.5f, 33.5f,               {0, 33.5f},                  {0, -1}},
        CastCase{"edge_head_on",           {0, 0},    {1, 0},    kR,  Shape::Edge,   {50, -100}, {50, 100},  0,    43.5f,               {50, 0},                     {-1, 0}},
        CastCase{"edge_diagonal",          {0, 0},    {1, 1},    kR,  Shape::Edge,   {50, -100}, {50, 100},  0,    43.5f * std::sqrt(2.f), {50, 43.5f},              {-1, 0}},
        CastCase{"edge_from_other_side",   {80, 0},   {-1, 0},   kR,  Shape::Edge,   {50, -100}, {50, 100},  0,    23.5f,               {50, 0},                     {1, 0}},
        // The circle passes the end of the segment and touches its end point.
        CastCase{"edge_end_point",         {0, 0},    {1, 0},    kR,  Shape::Edge,   {40, 5},    {40, 100},  0,    40 - kEndDx,         {40, 5},                     {-kEndDx / kR, -5 / kR}},
        CastCase{"edge_parallel_miss",     {0, 0},    {0, 1},    kR,  Shape::Edge,   {10, -100}, {10, 100},  0,    -1,                  {},                          {}},
        CastCase{"box_face",               {0, 0},    {1, 0},    kR,  Shape::Box,    {60, 0},    {5, 100},   0,    48.5f,               {55, 0},                     {-1, 0}},
        CastCase{"box_face_from_above",    {60, 200}, {0, -1},   kR,  Shape::Box,    {60, 0},    {5, 100},   0,    93.5f,               {60, 100},                   {0, 1}},
        CastCase{"box_corner",             {0, 0},    {1, 1},    kR,  Shape::Box,    {60, 60},   {5, 5},     0,    kDiag - kR,          {55, 55},                    {-kS, -kS}},
        CastCase{"box_starting_inside",    {58, 0},   {1, 0},    kR,  Shape::Box,    {60, 0},    {5, 100},   0,    0.f,                 {55, 0},                     {-1, 0}}),
    [](const auto& tp) { return tp.param.name; });
// clang-format on
}  // namespace

TEST(PhysicsCircleCast, SkipsTheIgnoredOwnerSensorsAndSwitchedOffColliders) {
    Board b;
    const BodyHandle self = b.Pawn(1, {0, 0});
    const BodyHandle sensor = b.Static(2, {20, 0});
    b.world.AddCircle(sensor, 5, {}, true);
    const BodyHandle off = b.Static(3, {30, 0});
    const uint32_t offCollider = b.world.AddCircle(off, 5);
    b.world.SetColliderEnabled(offCollider, false);
    const BodyHandle far = b.Static(4, {50, 0});
    b.world.AddCircle(far, 5);

    // The last argument names the owner to pass over. Sensor, switched-off circle and far circle
    // stand in line behind the start, so reaching object 4 means the first two were skipped.
    auto hit = b.world.CircleCast({0, 0}, 6.5f, {1, 0}, 200.f, 1);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, 4u);
    EXPECT_EQ(hit->body, far);
    // Centres stop 6.5 + 5 = 11.5 apart, which leaves 38.5.
    EXPECT_NEAR(hit->distance, 50 - 11.5f, 1e-3f);

    // Without ignoring its own pawn the cast starts inside it.
    hit = b.world.CircleCast({0, 0}, 6.5f, {1, 0}, 200.f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->body, self);
    EXPECT_EQ(hit->distance, 0.f);

    // The switch counts for the very next cast, without a step between; the circle at 30 is now
    // nearer than the one at 50.
    b.world.SetColliderEnabled(offCollider, true);
    EXPECT_TRUE(b.world.ColliderEnabled(offCollider));
    hit = b.world.CircleCast({0, 0}, 6.5f, {1, 0}, 200.f, 1);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, 3u);
    EXPECT_NEAR(hit->distance, 30 - 11.5f, 1e-3f);
}

// The same cast asked again answers from its last result only while nothing it could meet
// changed; a small world and one with many bodies (queried through the tree) agree.
TEST(PhysicsCircleCast, RepeatedCastFollowsEveryChangeOfTheWorld) {
    // The same checks run in both sizes of world, so a difference between the two ways of
    // searching shows up in one of the rounds.
    for (const int extraBodies : {0, 40}) {
        SCOPED_TRACE(extraBodies);
        Board b;
        // Placed far behind the start and well off the line, the extra bodies add to the count
        // without ever being hit.
        for (int i = 0; i < extraBodies; ++i) b.world.AddCircle(b.Static(100 + i, {-500.f - 20.f * i, 300}), 2);
        BodyDef def;
        def.position = {40, 0};
        const BodyHandle target = b.world.CreateBody(2, def);
        const uint32_t circle = b.world.AddCircle(target, kPawnRadius);
        const BodyHandle wall = b.Static(3, {80, 0});
        b.world.AddBox(wall, 2, 50);
        // Origin, radius and direction stay the same in every call, so the world and the reach are
        // what changes between the answers.
        auto cast = [&](float reach) { return b.world.CircleCast({0, 0}, 6.5f, {1, 0}, reach, 1); };
        auto distance = [&](float reach) {
            // -1 stands for no hit, as a real distance is never negative.
            const auto h = cast(reach);
            return h ? h->distance : -1.f;
        };

        EXPECT_NEAR(distance(400), 40 - 13, 1e-3f);
        EXPECT_NEAR(distance(10000), 40 - 13, 1e-3f) << "a longer reach finds the same first touch";
        // The touch is 27 away. A hit remembered from the longer casts must not be handed out for
        // a reach of 20.
        EXPECT_EQ(distance(20), -1.f) << "the touch lies beyond a short reach";
        // The miss just found must not stick either: with the long reach the hit is back.
        EXPECT_NEAR(distance(400), 40 - 13, 1e-3f);

        b.world.SetPosition(target, {30, 0});
        EXPECT_NEAR(distance(400), 30 - 13, 1e-3f) << "moved by the game";
        b.world.SetVelocity(target, {50, 0});
        // 50 units/s for one step moves the target by 1, from 30 to 31. Here the engine does the
        // moving, hence the wider tolerance.
        b.world.Step(kStep);
        EXPECT_NEAR(distance(400), 31 - 13, 1e-2f) << "moved by a step";
        // The touch now happens at 6.5 + 3.5 = 10 between the centres, so the distance grows from
        // 18 to 21.
        b.world.SetCircleRadius(circle, 3.5f);
        EXPECT_NEAR(distance(400), 31 - 10, 1e-2f) << "a resized circle";
        b.world.SetBodyEnabled(target, false);
        // With the target out of the way the cast goes on to the wall: its face is at 78, and 6.5
        // less gives 71.5.
        EXPECT_NEAR(distance(400), 80 - 2 - 6.5f, 1e-3f) << "a switched-off body is passed";
        b.world.SetBodyEnabled(target, true);
        // Switched on again before it is destroyed, so the unchanged 71.5 comes from the removal
        // and not from the switch.
        b.world.DestroyBody(target);
        EXPECT_NEAR(distance(400), 80 - 2 - 6.5f, 1e-3f);
        EXPECT_EQ(distance(50), -1.f);
        // Nearer than everything else: 20 - 6.5 - 1 = 12.5, where the same reach of 50 has just
        // found nothing.
        b.world.AddCircle(b.Static(4, {20, 0}), 1);
        EXPECT_NEAR(distance(50), 20 - 7.5f, 1e-3f) << "a new body";
    }
}

TEST(PhysicsCircleCast, TouchingAndMovingAwayIsNoHitButMovingTowardsIsAtZero) {
    Board b;
    const BodyHandle wall = b.Static(2);
    b.world.AddEdge(wall, {10, -50}, {10, 50});
    // The centre is exactly one radius from the edge at x = 10, so the circle touches it. Counting
    // this as a hit would stop a pawn from being cast away from a wall it rests on.
    EXPECT_FALSE(b.world.CircleCast({3.5f, 0}, kPawnRadius, {-1, 0}, 50.f).has_value());
    const auto towards = b.world.CircleCast({3.5f, 0}, kPawnRadius, {1, 0}, 50.f);
    ASSERT_TRUE(towards.has_value());
    EXPECT_NEAR(towards->distance, 0.f, 1e-4f);

    // Two overlapping pawns are pushed apart until they rest overlapping a little, as the engine allows.
    const BodyHandle left = b.Pawn(3, {-40, 0});
    // The centres start 12.7 apart, an overlap of 0.3.
    const BodyHandle right = b.Pawn(4, {-27.3f, 0});
    for (int i = 0; i < 100; ++i) b.world.Step(kStep);
    const Vec2 at = b.world.Position(left);
    // A precondition for the checks that follow: without a remaining overlap they would test mere
    // closeness.
    ASSERT_LT((b.world.Position(right) - at).Length(), 2 * kPawnRadius) << "overlapping";
    // The last argument leaves out the left pawn itself, so the only possible hit here is its
    // neighbour.
    EXPECT_FALSE(b.world.CircleCast(at, kPawnRadius, {-1, 0}, 20.f, 3).has_value()) << "aiming away";
    const auto pressed = b.world.CircleCast(at, kPawnRadius, {1, 0}, 20.f, 3);
    ASSERT_TRUE(pressed.has_value());
    EXPECT_EQ(pressed->object, 4u);
    EXPECT_EQ(pressed->distance, 0.f);
    // A real overlap is a hit at 0 whatever the direction.
    const auto deep = b.world.CircleCast(at + Vec2{3, 0}, kPawnRadius, {-1, 0}, 20.f, 3);
    // Shifted by 3 towards the neighbour, the cast circle overlaps it far more than resting
    // contact allows, so even aiming away counts as a hit.
    ASSERT_TRUE(deep.has_value());
    EXPECT_EQ(deep->object, 4u);
    EXPECT_EQ(deep->distance, 0.f);
}

TEST(PhysicsCircleCast, ResizedCircleIsHitAtItsNewSizeAndTouchesASleepingPawn) {
    Board b;
    const BodyHandle pawn = b.Pawn(1, {40, 0});
    for (int i = 0; i < 100; ++i) b.world.Step(kStep);  // long enough at rest to fall asleep
    const BodyHandle grower = b.Static(3, {80, 0});
    const uint32_t circle = b.world.AddCircle(grower, 2);
    b.world.DestroyBody(pawn);
    const BodyHandle sleeper = b.Pawn(1, {40, 0});
    // Two seconds without motion let the new pawn fall asleep before the circle beside it grows.
    for (int i = 0; i < 100; ++i) b.world.Step(kStep);
    EXPECT_TRUE(b.world.TakeEvents().empty());

    // A radius of 30 brings the circle's left side to x = 50, still clear of the pawn, whose right
    // side is at 46.5.
    b.world.SetCircleRadius(circle, 30);
    const auto hit = b.world.CircleCast({0, 0}, 6.5f, {1, 0}, 200.f, 1);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, 3u);
    EXPECT_NEAR(hit->distance, 80 - 36.5f, 1e-3f);

    b.world.SetCircleRadius(circle, 36);  // now overlapping the resting pawn by 2.5
    // The sleeping pawn must wake for this step, or the overlap would bring neither an event nor a
    // push.
    b.world.Step(kStep);
    const auto events = b.world.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_LT(b.world.Position(sleeper).x, 40.f) << "pushed out";
}

// ------------------------------------------------------------------ overlap and closest point

TEST(PhysicsQuery, OverlapFindsEachOwnerOnceAndSensorsOnlyWhenAsked) {
    Board b;
    const BodyHandle two = b.Static(2, {10, 0});
    b.world.AddCircle(two, 3);
    b.world.AddBox(two, 1, 1, {0, 2});
    const BodyHandle zone = b.Static(3, {0, 10});
    b.world.AddCircle(zone, 4, {}, true);
    const BodyHandle off = b.Static(4, {-8, 0});
    b.world.SetColliderEnabled(b.world.AddCircle(off, 3), false);
    // A body without colliders has nothing to overlap, so it does not belong in any result.
    b.Static(5, {40, 40});

    // From the origin the solid circle is 7 away, the sensor 6 and the switched-off circle 5. A
    // radius of 7.5 would reach all three, so the switches alone decide who is listed.
    EXPECT_EQ(b.world.OverlapCircle({0, 0}, 7.5f), (std::vector<ObjectId>{2}));
    EXPECT_EQ(b.world.OverlapCircle({0, 0}, 7.5f, true), (std::vector<ObjectId>{2, 3}));
    // The solid circle at 7 is now out of reach, and the sensor at 6 is near enough but not asked
    // for.
    EXPECT_TRUE(b.world.OverlapCircle({0, 0}, 6.5f).empty());
}

TEST(PhysicsQuery, ClosestPointOnTheBodysColliders) {
    Board b;
    const BodyHandle box = b.Static(1, {10, 0});
    b.world.AddBox(box, 5, 2);
    // The box covers x from 5 to 15 and y from -2 to 2. A point beside it is clamped to that
    // range, so (0, 1) gives (5, 1).
    ExpectNear(b.world.ClosestPoint(box, {0, 1}), {5, 1}, 1e-4f, "face");
    ExpectNear(b.world.ClosestPoint(box, {20, 10}), {15, 2}, 1e-4f, "corner");
    // A point inside is its own closest point; it is not moved to the nearest face.
    ExpectNear(b.world.ClosestPoint(box, {11, 1}), {11, 1}, 1e-4f, "inside");
    const BodyHandle pawn = b.Pawn(2, {0, 30});
    // On the line from (0, 30) to the asked point, one radius from the centre: 30 - 6.5 = 23.5.
    ExpectNear(b.world.ClosestPoint(pawn, {0, 0}), {0, 30 - kPawnRadius}, 1e-4f, "circle");
}

// ------------------------------------------------------------------ motion in game units

class PhysicsSpeedTest : public ::testing::TestWithParam<float> {};

TEST_P(PhysicsSpeedTest, MovesAtTheSetSpeedInGameUnits) {
    const float speed = GetParam();
    Board b;
    const Vec2 v = Dir(30) * speed;
    const BodyHandle p = b.Pawn(1, {5, -7}, v);
    // One step is enough, as a limit on the distance per step would show at once: 900 units/s
    // should cover 18 units.
    b.world.Step(kStep);
    const float moved = (b.world.Position(p) - Vec2{5, -7}).Length();
    EXPECT_NEAR(moved, speed * kStep, speed * kStep * 0.01f);
    EXPECT_NEAR(b.world.Velocity(p).Length(), speed, speed * 0.01f);
}

// 250 units/s is 5 units a step: over Box2D's 2 m limit were the units not scaled.
INSTANTIATE_TEST_SUITE_P(Speeds, PhysicsSpeedTest, ::testing::Values(50.f, 150.f, 250.f, 400.f, 900.f));

TEST(PhysicsMotion, DragSlowsAtItsRate) {
    Board b;
    const BodyHandle p = b.Pawn(1, {}, {150, 0}, kPawnRadius, false, 1.f, 0.5f);
    for (int i = 0; i < 50; ++i) b.world.Step(kStep);
    // Fifty steps are one second, so a drag of 0.5 should leave e^-0.5 of 150, about 91. The
    // tolerance of 3 allows for damping applied step by step.
    EXPECT_NEAR(b.world.Velocity(p).x, 150 * std::exp(-0.5f), 150 * 0.02f);
}

TEST(PhysicsMotion, MassesShareTheImpulseAndTriggersAddNoMass) {
    struct Case {
        float massA, massB;
        bool auraOnB;
    };
    // Equal masses, a heavier and a lighter target, and equal masses with a wide trigger. If the
    // trigger added mass to B, the last case would no longer balance.
    for (const Case c : {Case{1, 1, false}, Case{1, 3, false}, Case{2, 0.5f, false}, Case{1, 1, true}}) {
        Board b;
        const BodyHandle a = b.Pawn(1, {-20, 0}, {100, 0}, kPawnRadius, false, c.massA);
        const BodyHandle bb = b.Pawn(2, {20, 0}, {0, 0}, kPawnRadius, false, c.massB);
        if (c.auraOnB) b.world.AddCircle(bb, 25, {}, true);
        // The gap of 27 closes at 2 units a step, so the collision falls near step 14 and both
        // velocities are steady at the end.
        for (int i = 0; i < 40; ++i) b.world.Step(kStep);
        const float dvA = b.world.Velocity(a).x - 100;
        const float dvB = b.world.Velocity(bb).x;
        // Makes sure there was a collision; without one both changes would be 0 and the balance
        // below would hold for nothing. With masses 1 and 3, a gain of 10 for B must cost A 30.
        ASSERT_GT(dvB, 1.f);
        // Momentum is conserved: mA * dvA = -mB * dvB.
        EXPECT_NEAR(c.massA * dvA, -c.massB * dvB, 0.01f * c.massB * dvB) << c.massA << " " << c.massB;
    }
}

TEST(PhysicsMotion, SetMassChangesTheShareOfAnExistingBody) {
    Board b;
    const BodyHandle a = b.Pawn(1, {-20, 0}, {100, 0});
    const BodyHandle heavy = b.Pawn(2, {20, 0});
    // The body was created with mass 1 and a collider already on it, so the new mass has to
    // replace the old one in the engine too.
    b.world.SetMass(heavy, 4);
    for (int i = 0; i < 40; ++i) b.world.Step(kStep);
    EXPECT_NEAR(b.world.Velocity(a).x - 100, -4 * b.world.Velocity(heavy).x, 0.05f * b.world.Velocity(heavy).x * 4);
}

// ------------------------------------------------------------------ switched-off colliders

TEST(PhysicsDisabled, SwitchedOffColliderCausesNoContactAndIsPassedThrough) {
    Board b;
    const BodyHandle wall = b.Static(2);
    const uint32_t edge = b.world.AddEdge(wall, {20, -50}, {20, 50});
    const BodyHandle pawn = b.Pawn(1, {0, 0}, {150, 0}, kPawnRadius, true);
    // Switched off before the first step, so no contact has begun that would have to be ended.
    b.world.SetColliderEnabled(edge, false);
    EXPECT_FALSE(b.world.ColliderEnabled(edge));
    for (int i = 0; i < 30; ++i) {
        b.world.Step(kStep);
        EXPECT_TRUE(b.world.TakeEvents().empty());
    }
    // At 3 units a step, 30 steps lead to x = 90, well past the edge at x = 20.
    EXPECT_GT(b.world.Position(pawn).x, 60.f);
    // Queries have to agree with the simulation: the edge is missing from casts and overlaps as
    // well.
    EXPECT_FALSE(b.world.CircleCast({0, 0}, 1, {1, 0}, 100, 1).has_value());
    EXPECT_TRUE(b.world.OverlapCircle({20, 0}, 1).empty());
}

TEST(PhysicsDisabled, SwitchingOffWhileTouchingEndsTheContactAndSwitchingOnAgainReportsIt) {
    Board b;
    const BodyHandle a = b.Pawn(1, {0, 0});
    const BodyHandle other = b.Static(2, {12, 0});
    const uint32_t c = b.world.AddCircle(other, 6.5f);  // overlapping a by 1
    // Bodies that already overlap when created still report their contact, in the first step.
    b.world.Step(kStep);
    EXPECT_EQ(b.world.TakeEvents().size(), 1u);
    b.world.SetColliderEnabled(c, false);
    // The first step may have pushed the pawn away from the overlap. It is put back at rest so
    // that any movement from here on would come from the switched-off collider.
    b.world.SetPosition(a, {0, 0});
    b.world.SetVelocity(a, {});
    for (int i = 0; i < 10; ++i) b.world.Step(kStep);
    // Ending a contact adds no event of its own; only beginnings are reported.
    EXPECT_TRUE(b.world.TakeEvents().empty());
    EXPECT_NEAR(b.world.Position(a).x, 0.f, 1e-4f) << "a switched-off collider must not push";
    b.world.SetColliderEnabled(c, true);
    b.world.Step(kStep);
    // The old contact has ended, so the same pair counts as a new one and is reported again.
    EXPECT_EQ(b.world.TakeEvents().size(), 1u);
}

TEST(PhysicsDisabled, DisabledBodyTakesPartInNothing) {
    Board b;
    const BodyHandle target = b.Pawn(2, {20, 0});
    // Switches the whole body, where the tests above switched a single collider.
    b.world.SetBodyEnabled(target, false);
    const BodyHandle pawn = b.Pawn(1, {0, 0}, {150, 0});
    for (int i = 0; i < 20; ++i) b.world.Step(kStep);
    EXPECT_TRUE(b.world.TakeEvents().empty());
    // Free flight covers 60 units in 20 steps, so the pawn has gone through the place of the
    // target at x = 20.
    EXPECT_GT(b.world.Position(pawn).x, 40.f);
    EXPECT_FALSE(b.world.CircleCast({0, 0}, 1, {1, 0}, 100, 1).has_value());
    EXPECT_TRUE(b.world.OverlapCircle({20, 0}, 1).empty());
}

// ------------------------------------------------------------------ fast pawns and walls

struct BulletCase {
    std::string name;
    float radius;
    bool thinBox;  ///< a thin box wall, else an edge
    float angle;   ///< degrees from the wall's normal
};

class PhysicsBulletTest : public ::testing::TestWithParam<BulletCase> {};

TEST_P(PhysicsBulletTest, FastPawnNeverPassesThroughAWall) {
    const BulletCase& c = GetParam();
    Board b;
    const BodyHandle wall = b.Static(2, {30, 0});
    // The wall reaches 500 both ways so that nobody gets around its end: in 60 steps the pawn at
    // 70 degrees climbs at most 400 * sin(70) * 1.2, about 451.
    if (c.thinBox)
        b.world.AddBox(wall, 0.05f, 500);
    else
        b.world.AddEdge(wall, {0, -500}, {0, 500});
    // 400 units/s are 8 units a step, many times the size of the small pawn. Tested only at the
    // end of each step it could jump the wall, so the last argument asks for the bullet treatment.
    const BodyHandle pawn = b.Pawn(1, {0, 0}, Dir(c.angle) * 400.f, c.radius, true);
    bool hit = false;
    for (int i = 0; i < 60; ++i) {
        b.world.Step(kStep);
        hit = hit || !b.world.TakeEvents().empty();
        // The centre may come closer than one radius by a tenth, for the small overlap the engine
        // allows: the limit is 24.15 for the large pawn and 29.73 for the small one.
        ASSERT_LT(b.world.Position(pawn).x, 30.f - c.radius * 0.9f) << c.name << " step " << i;
    }
    // Without a reported hit, a pawn that never reached the wall would pass the loop as well.
    EXPECT_TRUE(hit);
    EXPECT_LT(b.world.Velocity(pawn).x, 0.f) << "bounced back";
}

INSTANTIATE_TEST_SUITE_P(Walls, PhysicsBulletTest,
                         ::testing::Values(BulletCase{"pawn_edge_straight", 6.5f, false, 0},
                                           BulletCase{"pawn_edge_slanted", 6.5f, false, 60},
                                           BulletCase{"small_edge_straight", 0.3f, false, 0},
                                           BulletCase{"small_edge_slanted", 0.3f, false, 45},
                                           BulletCase{"small_thin_box", 0.3f, true, 0},
                                           BulletCase{"small_thin_box_slanted", 0.3f, true, 70}),
                         [](const auto& tp) { return tp.param.name; });

TEST(PhysicsBullet, FastPawnsStayInsideTheBoard) {
    Board b;
    const BodyHandle walls = b.Static(100);
    const Vec2 corners[] = {{-45, -70}, {45, -70}, {45, 70}, {-45, 70}};
    // The index wraps at the last corner, so the fourth edge closes the rectangle.
    for (int i = 0; i < 4; ++i) b.world.AddEdge(walls, corners[i], corners[(i + 1) % 4]);
    // The six start in a slanting row, about 18.9 apart from one to the next, so none overlap at
    // the beginning and all lie within the walls.
    std::vector<BodyHandle> pawns;
    for (int i = 0; i < 6; ++i)
        pawns.push_back(
            b.Pawn(1 + i, {-25.f + 10.f * i, -40.f + 16.f * i}, Dir(37.f + 55.f * i) * 400.f, kPawnRadius, true));
    for (int step = 0; step < 500; ++step) {
        b.world.Step(kStep);
        for (BodyHandle p : pawns) {
            const Vec2 at = b.world.Position(p);
            ASSERT_LT(std::fabs(at.x), 45.f - kPawnRadius * 0.9f) << "step " << step;
            ASSERT_LT(std::fabs(at.y), 70.f - kPawnRadius * 0.9f) << "step " << step;
        }
        // Bounces at a restitution of 0.9 use up speed, so once a second the pawns are set to 400
        // again. The step in the angle sends them off in new directions.
        if (step % 50 == 49)
            for (size_t i = 0; i < pawns.size(); ++i)
                b.world.SetVelocity(pawns[i], Dir(11.f + 67.f * i + step) * 400.f);
    }
}

// ------------------------------------------------------------------ the Body component in a scene

namespace {

/// Records what the scene delivers to an object.
class Recorder : public platform::Component {
public:
    // Ids in the order of arrival. Tests compare the whole list, so a contact delivered twice
    // fails as well.
    std::vector<ObjectId> collisions, triggers;
    // Runs parallel to collisions: details[i] belongs to collisions[i].
    std::vector<platform::Collision> details;
    void OnCollisionEnter(const platform::Collision& c) override {
        collisions.push_back(c.other->id());
        details.push_back(c);
    }
    void OnTriggerEnter(platform::Object& other) override { triggers.push_back(other.id()); }
};

struct Stage {
    platform::Scene scene{"PhysicsTest"};

    // Position and config are set before the caller runs scene.Begin(), which makes the bodies
    // from them. With a parent, the position is relative to that parent.
    platform::Object& Make(const std::string& name, Vec2 at, const nlohmann::json& config,
                           platform::Object* parent = nullptr) {
        platform::Object& o = scene.CreateObject(name, parent);
        o.local().x = at.x;
        o.local().y = at.y;
        o.AddComponent<platform::Body>().ReadConfig(platform::Config(config));
        o.AddComponent<Recorder>();
        return o;
    }
    void Steps(int n) {
        // A fixed step runs the physics, then the results can be read from the objects and their
        // Recorders.
        for (int i = 0; i < n; ++i) scene.FixedStep(kStep);
    }
};

const nlohmann::json kPawn = {{"type", "Body"}, {"radius", 6.5}, {"mass", 1}, {"drag", 0}, {"bullet", true}};

}  // namespace

TEST(PhysicsBody, CreatedAtTheWorldPositionAndWritesItsMotionBack) {
    Stage s;
    platform::Object& board = s.scene.CreateObject("Board");
    board.local().x = 100;
    board.local().y = 50;
    platform::Object& pawn = s.Make("Pawn", {10, 5}, kPawn, &board);
    s.scene.Begin();
    auto* body = pawn.GetComponent<platform::Body>();
    // 0 means no body, so this shows that Begin() has made one; the lookups below need a real
    // handle.
    ASSERT_NE(body->handle(), 0u);
    // The physics works in world coordinates: the parent's (100, 50) plus the local (10, 5).
    ExpectNear(s.scene.physics().Position(body->handle()), {110, 55}, 1e-4f, "created at");
    EXPECT_EQ(s.scene.physics().Owner(body->handle()), pawn.id());

    body->SetVelocity({250, 0});
    s.Steps(10);
    // Ten steps at 5 units take the pawn from 110 to 160. The object reports its world position,
    // so writing back has to take the parent's offset into account.
    ExpectNear(pawn.position(), {160, 55}, 0.05f, "moved");
    ExpectNear(body->velocity(), {250, 0}, 0.01f, "velocity");

    // Moves the object and its body together at once; the checks follow without a step between.
    body->Teleport({0, 0});
    ExpectNear(pawn.position(), {0, 0}, 1e-4f, "teleported object");
    ExpectNear(s.scene.physics().Position(body->handle()), {0, 0}, 1e-4f, "teleported body");
}

TEST(PhysicsBody, ObjectPlacedByTheGameStartsTheNextStepThere) {
    Stage s;
    platform::Object& resting = s.Make("Resting", {0, 0}, kPawn);
    platform::Object& placed = s.Make("Placed", {0, 0}, kPawn);  // created on top of the other
    s.scene.Begin();
    // Moved after the bodies exist but before the first step. The step must take over this
    // position before it looks for contacts, or the two pawns would collide where they were
    // created.
    placed.SetPosition({0, 40});
    s.Steps(5);
    EXPECT_TRUE(resting.GetComponent<Recorder>()->collisions.empty());
    EXPECT_TRUE(placed.GetComponent<Recorder>()->collisions.empty());
    ExpectNear(placed.position(), {0, 40}, 1e-4f, "placed");
    ExpectNear(resting.position(), {0, 0}, 1e-4f, "resting");
}

TEST(PhysicsBody, CollisionReachesBothObjectsWithNormalsFacingTheOther) {
    Stage s;
    platform::Object& a = s.Make("A", {-20, 0}, kPawn);
    platform::Object& b = s.Make("B", {20, 0}, kPawn);
    s.scene.Begin();
    a.GetComponent<platform::Body>()->SetVelocity({150, 0});
    s.Steps(20);
    auto* ra = a.GetComponent<Recorder>();
    auto* rb = b.GetComponent<Recorder>();
    // One entry on each side, naming the other object.
    ASSERT_EQ(ra->collisions, (std::vector<ObjectId>{b.id()}));
    ASSERT_EQ(rb->collisions, (std::vector<ObjectId>{a.id()}));
    // The same contact is handed to both with the normal turned round: A sees B on its right, B
    // sees A on its left.
    EXPECT_GT(ra->details[0].normal.x, 0.99f);
    EXPECT_LT(rb->details[0].normal.x, -0.99f);
    EXPECT_NEAR(ra->details[0].point.y, 0.f, 1e-3f);
}

TEST(PhysicsBody, ConfiguredStaticBoxWallAndTriggerCircle) {
    Stage s;
    // The config gives the full width and height, unlike AddBox with its half extents: 10 wide
    // around x = 50 puts the near face at 45.
    platform::Object& wall = s.Make("Wall", {50, 0}, {{"kind", "static"}, {"shape", "box"}, {"size", {10, 200}}});
    platform::Object& chest =
        s.Make("Chest", {0, 60}, {{"kind", "static"}, {"radius", 3}, {"trigger", {{"radius", 12}}}});
    platform::Object& hero = s.Make("Hero", {0, 0}, kPawn);
    s.scene.Begin();

    const auto hit = s.scene.physics().CircleCast({0, 0}, 6.5f, {1, 0}, 100, hero.id());
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, wall.id());
    EXPECT_NEAR(hit->distance, 45 - 6.5f, 1e-3f);

    // After 25 steps the hero is at y = 50. It enters the trigger at 60 - 12 - 6.5 = 41.5 but
    // would touch the solid circle only at 50.5, so the trigger alone is tested.
    hero.GetComponent<platform::Body>()->SetVelocity({0, 100});
    s.Steps(25);
    EXPECT_EQ(hero.GetComponent<Recorder>()->triggers, (std::vector<ObjectId>{chest.id()}));
    EXPECT_EQ(chest.GetComponent<Recorder>()->triggers, (std::vector<ObjectId>{hero.id()}));
}

TEST(PhysicsBody, InactiveObjectTakesPartInNothingAndComesBackWhereTheObjectIs) {
    Stage s;
    platform::Object& target = s.Make("Target", {30, 0}, kPawn);
    platform::Object& mover = s.Make("Mover", {0, 0}, kPawn);
    s.scene.Begin();
    target.SetActive(false);
    // The change holds for queries at once, before any step has run.
    EXPECT_FALSE(s.scene.physics().CircleCast({0, 0}, 6.5f, {1, 0}, 100, mover.id()).has_value());

    mover.GetComponent<platform::Body>()->SetVelocity({200, 0});
    s.Steps(20);
    EXPECT_TRUE(mover.GetComponent<Recorder>()->collisions.empty());
    // Free flight covers 80 units, straight through the place where the target stood.
    EXPECT_GT(mover.position().x, 60.f);

    // Moved while inactive: the body follows, and is found there once active again.
    target.SetPosition({0, 80});
    // A step runs while the target is still inactive, so its new place has to survive a step in
    // that state.
    s.Steps(1);
    target.SetActive(true);
    const auto hit = s.scene.physics().CircleCast({0, 30}, 1, {0, 1}, 100);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->object, target.id());
    // The two radii, 1 and 6.5, are taken off the 50 units between the centres, leaving 42.5.
    EXPECT_NEAR(hit->distance, 80 - 30 - 7.5f, 1e-3f);
}

TEST(PhysicsBody, SwitchesAndRadius) {
    Stage s;
    platform::Object& target = s.Make("Target", {40, 0}, kPawn);
    s.scene.Begin();
    auto* body = target.GetComponent<platform::Body>();
    auto& w = s.scene.physics();

    body->SetRadius(10);
    EXPECT_EQ(body->radius(), 10.f);
    ASSERT_TRUE(w.CircleCast({0, 0}, 1, {1, 0}, 100).has_value());
    // The cast circle of radius 1 meets the new size: 40 - 10 - 1 = 29.
    EXPECT_NEAR(w.CircleCast({0, 0}, 1, {1, 0}, 100)->distance, 29.f, 1e-3f);

    body->SetColliderEnabled(false);
    EXPECT_FALSE(body->colliderEnabled());
    EXPECT_FALSE(w.CircleCast({0, 0}, 1, {1, 0}, 100).has_value());
    body->SetColliderEnabled(true);
    EXPECT_TRUE(w.CircleCast({0, 0}, 1, {1, 0}, 100).has_value());

    // The config has no trigger, so this call has to create one. It reaches down to x = 20 and the
    // solid circle only to x = 30, so the query around x = 25 can meet nothing but the trigger.
    body->SetTriggerRadius(20);
    EXPECT_EQ(w.OverlapCircle({25, 0}, 1, true), (std::vector<ObjectId>{target.id()}));
    body->SetTriggerEnabled(false);
    EXPECT_TRUE(w.OverlapCircle({25, 0}, 1, true).empty());

    // A disabled component switches everything off, and on again with its switches as they were.
    body->SetEnabled(false);
    EXPECT_FALSE(w.CircleCast({0, 0}, 1, {1, 0}, 100).has_value());
    body->SetEnabled(true);
    EXPECT_TRUE(w.CircleCast({0, 0}, 1, {1, 0}, 100).has_value());
    // The trigger was switched off on its own before, so enabling the component must not bring it
    // back.
    EXPECT_TRUE(w.OverlapCircle({25, 0}, 1, true).empty());
}

TEST(PhysicsBody, EdgeLoopKeepsPawnsInAndDestroyRemovesTheBody) {
    Stage s;
    // The config lists four corners without repeating the first; the side from the last back to
    // the first must be added, or the pawn could leave on the left.
    platform::Object& walls =
        s.Make("Walls", {0, 0},
               {{"kind", "static"}, {"shape", "edges"}, {"points", {{-45, -70}, {45, -70}, {45, 70}, {-45, 70}}}});
    platform::Object& pawn = s.Make("Pawn", {0, 0}, kPawn);
    s.scene.Begin();
    pawn.GetComponent<platform::Body>()->SetVelocity(Dir(20) * 300.f);
    for (int i = 0; i < 200; ++i) {
        s.Steps(1);
        // Checked after each single step, as a pawn that slips out for a moment could be missed at
        // the end.
        ASSERT_LT(std::fabs(pawn.position().x), 45.f);
        ASSERT_LT(std::fabs(pawn.position().y), 70.f);
    }
    EXPECT_FALSE(pawn.GetComponent<Recorder>()->collisions.empty());
    EXPECT_EQ(pawn.GetComponent<Recorder>()->collisions.front(), walls.id());

    // Fetched while the component is still there; after the object is gone, the number is what the
    // world can be asked about.
    const BodyHandle h = walls.GetComponent<platform::Body>()->handle();
    walls.Destroy();
    // Called before the checks so that the destroyed object and its body are really gone by then.
    s.scene.FlushDestroyed();
    // A handle whose body no longer exists has the owner 0.
    EXPECT_EQ(s.scene.physics().Owner(h), 0u);
    // The right wall stood 45 from the centre, well within the reach of 100, so a miss shows that
    // the edges went with the body.
    EXPECT_FALSE(s.scene.physics().CircleCast({0, 0}, 1, {1, 0}, 100, pawn.id()).has_value());
}

TEST(PhysicsBody, RegisteredAndConfiguredFromTheSceneFile) {
    ASSERT_TRUE(platform::ComponentRegistry::Has("Body"));
    // made keeps the ownership; body below only borrows the component and is valid as long as made
    // is.
    auto made = platform::ComponentRegistry::Create("Body");
    auto* body = dynamic_cast<platform::Body*>(made.get());
    ASSERT_NE(body, nullptr);
    // The values differ from one key to the next, so a value read into the wrong field would be
    // noticed.
    const nlohmann::json entry = {{"kind", "kinematic"}, {"shape", "box"},       {"size", {4, 6}},
                                  {"mass", 2.5},         {"drag", 0.7},          {"restitution", 0.3},
                                  {"friction", 0.4},     {"bullet", true},       {"sensor", true},
                                  {"trigger", {{"radius", 9}}}};
    // There is no scene or world here: reading the config has to work on a lone component and just
    // fill its fields.
    body->ReadConfig(platform::Config(entry));
    const platform::Body* b = body;
    EXPECT_EQ(b->def.kind, BodyDef::Kind::Kinematic);
    EXPECT_EQ(b->shape, "box");
    // Kept as written in the config, at full width and height.
    EXPECT_EQ(b->size.x, 4.f);
    EXPECT_EQ(b->size.y, 6.f);
    EXPECT_EQ(b->def.mass, 2.5f);
    EXPECT_EQ(b->def.linearDrag, 0.7f);
    EXPECT_EQ(b->def.restitution, 0.3f);
    EXPECT_EQ(b->def.friction, 0.4f);
    EXPECT_TRUE(b->def.bullet);
    EXPECT_TRUE(b->sensor);
    // Read from the nested "trigger" object, separate from the sensor flag of the main shape.
    EXPECT_EQ(b->triggerRadius, 9.f);
}
