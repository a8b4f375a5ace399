#include "platform/Body.h"

#include "platform/Log.h"
#include "platform/Scene.h"

namespace platform {

namespace {

/// How far (game units) the object must have moved since the last sync to count as moved by
/// the game rather than by the physics.
constexpr float kMovedTolerance = 1e-4f;

Vec2 ReadVec2(const nlohmann::json& j, Vec2 fallback) {
    if (j.is_array() && j.size() >= 2) return {j[0].get<float>(), j[1].get<float>()};
    return fallback;
}

}  // namespace

RPG_REGISTER_COMPONENT(Body)

void Body::Configure(const nlohmann::json& j) {
    if (j.contains("kind")) {
        const std::string kind = j.at("kind").get<std::string>();
        if (kind == "dynamic")
            def.kind = BodyDef::Kind::Dynamic;
        else if (kind == "static")
            def.kind = BodyDef::Kind::Static;
        else if (kind == "kinematic")
            def.kind = BodyDef::Kind::Kinematic;
        else
            Log::Write("Body: unknown kind \"" + kind + "\", keeping the default");
    }
    if (j.contains("shape")) {
        const std::string s = j.at("shape").get<std::string>();
        if (s == "circle" || s == "box" || s == "edges" || s == "polygon")
            shape = s;
        else
            Log::Write("Body: unknown shape \"" + s + "\", keeping \"" + shape + "\"");
    }
    radius_ = j.value("radius", radius_);
    if (j.contains("size")) size = ReadVec2(j.at("size"), size);
    if (j.contains("points")) {
        points.clear();
        for (const auto& p : j.at("points")) points.push_back(ReadVec2(p, {}));
    }
    def.mass = j.value("mass", def.mass);
    def.linearDrag = j.value("drag", def.linearDrag);
    def.restitution = j.value("restitution", def.restitution);
    def.friction = j.value("friction", def.friction);
    def.bullet = j.value("bullet", def.bullet);
    def.fixedRotation = j.value("fixedRotation", def.fixedRotation);
    sensor = j.value("sensor", sensor);
    if (j.contains("trigger")) {
        const auto& t = j.at("trigger");
        triggerRadius = t.is_object() ? t.value("radius", 0.f) : t.get<float>();
    }
}


PhysicsWorld& Body::world() const { return scene().physics(); }

void Body::Awake() {
    PhysicsWorld& w = world();
    BodyDef d = def;
    d.position = object().position();
    handle_ = w.CreateBody(object().id(), d);
    if (shape == "box") {
        collider_ = w.AddBox(handle_, size.x * 0.5f, size.y * 0.5f, {}, sensor);
    } else if (shape == "edges") {
        // A closed loop; two points make a single segment.
        const size_t n = points.size();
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
    if (trigger_) w.SetColliderEnabled(trigger_, live_ && triggerOn_ && triggerRadius > 0);
}

Vec2 Body::velocity() const { return handle_ ? world().Velocity(handle_) : Vec2{}; }

void Body::SetVelocity(Vec2 v) {
    if (handle_) world().SetVelocity(handle_, v);
}

void Body::Teleport(Vec2 p) {
    object().SetPosition(p);
    if (handle_) world().SetPosition(handle_, p);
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
    ApplyState();
}

void Body::FixedUpdate() {
    if (!handle_) return;
    const Vec2 here = object().position();
    if ((here - synced_).Length() <= kMovedTolerance) return;
    world().SetPosition(handle_, here);
    synced_ = here;
}

void Body::SyncFromPhysics() {
    if (!handle_) return;
    PhysicsWorld& w = world();
    const Vec2 here = object().position();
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
