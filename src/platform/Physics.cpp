#include "platform/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <box2d/box2d.h>

namespace platform {

namespace {

constexpr float kScale = PhysicsWorld::kUnitsPerMeter;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
/// Approach speed (m/s) above which contacts bounce; low so that slow hits still bounce a little.
constexpr float kRestitutionThreshold = 0.05f;
/// A cast that starts overlapping a collider by less than this (game units) counts as touching,
/// not as starting inside: it hits at 0 only when it moves towards the collider. Bodies resting
/// against each other overlap by up to Box2D's linear slop, and a cast from such a pawn away from
/// its neighbour must not stop at once.
constexpr double kTouchTolerance = 2.0 * b2_linearSlop * kScale;
/// Longest cast that is still treated as finite (game units).
constexpr double kMaxCastDistance = 1e6;

b2Vec2 ToB2(Vec2 v) { return {v.x / kScale, v.y / kScale}; }
Vec2 FromB2(const b2Vec2& v) { return {v.x * kScale, v.y * kScale}; }

/// Double-precision 2D vector for the exact geometric queries, in game units.
struct D2 {
    double x = 0, y = 0;
    D2 operator+(D2 o) const { return {x + o.x, y + o.y}; }
    D2 operator-(D2 o) const { return {x - o.x, y - o.y}; }
    D2 operator*(double k) const { return {x * k, y * k}; }
    double Dot(D2 o) const { return x * o.x + y * o.y; }
    double Length() const { return std::sqrt(x * x + y * y); }
};

D2 ToD(Vec2 v) { return {v.x, v.y}; }
Vec2 ToF(D2 v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }
D2 WorldPointD(const b2Body& body, const b2Vec2& local) {
    const b2Vec2 w = b2Mul(body.GetTransform(), local);
    return {static_cast<double>(w.x) * kScale, static_cast<double>(w.y) * kScale};
}

D2 ClosestOnSegment(D2 p, D2 a, D2 b) {
    const D2 ab = b - a;
    const double len2 = ab.Dot(ab);
    if (len2 <= 0) return a;
    const double u = std::clamp((p - a).Dot(ab) / len2, 0.0, 1.0);
    return a + ab * u;
}

/// A polygon's corners or a segment's two ends, kept in place: a query makes one geometry for
/// every collider it meets, and that should cost no allocation.
class Corners {
public:
    size_t size() const { return count_; }
    void push_back(D2 p) {
        if (count_ < points_.size()) points_[count_++] = p;
    }
    D2& operator[](size_t i) { return points_[i]; }
    const D2& operator[](size_t i) const { return points_[i]; }

private:
    std::array<D2, b2_maxPolygonVertices> points_{};
    size_t count_ = 0;
};

/// The geometry of one collider in world game units.
struct Geometry {
    enum class Type { Circle, Polygon, Segment };
    Type type = Type::Circle;
    D2 centre;
    double radius = 0;
    Corners vertices;  ///< polygon (counter-clockwise) or the two ends of a segment

    bool Contains(D2 p) const {
        if (type == Type::Circle) return (p - centre).Length() <= radius;
        if (type == Type::Segment) return false;
        for (size_t i = 0; i < vertices.size(); ++i) {
            const D2 a = vertices[i];
            const D2 b = vertices[(i + 1) % vertices.size()];
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            if (cross < 0) return false;
        }
        return true;
    }

    /// Closest point of the collider's outline to p (for circles: on the circle).
    D2 ClosestOnOutline(D2 p) const {
        if (type == Type::Circle) {
            const D2 m = p - centre;
            const double len = m.Length();
            if (len <= 0) return centre + D2{radius, 0};
            return centre + m * (radius / len);
        }
        if (type == Type::Segment) return ClosestOnSegment(p, vertices[0], vertices[1]);
        D2 best = vertices[0];
        double bestDist = std::numeric_limits<double>::max();
        for (size_t i = 0; i < vertices.size(); ++i) {
            const D2 q = ClosestOnSegment(p, vertices[i], vertices[(i + 1) % vertices.size()]);
            const double d = (q - p).Length();
            if (d < bestDist) {
                bestDist = d;
                best = q;
            }
        }
        return best;
    }

    /// Closest point of the collider (its area included) to p: p itself when inside.
    D2 Closest(D2 p) const { return Contains(p) ? p : ClosestOnOutline(p); }
};

Geometry GeometryOf(const b2Fixture& fixture) {
    const b2Body& body = *fixture.GetBody();
    Geometry g;
    switch (fixture.GetType()) {
        case b2Shape::e_circle: {
            const auto& s = static_cast<const b2CircleShape&>(*fixture.GetShape());
            g.type = Geometry::Type::Circle;
            g.centre = WorldPointD(body, s.m_p);
            g.radius = static_cast<double>(s.m_radius) * kScale;
            break;
        }
        case b2Shape::e_polygon: {
            const auto& s = static_cast<const b2PolygonShape&>(*fixture.GetShape());
            g.type = Geometry::Type::Polygon;
            for (int i = 0; i < s.m_count; ++i) g.vertices.push_back(WorldPointD(body, s.m_vertices[i]));
            g.centre = WorldPointD(body, s.m_centroid);
            break;
        }
        case b2Shape::e_edge: {
            const auto& s = static_cast<const b2EdgeShape&>(*fixture.GetShape());
            g.type = Geometry::Type::Segment;
            g.vertices.push_back(WorldPointD(body, s.m_vertex1));
            g.vertices.push_back(WorldPointD(body, s.m_vertex2));
            g.centre = (g.vertices[0] + g.vertices[1]) * 0.5;
            break;
        }
        default:
            g.centre = WorldPointD(body, body.GetLocalCenter());
            break;
    }
    return g;
}

/// A hit of a cast against one collider, in double precision.
struct RawHit {
    double t = 0;
    D2 point;
    D2 normal;
};

/// A ray o + t*d (|d| = 1) against a circle of radius `sum` around c: the entering t, if any.
std::optional<double> RayCircle(D2 o, D2 d, D2 c, double sum) {
    const D2 m = o - c;
    const double b = m.Dot(d);
    const double cc = m.Dot(m) - sum * sum;
    if (cc > 0 && b >= 0) return std::nullopt;
    const double disc = b * b - cc;
    if (disc < 0) return std::nullopt;
    return std::max(0.0, -b - std::sqrt(disc));
}

/// Keeps the earlier of two hits.
void KeepEarlier(std::optional<RawHit>& best, const RawHit& h) {
    if (!best || h.t < best->t) best = h;
}

/// The circle (radius r) moving from o along d first touching the segment ab, for t in [0, maxT].
/// The circle does not overlap the segment at the start.
std::optional<RawHit> CastAgainstSegment(D2 o, D2 d, double r, double maxT, D2 a, D2 b) {
    std::optional<RawHit> best;
    const D2 ab = b - a;
    const double len = ab.Length();
    if (len > 0) {
        D2 n{-ab.y / len, ab.x / len};
        double s = (o - a).Dot(n);
        if (s < 0) {
            n = n * -1.0;
            s = -s;
        }
        const double approach = -d.Dot(n);
        if (s > r && approach > 0) {
            const double t = (s - r) / approach;
            const D2 c = o + d * t;
            const double u = (c - a).Dot(ab) / (len * len);
            if (t <= maxT && u >= 0 && u <= 1) KeepEarlier(best, RawHit{t, c - n * r, n});
        }
    }
    for (const D2 end : {a, b}) {
        if (auto t = RayCircle(o, d, end, r); t && *t <= maxT) {
            const D2 c = o + d * *t;
            const D2 m = c - end;
            const double ml = m.Length();
            KeepEarlier(best, RawHit{*t, end, ml > 0 ? m * (1.0 / ml) : d * -1.0});
        }
    }
    return best;
}

/// The circle (radius r) moving from o along d (|d| = 1, or zero) first touching g within maxT.
std::optional<RawHit> CastAgainst(const Geometry& g, D2 o, D2 d, double r, double maxT) {
    // Starting inside or touching.
    const bool inside = g.Contains(o);
    const D2 closest = g.ClosestOnOutline(o);
    const D2 away = o - closest;
    double dist = away.Length();
    if (g.type == Geometry::Type::Circle) dist = (o - g.centre).Length() - g.radius;
    if (inside || dist <= r) {
        const bool deep = inside || dist < r - kTouchTolerance;
        D2 normal = d * -1.0;
        if (!inside && g.type != Geometry::Type::Circle && away.Length() > 0)
            normal = away * (1.0 / away.Length());
        if (g.type == Geometry::Type::Circle && (o - g.centre).Length() > 0)
            normal = (o - g.centre) * (1.0 / (o - g.centre).Length());
        const bool towards = d.Dot(normal) < 0;
        if (deep || towards) return RawHit{0, closest, normal};
        return std::nullopt;  // touching and moving away or along
    }
    if (d.Dot(d) == 0) return std::nullopt;

    switch (g.type) {
        case Geometry::Type::Circle: {
            if (g.radius + r <= 0) return std::nullopt;  // a point never meets a point ray
            const auto t = RayCircle(o, d, g.centre, g.radius + r);
            if (!t || *t > maxT) return std::nullopt;
            const D2 c = o + d * *t;
            const D2 n = (c - g.centre) * (1.0 / (g.radius + r));
            return RawHit{*t, g.centre + n * g.radius, n};
        }
        case Geometry::Type::Segment:
            return CastAgainstSegment(o, d, r, maxT, g.vertices[0], g.vertices[1]);
        case Geometry::Type::Polygon: {
            std::optional<RawHit> best;
            for (size_t i = 0; i < g.vertices.size(); ++i)
                if (auto h = CastAgainstSegment(o, d, r, maxT, g.vertices[i], g.vertices[(i + 1) % g.vertices.size()]))
                    KeepEarlier(best, *h);
            return best;
        }
    }
    return std::nullopt;
}

/// Distance from p to the collider (0 inside).
double DistanceTo(const Geometry& g, D2 p) {
    if (g.type == Geometry::Type::Circle) return std::max(0.0, (p - g.centre).Length() - g.radius);
    return (g.Closest(p) - p).Length();
}

/// Collects every fixture whose fat bounding box overlaps an AABB.
class FixtureQuery : public b2QueryCallback {
public:
    std::vector<b2Fixture*> found;
    bool ReportFixture(b2Fixture* fixture) override {
        found.push_back(fixture);
        return true;
    }
};

b2AABB BoxAround(D2 lo, D2 hi, double pad) {
    b2AABB box;
    box.lowerBound = b2Vec2(static_cast<float>((lo.x - pad) / kScale), static_cast<float>((lo.y - pad) / kScale));
    box.upperBound = b2Vec2(static_cast<float>((hi.x + pad) / kScale), static_cast<float>((hi.y + pad) / kScale));
    return box;
}

}  // namespace

struct PhysicsWorld::Impl {
    struct ColliderRec {
        BodyHandle body = 0;
        b2Fixture* fixture = nullptr;
        bool sensor = false;
        bool enabled = true;
        b2Filter filter;  ///< the filter used while enabled
    };
    struct BodyRec {
        b2Body* body = nullptr;
        ObjectId owner = 0;
        float mass = 1.f;
        float restitution = 0.8f;
        float friction = 0.1f;
        std::vector<uint32_t> colliders;
    };

    /// Collects contact-begin events during a step; changes nothing in the world.
    class Listener : public b2ContactListener {
    public:
        explicit Listener(Impl& impl) : impl_(impl) {}
        void BeginContact(b2Contact* contact) override { impl_.OnBeginContact(*contact); }
        void EndContact(b2Contact* contact) override { impl_.OnEndContact(*contact); }

    private:
        Impl& impl_;
    };

    // The listener is declared first so that it outlives the world that calls it.
    Listener listener{*this};
    b2World world{b2Vec2(0.f, 0.f)};
    std::unordered_map<BodyHandle, BodyRec> bodies;
    std::unordered_map<uint32_t, ColliderRec> colliders;
    std::vector<ContactEvent> events;
    /// Trigger contacts that began in the running step (they get no Stay event in it).
    std::vector<b2Contact*> begunThisStep;
    BodyHandle lastBody = 0;
    uint32_t lastCollider = 0;

    Impl() { world.SetContactListener(&listener); }

    BodyRec* FindBody(BodyHandle h) {
        auto it = bodies.find(h);
        return it == bodies.end() ? nullptr : &it->second;
    }
    const BodyRec* FindBody(BodyHandle h) const {
        auto it = bodies.find(h);
        return it == bodies.end() ? nullptr : &it->second;
    }
    ColliderRec* FindCollider(uint32_t id) {
        auto it = colliders.find(id);
        return it == colliders.end() ? nullptr : &it->second;
    }
    const ColliderRec* FindCollider(uint32_t id) const {
        auto it = colliders.find(id);
        return it == colliders.end() ? nullptr : &it->second;
    }

    // Box2D 2.4.1 has no const accessor for user data; reading it changes nothing.
    static uint32_t ColliderId(const b2Fixture& f) {
        return static_cast<uint32_t>(const_cast<b2Fixture&>(f).GetUserData().pointer);
    }
    static BodyHandle HandleOf(const b2Body& b) {
        return static_cast<BodyHandle>(const_cast<b2Body&>(b).GetUserData().pointer);
    }

    ObjectId OwnerOf(const b2Body& b) const {
        const BodyRec* rec = FindBody(HandleOf(b));
        return rec ? rec->owner : 0;
    }

    /// Sets the densities of the body's solid colliders so that its mass is rec.mass.
    void UpdateMass(BodyRec& rec) {
        if (rec.body->GetType() != b2_dynamicBody) return;
        float area = 0;
        for (uint32_t id : rec.colliders) {
            const ColliderRec& c = colliders.at(id);
            if (c.sensor) continue;
            b2MassData md;
            c.fixture->GetShape()->ComputeMass(&md, 1.f);
            area += md.mass;
        }
        const float mass = std::isfinite(rec.mass) ? std::max(0.f, rec.mass) : 0.f;
        const float density = area > 0 ? mass / area : 0.f;
        for (uint32_t id : rec.colliders) {
            ColliderRec& c = colliders.at(id);
            c.fixture->SetDensity(c.sensor ? 0.f : density);
        }
        rec.body->ResetMassData();
        if (area <= 0) {
            // No solid area (edges or sensors only): give the mass directly.
            b2MassData md;
            md.mass = mass;
            md.center = b2Vec2(0, 0);
            md.I = 0;
            rec.body->SetMassData(&md);
        }
    }

    /// Wakes the moving bodies near a fixture, so that a change to it is noticed at once.
    void WakeAround(b2Fixture& fixture) {
        if (fixture.GetBody()->GetType() != b2_staticBody) fixture.GetBody()->SetAwake(true);
        if (!fixture.GetBody()->IsEnabled()) return;
        b2AABB box;
        fixture.GetShape()->ComputeAABB(&box, fixture.GetBody()->GetTransform(), 0);
        FixtureQuery q;
        world.QueryAABB(&q, box);
        for (b2Fixture* f : q.found)
            if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
    }

    uint32_t AddFixture(BodyHandle h, const b2Shape& shape, bool sensor) {
        BodyRec* rec = FindBody(h);
        if (!rec) return 0;
        const uint32_t id = ++lastCollider;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.isSensor = sensor;
        fd.density = 0.f;  // set by UpdateMass
        fd.friction = rec->friction;
        fd.restitution = rec->restitution;
        fd.restitutionThreshold = kRestitutionThreshold;
        fd.userData.pointer = id;
        ColliderRec c;
        c.body = h;
        c.sensor = sensor;
        c.fixture = rec->body->CreateFixture(&fd);
        c.filter = c.fixture->GetFilterData();
        colliders.emplace(id, c);
        rec->colliders.push_back(id);
        UpdateMass(*rec);
        WakeAround(*c.fixture);
        return id;
    }

    /// Where a sensor is, for trigger events.
    static Vec2 CentreOf(const b2Fixture& f) { return ToF(GeometryOf(f).centre); }

    /// The event of a contact in a phase (solid contacts only ever begin).
    ContactEvent MakeEvent(b2Contact& contact, ContactPhase phase) const {
        const b2Fixture& fa = *contact.GetFixtureA();
        const b2Fixture& fb = *contact.GetFixtureB();
        const b2Body& ba = *fa.GetBody();
        const b2Body& bb = *fb.GetBody();
        ContactEvent e;
        e.phase = phase;
        e.firstBody = HandleOf(ba);
        e.secondBody = HandleOf(bb);
        e.first = OwnerOf(ba);
        e.second = OwnerOf(bb);
        e.firstCollider = ColliderId(fa);
        e.secondCollider = ColliderId(fb);
        e.trigger = fa.IsSensor() || fb.IsSensor();
        if (e.trigger) {
            e.point = CentreOf(fa.IsSensor() ? fa : fb);
            e.normal = (FromB2(bb.GetPosition()) - FromB2(ba.GetPosition())).Normalized();
        } else {
            b2WorldManifold wm;
            contact.GetWorldManifold(&wm);
            if (contact.GetManifold()->pointCount > 0) {
                e.point = FromB2(wm.points[0]);
                e.normal = {wm.normal.x, wm.normal.y};
            } else {
                e.point = (FromB2(ba.GetPosition()) + FromB2(bb.GetPosition())) * 0.5f;
                e.normal = (FromB2(bb.GetPosition()) - FromB2(ba.GetPosition())).Normalized();
            }
        }
        return e;
    }

    static bool IsTriggerContact(const b2Contact& c) {
        return c.GetFixtureA()->IsSensor() || c.GetFixtureB()->IsSensor();
    }

    void OnBeginContact(b2Contact& contact) {
        events.push_back(MakeEvent(contact, ContactPhase::Begin));
        if (IsTriggerContact(contact)) begunThisStep.push_back(&contact);
    }

    void OnEndContact(b2Contact& contact) {
        // Box2D also ends the contacts of a body or fixture it destroys, outside a step.
        if (!IsTriggerContact(contact)) return;
        events.push_back(MakeEvent(contact, ContactPhase::End));
        std::erase(begunThisStep, &contact);
    }

    /// After a step: one Stay event for every trigger contact that still touches and did not
    /// begin in this step. Box2D keeps only the contacts of overlapping boxes, so this costs
    /// what is near a trigger, not the size of the world.
    void CollectStays() {
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching() || !c->IsEnabled() || !IsTriggerContact(*c)) continue;
            if (std::find(begunThisStep.begin(), begunThisStep.end(), c) != begunThisStep.end()) continue;
            events.push_back(MakeEvent(*c, ContactPhase::Stay));
        }
        begunThisStep.clear();
    }

    mutable std::vector<b2Fixture*> candidates_;
    /// Up to this many bodies a query tests every fixture instead of walking the tree.
    static constexpr int kDirectQueryBodies = 32;

    /// Counts every change of what a cast can meet (bodies, colliders, positions, steps).
    uint64_t revision = 0;
    /// The last circle cast and its answer, kept until the world changes: the aim line and
    /// the damage preview cast the same circle in the same frame.
    struct LastCast {
        bool valid = false;
        uint64_t revision = 0;
        Vec2 origin, direction;
        float radius = 0;
        double maxT = 0;
        ObjectId ignore = 0;
        double t = 0;  ///< the hit's distance when there is one
        std::optional<CastHit> hit;
    };
    mutable LastCast lastCast;
    /// The enabled colliders of enabled bodies whose fat boxes overlap the given box.
    template <class F>
    void ForEachCandidate(const b2AABB& box, bool includeSensors, F&& f) const {
        FixtureQuery q;
        q.found = std::move(candidates_);  // reused between queries (a nested one makes its own)
        q.found.clear();
        if (world.GetBodyCount() <= kDirectQueryBodies) {
            // A small world: its fixtures' fat boxes are tested one by one, as the tree would.
            for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
                if (!b->IsEnabled()) continue;  // a disabled body has no boxes in the tree
                for (const b2Fixture* fx = b->GetFixtureList(); fx; fx = fx->GetNext())
                    for (int child = 0; child < fx->GetShape()->GetChildCount(); ++child)
                        if (b2TestOverlap(fx->GetAABB(child), box)) {
                            q.found.push_back(const_cast<b2Fixture*>(fx));
                            break;
                        }
            }
        } else {
            world.QueryAABB(&q, box);
        }
        std::sort(q.found.begin(), q.found.end(),
                  [](const b2Fixture* a, const b2Fixture* b) { return ColliderId(*a) < ColliderId(*b); });
        for (b2Fixture* fixture : q.found) {
            const ColliderRec* c = FindCollider(ColliderId(*fixture));
            if (!c || !c->enabled || (c->sensor && !includeSensors)) continue;
            f(*fixture, *c);
        }
        candidates_ = std::move(q.found);
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyHandle PhysicsWorld::CreateBody(ObjectId owner, const BodyDef& def) {
    ++impl_->revision;
    b2BodyDef bd;
    switch (def.kind) {
        case BodyDef::Kind::Dynamic: bd.type = b2_dynamicBody; break;
        case BodyDef::Kind::Static: bd.type = b2_staticBody; break;
        case BodyDef::Kind::Kinematic: bd.type = b2_kinematicBody; break;
    }
    const BodyHandle h = ++impl_->lastBody;
    bd.position = ToB2(def.position);
    bd.linearDamping = def.linearDrag;
    bd.bullet = def.bullet;
    bd.fixedRotation = def.fixedRotation;
    bd.userData.pointer = h;
    Impl::BodyRec rec;
    rec.body = impl_->world.CreateBody(&bd);
    rec.owner = owner;
    rec.mass = def.mass;
    rec.restitution = def.restitution;
    rec.friction = def.friction;
    impl_->bodies.emplace(h, std::move(rec));
    return h;
}

void PhysicsWorld::DestroyBody(BodyHandle body) {
    ++impl_->revision;
    auto it = impl_->bodies.find(body);
    if (it == impl_->bodies.end()) return;
    for (uint32_t id : it->second.colliders) impl_->colliders.erase(id);
    impl_->world.DestroyBody(it->second.body);
    impl_->bodies.erase(it);
}

uint32_t PhysicsWorld::AddCircle(BodyHandle body, float radius, Vec2 offset, bool sensor) {
    ++impl_->revision;
    b2CircleShape s;
    s.m_radius = radius / kScale;
    s.m_p = ToB2(offset);
    return impl_->AddFixture(body, s, sensor);
}

uint32_t PhysicsWorld::AddBox(BodyHandle body, float halfWidth, float halfHeight, Vec2 offset, bool sensor) {
    ++impl_->revision;
    b2PolygonShape s;
    s.SetAsBox(halfWidth / kScale, halfHeight / kScale, ToB2(offset), 0.f);
    return impl_->AddFixture(body, s, sensor);
}

uint32_t PhysicsWorld::AddEdge(BodyHandle body, Vec2 a, Vec2 b) {
    ++impl_->revision;
    b2EdgeShape s;
    s.SetTwoSided(ToB2(a), ToB2(b));
    return impl_->AddFixture(body, s, false);
}

uint32_t PhysicsWorld::AddPolygon(BodyHandle body, const std::vector<Vec2>& points, bool sensor) {
    const int n = static_cast<int>(points.size());
    if (n < 3 || n > kMaxPolygonPoints || n > b2_maxPolygonVertices) return 0;
    // Convex in either winding: every turn goes the same way (collinear corners are refused,
    // as Box2D would drop them and change the shape).
    double turn = 0;
    for (int i = 0; i < n; ++i) {
        const D2 a = ToD(points[i]), b = ToD(points[(i + 1) % n]), c = ToD(points[(i + 2) % n]);
        const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (std::fabs(cross) < 1e-9 || (turn != 0 && (cross > 0) != (turn > 0))) return 0;
        // Box2D welds corners closer than its slop and then has too few left.
        if ((b - a).Length() < 2.0 * b2_linearSlop * kScale) return 0;
        turn = cross;
    }
    std::array<b2Vec2, b2_maxPolygonVertices> v{};
    for (int i = 0; i < n; ++i) v[i] = ToB2(points[i]);
    b2PolygonShape s;
    s.Set(v.data(), n);
    ++impl_->revision;
    return impl_->AddFixture(body, s, sensor);
}

void PhysicsWorld::SetColliderEnabled(uint32_t collider, bool enabled) {
    ++impl_->revision;
    Impl::ColliderRec* c = impl_->FindCollider(collider);
    if (!c || c->enabled == enabled) return;
    c->enabled = enabled;
    b2Filter f = c->filter;
    if (!enabled) {
        f.categoryBits = 0;
        f.maskBits = 0;
    }
    c->fixture->SetFilterData(f);  // refilters: contacts with it end at the next step
    if (enabled) impl_->WakeAround(*c->fixture);
}

bool PhysicsWorld::ColliderEnabled(uint32_t collider) const {
    const Impl::ColliderRec* c = impl_->FindCollider(collider);
    return c && c->enabled;
}

void PhysicsWorld::SetCircleRadius(uint32_t collider, float radius) {
    ++impl_->revision;
    Impl::ColliderRec* c = impl_->FindCollider(collider);
    if (!c || c->fixture->GetType() != b2Shape::e_circle) return;
    static_cast<b2CircleShape*>(c->fixture->GetShape())->m_radius = radius / kScale;
    b2Body& b = *c->fixture->GetBody();
    b.SetTransform(b.GetPosition(), b.GetAngle());  // refreshes the broad-phase boxes
    impl_->UpdateMass(impl_->bodies.at(c->body));
    impl_->WakeAround(*c->fixture);
}

Vec2 PhysicsWorld::Position(BodyHandle body) const {
    const Impl::BodyRec* rec = impl_->FindBody(body);
    return rec ? FromB2(rec->body->GetPosition()) : Vec2{};
}

void PhysicsWorld::SetPosition(BodyHandle body, Vec2 p) {
    ++impl_->revision;
    Impl::BodyRec* rec = impl_->FindBody(body);
    if (!rec) return;
    rec->body->SetTransform(ToB2(p), rec->body->GetAngle());
    if (rec->body->GetType() != b2_staticBody) rec->body->SetAwake(true);
    for (uint32_t id : rec->colliders) impl_->WakeAround(*impl_->colliders.at(id).fixture);
}

Vec2 PhysicsWorld::Velocity(BodyHandle body) const {
    const Impl::BodyRec* rec = impl_->FindBody(body);
    return rec ? FromB2(rec->body->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::SetVelocity(BodyHandle body, Vec2 v) {
    Impl::BodyRec* rec = impl_->FindBody(body);
    if (!rec || rec->body->GetType() == b2_staticBody) return;
    rec->body->SetLinearVelocity(ToB2(v));
    rec->body->SetAwake(true);
}

void PhysicsWorld::SetBodyEnabled(BodyHandle body, bool enabled) {
    ++impl_->revision;
    Impl::BodyRec* rec = impl_->FindBody(body);
    if (!rec || rec->body->IsEnabled() == enabled) return;
    rec->body->SetEnabled(enabled);
    if (enabled)
        for (uint32_t id : rec->colliders) impl_->WakeAround(*impl_->colliders.at(id).fixture);
}

void PhysicsWorld::SetMass(BodyHandle body, float mass) {
    Impl::BodyRec* rec = impl_->FindBody(body);
    if (!rec) return;
    rec->mass = mass;
    impl_->UpdateMass(*rec);
}

void PhysicsWorld::SetLinearDrag(BodyHandle body, float drag) {
    if (Impl::BodyRec* rec = impl_->FindBody(body)) rec->body->SetLinearDamping(drag);
}

ObjectId PhysicsWorld::Owner(BodyHandle body) const {
    const Impl::BodyRec* rec = impl_->FindBody(body);
    return rec ? rec->owner : 0;
}

void PhysicsWorld::Step(float dt) {
    ++impl_->revision;
    if (dt <= 0) return;
    impl_->begunThisStep.clear();
    impl_->world.Step(dt, kVelocityIterations, kPositionIterations);
    impl_->CollectStays();
}

std::vector<ContactEvent> PhysicsWorld::TakeEvents() {
    std::vector<ContactEvent> out;
    out.swap(impl_->events);
    return out;
}

std::optional<CastHit> PhysicsWorld::CircleCast(Vec2 origin, float radius, Vec2 direction, float maxDistance,
                                                ObjectId ignore) const {
    const D2 o = ToD(origin);
    const double r = std::max(0.f, radius);
    D2 d = ToD(direction);
    const double dl = d.Length();
    double maxT = std::isfinite(maxDistance) ? std::max(0.0, static_cast<double>(maxDistance)) : kMaxCastDistance;
    maxT = std::min(maxT, kMaxCastDistance);
    if (dl > 0) {
        d = d * (1.0 / dl);
    } else {
        d = {};
        maxT = 0;
    }
    // The same circle again in an unchanged world: the nearest hit within one reach is the
    // nearest within any reach it lies in, and no hit within a reach means none within less.
    Impl::LastCast& last = impl_->lastCast;
    if (last.valid && last.revision == impl_->revision && last.origin == origin && last.direction == direction &&
        last.radius == radius && last.ignore == ignore && (last.hit ? last.t <= maxT : maxT <= last.maxT))
        return last.hit;

    const D2 end = o + d * maxT;
    const b2AABB box = BoxAround({std::min(o.x, end.x), std::min(o.y, end.y)},
                                 {std::max(o.x, end.x), std::max(o.y, end.y)}, r + 1e-3);

    std::optional<RawHit> best;
    const b2Fixture* bestFixture = nullptr;
    impl_->ForEachCandidate(box, false, [&](const b2Fixture& f, const Impl::ColliderRec&) {
        if (ignore != 0 && impl_->OwnerOf(*f.GetBody()) == ignore) return;
        auto h = CastAgainst(GeometryOf(f), o, d, r, maxT);
        if (h && (!best || h->t < best->t)) {
            best = h;
            bestFixture = &f;
        }
    });
    last = Impl::LastCast{true, impl_->revision, origin, direction, radius, maxT, ignore, 0, std::nullopt};
    if (!best) return std::nullopt;
    CastHit hit;
    hit.body = Impl::HandleOf(*bestFixture->GetBody());
    hit.object = impl_->OwnerOf(*bestFixture->GetBody());
    hit.distance = static_cast<float>(best->t);
    hit.point = ToF(best->point);
    hit.centroid = ToF(o + d * best->t);
    hit.normal = ToF(best->normal);
    last.t = best->t;
    last.hit = hit;
    return hit;
}

std::vector<ObjectId> PhysicsWorld::OverlapCircle(Vec2 centre, float radius, bool includeSensors) const {
    const D2 c = ToD(centre);
    const double r = std::max(0.f, radius);
    std::vector<ObjectId> out;
    const b2AABB box = BoxAround(c, c, r + 1e-3);
    impl_->ForEachCandidate(box, includeSensors, [&](const b2Fixture& f, const Impl::ColliderRec&) {
        if (DistanceTo(GeometryOf(f), c) > r) return;
        const ObjectId owner = impl_->OwnerOf(*f.GetBody());
        if (std::find(out.begin(), out.end(), owner) == out.end()) out.push_back(owner);
    });
    return out;
}

Vec2 PhysicsWorld::ClosestPoint(BodyHandle body, Vec2 p) const {
    const Impl::BodyRec* rec = impl_->FindBody(body);
    if (!rec) return p;
    const D2 q = ToD(p);
    // Solid colliders that are switched on; all solid ones when every one is off.
    for (const bool onlyEnabled : {true, false}) {
        std::optional<D2> best;
        double bestDist = 0;
        for (uint32_t id : rec->colliders) {
            const Impl::ColliderRec& c = impl_->colliders.at(id);
            if (c.sensor || (onlyEnabled && !c.enabled)) continue;
            const D2 cp = GeometryOf(*c.fixture).Closest(q);
            const double dist = (cp - q).Length();
            if (!best || dist < bestDist) {
                best = cp;
                bestDist = dist;
            }
        }
        if (best) return ToF(*best);
    }
    return Position(body);
}

}  // namespace platform
