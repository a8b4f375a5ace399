#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

/// Identifier of a scene object; 0 is "no object". Physics keeps these, never pointers.
using ObjectId = uint32_t;

struct Vec2 {
    float x = 0, y = 0;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float k) const { return {x * k, y * k}; }
    float Dot(Vec2 o) const { return x * o.x + y * o.y; }
    float Length() const;
    Vec2 Normalized() const;
    bool operator==(const Vec2&) const = default;
};

/// Handle of a body inside a PhysicsWorld; 0 is "no body".
using BodyHandle = uint32_t;

/// What a body is made of and how it moves. All values in game units (a pawn's radius is about
/// 6.5, speeds well over 100 units/s); the world scales them for the engine.
struct BodyDef {
    enum class Kind { Dynamic, Static, Kinematic };
    Kind kind = Kind::Dynamic;
    Vec2 position;
    float mass = 1.f;          ///< kg-like mass of a dynamic body
    float linearDrag = 0.f;    ///< linear damping, 1/s
    float restitution = 0.8f;  ///< bounciness of the collider
    float friction = 0.1f;
    bool bullet = false;       ///< continuous collision against everything (fast pawns)
    bool fixedRotation = true;
};

/// Where a contact is in its life: it began in the step, it still touches (triggers only, every
/// step after the one it began in), or it ended (triggers only: the bodies parted, or a
/// collider or body was switched off or destroyed).
enum class ContactPhase : uint8_t { Begin, Stay, End };

/// A contact or trigger event between two bodies, delivered after the step that caused it.
struct ContactEvent {
    ContactPhase phase = ContactPhase::Begin;
    ObjectId first = 0;   ///< owner of the first body of the contact (its handler runs first)
    ObjectId second = 0;
    Vec2 point;           ///< first contact point, game units (for triggers: the sensor's centre)
    Vec2 normal;          ///< from first towards second
    bool trigger = false; ///< true when one of the two colliders is a sensor
    BodyHandle firstBody = 0, secondBody = 0;
    uint32_t firstCollider = 0, secondCollider = 0;
};

/// Result of a circle cast: the first collider the moving circle would touch.
struct CastHit {
    ObjectId object = 0;
    BodyHandle body = 0;
    float distance = 0;  ///< how far the circle's centre travels before touching
    Vec2 point;          ///< the touching point on the hit collider
    Vec2 centroid;       ///< where the circle's centre is at the moment of touch
    Vec2 normal;
};

/// 2D physics for the game, in game units. Box2D underneath; bodies are created and changed
/// only outside a step (events are collected and handed out after it).
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    BodyHandle CreateBody(ObjectId owner, const BodyDef& def);
    void DestroyBody(BodyHandle body);

    /// Adds a circle collider at a local offset; returns a collider id (unique in the world).
    uint32_t AddCircle(BodyHandle body, float radius, Vec2 offset = {}, bool sensor = false);
    /// Adds a box collider (half extents) centred at a local offset.
    uint32_t AddBox(BodyHandle body, float halfWidth, float halfHeight, Vec2 offset = {}, bool sensor = false);
    /// Adds a line segment collider (walls).
    uint32_t AddEdge(BodyHandle body, Vec2 a, Vec2 b);
    /// Adds a convex polygon collider (local points, any winding, 3 to kMaxPolygonPoints).
    /// Returns 0 (and adds nothing) for a polygon that is not convex or has too many points.
    uint32_t AddPolygon(BodyHandle body, const std::vector<Vec2>& points, bool sensor = false);
    static constexpr int kMaxPolygonPoints = 8;
    void SetColliderEnabled(uint32_t collider, bool enabled);
    bool ColliderEnabled(uint32_t collider) const;
    /// Changes the radius of a circle collider.
    void SetCircleRadius(uint32_t collider, float radius);

    Vec2 Position(BodyHandle body) const;
    void SetPosition(BodyHandle body, Vec2 p);
    Vec2 Velocity(BodyHandle body) const;
    void SetVelocity(BodyHandle body, Vec2 v);
    void SetBodyEnabled(BodyHandle body, bool enabled);
    void SetMass(BodyHandle body, float mass);
    void SetLinearDrag(BodyHandle body, float drag);
    ObjectId Owner(BodyHandle body) const;

    /// One fixed step of dt seconds of game time; collects the step's events: the contacts
    /// that began and the triggers that ended during it, then one Stay event for every
    /// trigger contact that began in an earlier step and still touches.
    void Step(float dt);
    /// Contact and trigger events of the last step(s), in order; clears them. Trigger ends
    /// caused between steps (a body destroyed or switched off) come with the next step's.
    std::vector<ContactEvent> TakeEvents();

    /// Casts a circle of the given radius from origin along direction for at most maxDistance;
    /// returns the first enabled collider touched, skipping colliders owned by `ignore` and
    /// sensors. Colliders the circle starts inside are hit at distance 0.
    std::optional<CastHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float maxDistance,
                                      ObjectId ignore = 0) const;
    /// Objects whose enabled colliders overlap the circle (sensors included when asked).
    std::vector<ObjectId> OverlapCircle(Vec2 centre, float radius, bool includeSensors = false) const;
    /// The point of the body's colliders closest to p.
    Vec2 ClosestPoint(BodyHandle body, Vec2 p) const;

    /// Game units per engine metre: positions and speeds are divided by this inside Box2D.
    static constexpr float kUnitsPerMeter = 10.f;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
