#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <string>

#include "platform/Object.h"
#include "platform/Physics.h"

namespace platform {

/// A physics body on an object, in the scene's PhysicsWorld. Configured from the scene file:
///   {"type":"Body", "kind":"dynamic"|"static"|"kinematic", "shape":"circle"|"box"|"edges"|"polygon",
///    "radius":6.5, "size":[w,h], "points":[[x,y],...] (edges: a closed loop; polygon: convex,
///    at most PhysicsWorld::kMaxPolygonPoints corners), "mass":1,
///    "drag":0.5, "restitution":0.8, "friction":0.1, "bullet":true, "sensor":false,
///    "trigger": {"radius": 10}   (optional extra sensor circle on the same body)}
/// The body is created on Awake at the object's world position, follows the object while
/// disabled, and writes its position back to the object after every physics step.
class Body : public Component {
public:
    void ReadConfig(const Config& config) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// Before the step: a body whose object the game moved starts the step from there.
    void FixedUpdate() override;

    Vec2 velocity() const;
    void SetVelocity(Vec2 v);
    /// Moves the body (and the object) at once.
    void Teleport(Vec2 p);
    void SetMass(float m);
    void SetDrag(float d);
    float radius() const { return radius_; }
    void SetRadius(float r);
    /// Switches the main collider on or off (the body keeps its place).
    void SetColliderEnabled(bool on);
    /// The main collider's switch (it takes part only while the component is also active).
    bool colliderEnabled() const;
    /// Switches the extra trigger circle on or off, and resizes it.
    void SetTriggerEnabled(bool on);
    void SetTriggerRadius(float r);

    BodyHandle handle() const { return handle_; }
    /// Copies the simulated position to the object (called by the scene after each step).
    void SyncFromPhysics();

    BodyDef def;
    std::string shape = "circle";
    float radius_ = 0.5f;
    Vec2 size{1, 1};
    std::vector<Vec2> points;
    bool sensor = false;
    float triggerRadius = 0;  ///< 0 = no extra trigger

private:
    PhysicsWorld& world() const;
    /// Puts the body and its colliders in the state the switches and the activity ask for.
    void ApplyState();

    BodyHandle handle_ = 0;
    uint32_t collider_ = 0;
    uint32_t trigger_ = 0;
    std::vector<uint32_t> moreEdges_;  ///< an "edges" shape's colliders after collider_
    bool colliderOn_ = true;
    bool triggerOn_ = true;
    bool live_ = false;  ///< awake, enabled and on an active object
    Vec2 synced_;        ///< the object's world position at the last sync
};

}  // namespace platform
