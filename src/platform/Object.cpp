/*
 * Implements the nodes of the scene tree, the components on them and the registry that makes
 * components by type name. Objects register with their scene when built and report changes of
 * shape or activity to it, while components pass their delayed calls on to the scene. Attach links
 * a component to its object and, once the scene has begun, also runs its first hooks. Destroy only
 * marks a subtree; the destructor is what frees it and unregisters it.
 */
#include "platform/Object.h"

#include <cmath>
#include <stdexcept>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Widget.h"

namespace platform {

float Vec2::Length() const { return std::sqrt(x * x + y * y); }
// A length of 1e-9 or less gives the zero vector, which avoids a division by zero.
Vec2 Vec2::Normalized() const {
    float l = Length();
    return l > 1e-9f ? Vec2{x / l, y / l} : Vec2{};
}

// ---------------------------------------------------------------- Component

Scene& Component::scene() const { return object_->scene(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_) object_->scene().TreeChanged();
    // Before Awake, or under an inactive object, only the flag changes; Attach and
    // CallActiveChange read it later to decide about the hooks.
    if (!awoken_ || !object_->activeInHierarchy()) return;
    if (on)
        OnEnable();
    else
        OnDisable();
}

bool Component::ActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

// Wrapped to ignore its number, so both kinds share one map and Call treats them alike.
// Registering a name again replaces the earlier operation.
void Component::RegisterOperation(const std::string& name, std::function<void()> op) {
    operations_[name] = [op = std::move(op)](float) { op(); };
}
void Component::RegisterOperation(const std::string& name, std::function<void(float)> op) {
    operations_[name] = std::move(op);
}
bool Component::HasOperation(const std::string& name) const { return operations_.count(name) > 0; }
bool Component::Call(const std::string& name, float arg) {
    auto it = operations_.find(name);
    if (it == operations_.end()) return false;
    // Copy: the operation may register or replace operations while it runs.
    auto op = it->second;
    op(arg);
    return true;
}

void Component::Invoke(const std::string& name, float seconds) { scene().Schedule(*this, name, seconds); }
void Component::InvokeRepeating(const std::string& name, float delay, float period) {
    scene().Schedule(*this, name, delay, period);
}
void Component::CancelInvoke(const std::string& name) { scene().Cancel(*this, name); }
void Component::CancelInvoke() { scene().CancelAll(*this); }
bool Component::IsInvoking(const std::string& name) const { return scene().IsScheduled(*this, name); }

// ---------------------------------------------------------------- Object

Object::Object(Scene& scene, std::string name)
    : scene_(&scene), id_(scene.NextId()), generation_(scene.generation()), name_(std::move(name)) {
    scene.Register(*this);
}

Object::~Object() {
    // Cleared by hand so that children, then components, are destroyed while the scene still has
    // this object registered.
    children_.clear();
    components_.clear();
    scene_->Unregister(*this);
}

bool Object::activeInHierarchy() const {
    for (const Object* o = this; o; o = o->parent_)
        if (!o->active_) return false;
    return true;
}

void Object::SetActive(bool on) {
    if (active_ == on) return;
    // Under an inactive parent the flag can flip without changing the effective state; comparing
    // before and after keeps the hooks silent then.
    bool before = activeInHierarchy();
    active_ = on;
    scene_->TreeChanged();
    bool after = activeInHierarchy();
    if (before != after) CallActiveChange(after);
}

void Object::CallActiveChange(bool nowActive) {
    for (auto& c : components_) {
        if (!c->awoken_ || !c->enabled_) continue;
        if (nowActive)
            c->OnEnable();
        else
            c->OnDisable();
    }
    // A child switched off by its own flag was inactive before and stays so, hence its whole
    // branch is skipped.
    for (auto& ch : children_)
        if (ch->active_) ch->CallActiveChange(nowActive);
}

float Object::worldScale() const {
    float s = 1;
    for (const Object* o = this; o; o = o->parent_) s *= o->local_.scale;
    return s;
}

// A parent at (10, 20) with world scale 2 puts local (3, 4) at (16, 28). The parent's rotation
// plays no part.
Vec2 Object::position() const {
    if (!parent_) return {local_.x, local_.y};
    Vec2 p = parent_->position();
    float s = parent_->worldScale();
    return {p.x + local_.x * s, p.y + local_.y * s};
}

void Object::SetPosition(Vec2 world) {
    if (!parent_) {
        local_.x = world.x;
        local_.y = world.y;
        return;
    }
    Vec2 p = parent_->position();
    float s = parent_->worldScale();
    // A scale near zero cannot be divided out, so the offset is stored unscaled.
    if (std::fabs(s) < 1e-9f) s = 1;
    local_.x = (world.x - p.x) / s;
    local_.y = (world.y - p.y) / s;
}

Object& Object::AddChild(std::string name) { return scene_->CreateObject(std::move(name), this); }

// In a path, each name before the last must be a direct child, and the first child of that name
// decides. The last name is searched at any depth: "A/B" also finds a B deeper below A, direct
// children first, then branch by branch.
Object* Object::Find(const std::string& path) const {
    auto slash = path.find('/');
    if (slash != std::string::npos) {
        std::string head = path.substr(0, slash);
        for (auto& ch : children_)
            if (ch->name_ == head) return ch->Find(path.substr(slash + 1));
        return nullptr;
    }
    for (auto& ch : children_)
        if (ch->name_ == path) return ch.get();
    for (auto& ch : children_)
        if (auto* f = ch->Find(path)) return f;
    return nullptr;
}

std::string Object::Path() const {
    std::string path = name_;
    for (const Object* o = parent_; o; o = o->parent_) path = o->name_ + "/" + path;
    return path;
}

void Object::SetWidget(ui::Widget* w) {
    widget_ = w;
    if (w) w->owner = this;
}

ui::Widget* Object::OwnWidget() const {
    for (const Object* o = this; o; o = o->parent_)
        if (o->widget_) return o->widget_;
    return nullptr;
}

Component& Object::Attach(std::unique_ptr<Component> c, const std::string& typeName) {
    c->object_ = this;
    c->typeName_ = typeName;
    Component& ref = *c;
    components_.push_back(std::move(c));
    scene_->ShapeChanged();
    if (scene_->begunForAttach()) {
        // Widgets are bound first so that Awake can use them. OnEnable is decided after Awake,
        // which may have disabled the component.
        scene_->BindWidgets(ref);
        ref.awoken_ = true;
        ref.Awake();
        if (ref.enabled_ && activeInHierarchy()) ref.OnEnable();
    }
    return ref;
}

Component* Object::GetComponent(const std::string& typeName) const {
    for (auto& c : components_)
        if (c->typeName_ == typeName) return c.get();
    return nullptr;
}

void Object::Destroy() {
    if (destroyed_) return;
    // Set before the children are visited; a repeated call, such as one from a parent destroyed
    // later, returns early.
    destroyed_ = true;
    scene_->ShapeChanged();
    for (auto& ch : children_) ch->Destroy();
    scene_->MarkDestroyed();
}

// ---------------------------------------------------------------- registry

namespace {
struct Registered {
    ComponentRegistry::Factory make;
    uint8_t frameHooks = kAllFrameHooks;
};
// Built on first use, so registrations during static initialisation work in whatever order the
// source files run.
std::map<std::string, Registered>& Factories() {
    static std::map<std::string, Registered> f;
    return f;
}
}  // namespace

void ComponentRegistry::Register(const std::string& typeName, Factory f, uint8_t frameHooks) {
    Factories()[typeName] = Registered{std::move(f), frameHooks};
}
std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    auto it = Factories().find(typeName);
    if (it == Factories().end()) return nullptr;
    auto c = it->second.make();
    // The hook bits are stored per registered type, so they are copied here; the type name is set
    // later by Attach.
    if (c) c->frameHooks_ = it->second.frameHooks;
    return c;
}
bool ComponentRegistry::Has(const std::string& typeName) { return Factories().count(typeName) > 0; }

}  // namespace platform
