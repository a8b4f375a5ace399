/*
 * Ties an object to a simulated body with a main collider and an optional trigger circle.
 * ReadConfig fills in the settings and Awake builds the body from them; before that, the mass,
 * drag and radius setters only store their values. Around a step, FixedUpdate pushes the game's
 * moves into the body and SyncFromPhysics brings the result back. Both compare the object with
 * synced_, the position last agreed on, to tell who moved it. The switches are kept as flags,
 * which ApplyState turns into the state of the body and its colliders.
 */
#include "platform/Body.h"

#include <nlohmann/json.hpp>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace platform {

namespace {

/// How far (game units) the object must have moved since the last sync to count as moved by
/// the game rather than by the physics.
constexpr float kMovedTolerance = 1e-4f;

}  // namespace

RPG_REGISTER_COMPONENT(Body)

void Body::ReadConfig(const Config& c) {
    if (c.Has("kind")) {
        std::string kind;
        c.Read("kind", kind);
        if (kind == "dynamic")
            def.kind = BodyDef::Kind::Dynamic;
        else if (kind == "static")
            def.kind = BodyDef::Kind::Static;
        else if (kind == "kinematic")
            def.kind = BodyDef::Kind::Kinematic;
        else
            c.Fail("kind", "expected \"dynamic\", \"static\" or \"kinematic\", got \"" + kind + "\"");
    }
    c.Read("shape", shape);
    if (shape != "circle" && shape != "box" && shape != "edges" && shape != "polygon")
        c.Fail("shape", "expected \"circle\", \"box\", \"edges\" or \"polygon\", got \"" + shape + "\"");
    c.Read("radius", radius_);
    c.Read("size", size);
    if (c.Has("points")) {
        const nlohmann::json& list = c.Json("points");
        if (!list.is_array()) c.Fail("points", "expected a list of [x, y]");
        // Collected apart, so that points is replaced only once the whole list has passed the
        // checks.
        std::vector<Vec2> read;
        for (const auto& p : list) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                c.Fail("points", "expected [x, y] points, got " + p.dump());
            read.push_back({p[0].get<float>(), p[1].get<float>()});
        }
        points = std::move(read);
    }
    c.Read("mass", def.mass);
    c.Read("drag", def.linearDrag);
    c.Read("restitution", def.restitution);
    c.Read("friction", def.friction);
    c.Read("bullet", def.bullet);
    c.Read("fixedRotation", def.fixedRotation);
    c.Read("sensor", sensor);
    // The extra trigger circle: a radius, or {"radius": r}.
    if (c.Has("trigger")) {
        const nlohmann::json& t = c.Json("trigger");
        if (t.is_object()) {
            Config inner(t);
            try {
                inner.Read("radius", triggerRadius);
                // An unknown key in the nested object is refused here; the catch below reports the
                // message under "trigger", the key that the outer config knows.
                for (const auto& k : inner.Unread()) inner.Fail(k, "unknown");
            } catch (const std::runtime_error& e) {
                c.Fail("trigger", e.what());
            }
        } else {
            c.Read("trigger", triggerRadius);
        }
    }
}


PhysicsWorld& Body::world() const { return scene().physics(); }

void Body::Awake() {
    PhysicsWorld& w = world();
    BodyDef d = def;
    // The start position goes into a copy, so def stays as it was configured.
    d.position = object().position();
    handle_ = w.CreateBody(object().id(), d);
    if (shape == "box") {
        collider_ = w.AddBox(handle_, size.x * 0.5f, size.y * 0.5f, {}, sensor);
    } else if (shape == "edges") {
        // A closed loop; two points make a single segment.
        const size_t n = points.size();
        // Four points give 4 edges, the last one running from points[3] back to points[0] through
        // the modulo. Two points would give the same segment twice, so they count as 1. Fewer give
        // none, and collider_ stays 0.
        const size_t count = n < 2 ? 0 : (n == 2 ? 1 : n);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t id = w.AddEdge(handle_, points[i], points[(i + 1) % n]);
            if (i == 0)
                collider_ = id;
            else
                moreEdges_.push_back(id);
        }
    } else if (shape == "polygon") {
        collider_ = w.AddPolygon(handle_, points, sensor);
        if (!collider_)
            Log::Write("Body on " + object().name() + ": the polygon is not convex or has more than " +
                       std::to_string(PhysicsWorld::kMaxPolygonPoints) + " corners; it has no collider");
    } else {
        collider_ = w.AddCircle(handle_, radius_, {}, sensor);
    }
    if (triggerRadius > 0) trigger_ = w.AddCircle(handle_, triggerRadius, {}, true);
    synced_ = object().position();
    live_ = ActiveAndEnabled();
    // Comes last because the switches may have been set before there were colliders to act on.
    ApplyState();
}

void Body::OnEnable() {
    if (!handle_) return;
    // The body followed the object while disabled; start from where the object is now.
    const Vec2 here = object().position();
    if ((world().Position(handle_) - here).Length() > kMovedTolerance) world().SetPosition(handle_, here);
    synced_ = here;
    live_ = true;
    ApplyState();
}

void Body::OnDisable() {
    live_ = false;
    ApplyState();
}

void Body::OnDestroy() {
    if (handle_) world().DestroyBody(handle_);
    // With the handle at 0, later calls to the setters and the sync methods leave the world alone.
    handle_ = 0;
    collider_ = 0;
    trigger_ = 0;
    moreEdges_.clear();
    live_ = false;
}

void Body::ApplyState() {
    if (!handle_) return;
    PhysicsWorld& w = world();
    w.SetBodyEnabled(handle_, live_);
    const bool main = live_ && colliderOn_;
    if (collider_) w.SetColliderEnabled(collider_, main);
    for (uint32_t id : moreEdges_) w.SetColliderEnabled(id, main);
    // The trigger does not depend on colliderOn_, so it goes on working while the main collider is
    // off.
    if (trigger_) w.SetColliderEnabled(trigger_, live_ && triggerOn_ && triggerRadius > 0);
}

Vec2 Body::velocity() const { return handle_ ? world().Velocity(handle_) : Vec2{}; }

// Before Awake there is no body to take the velocity, and it is not kept for later.
void Body::SetVelocity(Vec2 v) {
    if (handle_) world().SetVelocity(handle_, v);
}

void Body::Teleport(Vec2 p) {
    object().SetPosition(p);
    if (handle_) world().SetPosition(handle_, p);
    // Without this, the next FixedUpdate or sync would take the teleport for a move by the game.
    synced_ = object().position();
}

void Body::SetMass(float m) {
    def.mass = m;
    if (handle_) world().SetMass(handle_, m);
}

void Body::SetDrag(float d) {
    def.linearDrag = d;
    if (handle_) world().SetLinearDrag(handle_, d);
}

void Body::SetRadius(float r) {
    radius_ = r;
    // The other shapes use collider_ too, but not for a circle, so for them the radius is only
    // stored.
    if (handle_ && collider_ && shape == "circle") world().SetCircleRadius(collider_, r);
}

void Body::SetColliderEnabled(bool on) {
    colliderOn_ = on;
    ApplyState();
}

bool Body::colliderEnabled() const { return colliderOn_; }

void Body::SetTriggerEnabled(bool on) {
    triggerOn_ = on;
    ApplyState();
}

void Body::SetTriggerRadius(float r) {
    triggerRadius = r;
    if (!handle_) return;
    if (trigger_ && r > 0)
        world().SetCircleRadius(trigger_, r);
    else if (!trigger_ && r > 0)
        trigger_ = world().AddCircle(handle_, r, {}, true);
    // With r at 0 or below neither branch runs, and this call switches an existing circle off
    // while keeping its id for a later resize. It also brings a newly added circle in line with
    // triggerOn_ and live_.
    ApplyState();
}

void Body::FixedUpdate() {
    if (!handle_) return;
    const Vec2 here = object().position();
    // If the last sync left the object at (10, 0) and the game put it at (12, 0), the distance 2
    // is over the tolerance and the body is moved. A drift of 0.00005 is ignored.
    if ((here - synced_).Length() <= kMovedTolerance) return;
    world().SetPosition(handle_, here);
    synced_ = here;
}

void Body::SyncFromPhysics() {
    if (!handle_) return;
    PhysicsWorld& w = world();
    const Vec2 here = object().position();
    // FixedUpdate has already taken in the moves made before it ran, so a difference here is
    // newer, and the object's place wins over the result of the step.
    const bool movedByGame = (here - synced_).Length() > kMovedTolerance;
    if (!live_ || def.kind == BodyDef::Kind::Static || movedByGame) {
        // The object leads: the body follows it (disabled bodies, walls, objects the game moved).
        if ((w.Position(handle_) - here).Length() > kMovedTolerance) w.SetPosition(handle_, here);
        synced_ = here;
        return;
    }
    object().SetPosition(w.Position(handle_));
    synced_ = object().position();
}

}  // namespace platform
