#include "platform/Scene.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/ui/Widget.h"

namespace platform {

using nlohmann::json;

Scene::Scene(std::string name)
    : name_(std::move(name)), ui_(std::make_unique<ui::Widget>()), physics_(std::make_unique<PhysicsWorld>()) {
    ui_->name = "Canvas";
    ui_->anchorMin = {0, 0};
    ui_->anchorMax = {1, 1};
}

Scene::~Scene() {
    if (!unloaded_) Unload();
    // Objects go before the physics world they may refer to.
    roots_.clear();
    byId_.clear();
}

void Scene::Register(Object& o) { byId_[o.id()] = &o; }
void Scene::Unregister(Object& o) { byId_.erase(o.id()); }

namespace {
Vec2 ReadVec2(const json& j, Vec2 fallback) {
    if (j.is_array() && j.size() >= 2) return {j[0].get<float>(), j[1].get<float>()};
    return fallback;
}
}  // namespace

void Scene::Build(const json& d) {
    try {
        if (d.contains("values")) values_ = d.at("values");
        if (d.contains("templates")) templates_ = d.at("templates");
        if (d.contains("uiTemplates")) widgetTemplates_ = d.at("uiTemplates");
        if (d.contains("ui")) {
            ui_ = ui::Widget::FromJson(d.at("ui"));
            if (ui_->name.empty()) ui_->name = "Canvas";
        }
        if (d.contains("objects"))
            for (const auto& o : d.at("objects")) BuildTree(o, nullptr);
    } catch (const json::exception& e) {
        throw std::runtime_error("scene " + name_ + ": " + e.what());
    }
}

void Scene::Begin() {
    if (begun_) return;
    begun_ = true;
    TreeChanged();
    std::vector<Component*> all;
    ForEachObject([&](Object& o) {
        for (auto& c : o.components()) all.push_back(c.get());
    });
    for (auto* c : all) {
        c->awoken_ = true;
        c->Awake();
    }
    for (auto* c : all)
        if (c->ActiveAndEnabled()) c->OnEnable();
}

Object& Scene::CreateObject(std::string name, Object* parent) {
    auto obj = std::make_unique<Object>(*this, std::move(name));
    Object& ref = *obj;
    TreeChanged();
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(std::move(obj));
    } else {
        roots_.push_back(std::move(obj));
    }
    return ref;
}

Object& Scene::CreateFromJson(const json& desc, Object* parent) {
    Object& o = BuildTree(desc, parent);
    if (begun_) WakeSubtree(o);
    return o;
}

void Scene::WakeSubtree(Object& root) {
    TreeChanged();
    std::vector<Component*> all;
    std::function<void(Object&)> collect = [&](Object& x) {
        for (auto& c : x.components()) all.push_back(c.get());
        for (auto& ch : x.children()) collect(*ch);
    };
    collect(root);
    for (auto* c : all) {
        c->awoken_ = true;
        c->Awake();
    }
    for (auto* c : all)
        if (c->ActiveAndEnabled()) c->OnEnable();
}

Object& Scene::BuildTree(const json& desc, Object* parent) {
    std::string objName = desc.value("name", "Object");
    Object& o = CreateObject(objName, parent);
    o.SetTag(desc.value("tag", "Untagged"));
    o.active_ = desc.value("active", true);
    Vec2 p = ReadVec2(desc.value("position", json()), {0, 0});
    o.local_.x = p.x;
    o.local_.y = p.y;
    o.local_.z = desc.value("z", 0.f);
    o.local_.rotation = desc.value("rotation", 0.f);
    o.local_.scale = desc.value("scale", 1.f);
    if (desc.contains("components")) {
        for (const auto& cd : desc.at("components")) {
            std::string type = cd.value("type", "");
            auto c = ComponentRegistry::Create(type);
            if (!c)
                throw std::runtime_error("scene " + name_ + ": object \"" + objName + "\" has an unknown component type \"" +
                                         type + "\"");
            try {
                c->Configure(cd);
                // Every component of a scene file may start switched off.
                if (auto on = cd.find("enabled"); on != cd.end()) {
                    if (!on->is_boolean()) throw std::runtime_error("key 'enabled': expected true or false, got " + on->dump());
                    c->enabled_ = on->get<bool>();
                }
            } catch (const std::exception& e) {
                throw std::runtime_error("scene " + name_ + ": object \"" + objName + "\", component " + type + ": " +
                                         e.what());
            }
            // Not Attach(): components of a description wake together once the whole tree exists.
            c->object_ = &o;
            c->typeName_ = type;
            o.components_.push_back(std::move(c));
            TreeChanged();
        }
    }
    if (desc.contains("children"))
        for (const auto& ch : desc.at("children")) BuildTree(ch, &o);
    return o;
}

Object& Scene::Instantiate(const std::string& templateName, Object* parent) {
    if (!templates_.contains(templateName))
        throw std::runtime_error("scene " + name_ + ": no template \"" + templateName + "\"");
    return CreateFromJson(templates_.at(templateName), parent);
}

bool Scene::HasTemplate(const std::string& templateName) const { return templates_.contains(templateName); }

Object* Scene::Find(const std::string& nameOrPath) const {
    auto slash = nameOrPath.find('/');
    if (slash != std::string::npos) {
        std::string head = nameOrPath.substr(0, slash);
        for (auto& r : roots_)
            if (r->name() == head) return r->Find(nameOrPath.substr(slash + 1));
        return nullptr;
    }
    Object* found = nullptr;
    ForEachObject([&](Object& o) {
        if (!found && o.name() == nameOrPath && !o.destroyed()) found = &o;
    });
    return found;
}

std::vector<Object*> Scene::FindWithTag(const std::string& tag) const {
    std::vector<Object*> out;
    ForEachObject([&](Object& o) {
        if (o.tag() == tag && !o.destroyed()) out.push_back(&o);
    });
    return out;
}

Object* Scene::FindById(ObjectId id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

double Scene::Value(const std::string& key, double fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

std::string Scene::TextValue(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

ui::Widget* Scene::Widget(const std::string& path) const { return ui_->Find(path); }

ui::Widget& Scene::InstantiateWidget(const std::string& templateName, ui::Widget& parent) {
    if (!widgetTemplates_.contains(templateName))
        throw std::runtime_error("scene " + name_ + ": no widget template \"" + templateName + "\"");
    return parent.AddChild(ui::Widget::FromJson(widgetTemplates_.at(templateName)));
}

bool Scene::CallOperation(const std::string& binding, float arg) {
    if (binding.empty()) return false;
    std::string type, op = binding;
    if (auto dot = binding.find('.'); dot != std::string::npos) {
        type = binding.substr(0, dot);
        op = binding.substr(dot + 1);
    }
    Component* target = nullptr;
    ForEachObject([&](Object& o) {
        if (target || o.destroyed()) return;
        for (auto& c : o.components())
            if ((type.empty() || c->typeName() == type) && c->HasOperation(op)) {
                target = c.get();
                return;
            }
    });
    if (!target) {
        Log::Write("No operation " + binding + " in scene " + name_);
        return false;
    }
    return target->Call(op, arg);
}

void Scene::Schedule(Component& target, const std::string& op, float seconds, float period) {
    DelayedCall c;
    c.object = target.object().id();
    c.target = &target;
    c.operation = op;
    c.due = now_ + std::max(0.f, seconds);
    c.period = period;
    calls_.push_back(std::move(c));
}

void Scene::Cancel(const Component& target, const std::string& op) {
    std::erase_if(calls_, [&](const DelayedCall& c) { return c.target == &target && c.operation == op; });
}
void Scene::CancelAll(const Component& target) {
    std::erase_if(calls_, [&](const DelayedCall& c) { return c.target == &target; });
}
bool Scene::IsScheduled(const Component& target, const std::string& op) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const DelayedCall& c) { return c.target == &target && c.operation == op; });
}

void Scene::RunDueCalls(double now) {
    now_ = now;
    // Run in due order; calls scheduled while running wait for the next frame unless already due.
    for (int guard = 0; guard < 10000; ++guard) {
        auto it = std::min_element(calls_.begin(), calls_.end(),
                                   [](const DelayedCall& a, const DelayedCall& b) { return a.due < b.due; });
        if (it == calls_.end() || it->due > now + 1e-6) break;  // float frame times add up short
        DelayedCall call = *it;
        if (call.period > 0)
            it->due += call.period;
        else
            calls_.erase(it);
        Object* o = FindById(call.object);
        if (!o || o->destroyed()) continue;
        if (!call.target->Call(call.operation))
            Log::Write("Delayed call of unknown operation " + call.operation + " on " + o->name());
    }
}

namespace {
/// Whether a phase reaches a component: on an object that is not destroyed and is active with
/// its parents, enabled, and of a type with the phase's frame hook (any type for hook 0).
bool Reaches(const Object& o, const Component& c, uint8_t hook, uint8_t hooksOfType) {
    return !o.destroyed() && o.activeInHierarchy() && c.enabled() && (hook == 0 || (hooksOfType & hook));
}
}  // namespace

void Scene::RefreshLists() const {
    if (listsVersion_ == treeVersion_ || walking_ > 0) return;
    for (auto* list : {&live_, &liveUpdate_, &liveFixed_, &liveLate_}) list->clear();
    bodies_.clear();
    cameras_.clear();
    ForEachObject([&](Object& o) {
        for (auto& ptr : o.components()) {
            Component* c = ptr.get();
            if (Reaches(o, *c, 0, c->frameHooks_)) {
                live_.push_back(c);
                if (c->frameHooks_ & kHookUpdate) liveUpdate_.push_back(c);
                if (c->frameHooks_ & kHookFixedUpdate) liveFixed_.push_back(c);
                if (c->frameHooks_ & kHookLateUpdate) liveLate_.push_back(c);
            }
            if (c->isBody_ < 0) c->isBody_ = dynamic_cast<Body*>(c) ? 1 : 0;
            if (c->isCamera_ < 0) c->isCamera_ = dynamic_cast<Camera*>(c) ? 1 : 0;
            if (c->isBody_) bodies_.push_back(static_cast<Body*>(c));
            if (c->isCamera_) cameras_.push_back(static_cast<Camera*>(c));
        }
    });
    listsVersion_ = treeVersion_;
}

template <class F>
void Scene::ForEachLive(const std::vector<Component*>& list, uint8_t hook, F&& f, bool recheck) {
    RefreshLists();
    if (listsVersion_ != treeVersion_) {
        // A phase inside another phase after a change: walk a fresh list of its own.
        std::vector<Component*> now;
        ForEachObject([&](Object& o) {
            for (auto& c : o.components())
                if (Reaches(o, *c, hook, c->frameHooks_)) now.push_back(c.get());
        });
        for (auto* c : now)
            if (!recheck || c->ActiveAndEnabled()) f(*c);
        return;
    }
    struct Walking {
        int& n;
        explicit Walking(int& count) : n(count) { ++n; }
        ~Walking() { --n; }
    } walking(walking_);
    // Objects are freed only between phases, so every pointer of the list stays valid; while
    // the tree has not changed since the phase began, every component on it is still live.
    const uint64_t version = treeVersion_;
    for (size_t i = 0; i < list.size(); ++i) {
        Component& c = *list[i];
        if (!recheck || treeVersion_ == version || c.ActiveAndEnabled()) f(c);
    }
}

const std::vector<Body*>& Scene::Bodies() {
    RefreshLists();
    return bodies_;
}

const std::vector<Camera*>& Scene::Cameras() const {
    RefreshLists();
    return cameras_;
}

void Scene::StartPending() {
    if (startedVersion_ == treeVersion_) return;
    const uint64_t version = treeVersion_;
    std::vector<Component*> todo;
    ForEachLive(live_, 0,
                [&](Component& c) {
                    if (!c.started_ && c.awoken_) todo.push_back(&c);
                },
                false);
    for (auto* c : todo) {
        if (c->started_) continue;
        c->started_ = true;
        c->Start();
    }
    // Starts that changed the tree leave the new components for the next call.
    startedVersion_ = version;
}

void Scene::FixedStep(float dt) {
    StartPending();
    ForEachLive(liveFixed_, kHookFixedUpdate, [](Component& c) { c.FixedUpdate(); }, true);
    physics_->Step(dt);
    for (auto* b : Bodies()) b->SyncFromPhysics();
    for (const auto& e : physics_->TakeEvents()) {
        Object* a = FindById(e.first);
        Object* b = FindById(e.second);
        if (!a || !b || a->destroyed() || b->destroyed()) continue;
        auto deliver = [&](Object& self, Object& other, Vec2 normal) {
            std::vector<Component*> comps;
            for (auto& c : self.components()) comps.push_back(c.get());
            for (auto* c : comps) {
                if (!c->ActiveAndEnabled()) continue;
                if (!e.trigger)
                    c->OnCollisionEnter(Collision{&other, e.point, normal});
                else if (e.phase == ContactPhase::Begin)
                    c->OnTriggerEnter(other);
                else if (e.phase == ContactPhase::Stay)
                    c->OnTriggerStay(other);
                else
                    c->OnTriggerExit(other);
            }
        };
        deliver(*a, *b, e.normal);
        if (FindById(e.first) && FindById(e.second)) deliver(*b, *a, e.normal * -1.f);
    }
}

void Scene::UpdateAll() {
    StartPending();
    ForEachLive(liveUpdate_, kHookUpdate, [](Component& c) { c.Update(); }, true);
}

void Scene::LateUpdateAll() {
    ForEachLive(liveLate_, kHookLateUpdate, [](Component& c) { c.LateUpdate(); }, true);
}

void Scene::ApplicationPause(bool paused) {
    ForEachLive(live_, 0, [&](Component& c) { c.OnApplicationPause(paused); }, false);
}

void Scene::ApplicationQuit() {
    ForEachLive(live_, 0, [](Component& c) { c.OnApplicationQuit(); }, false);
}

void Scene::FlushDestroyed() {
    if (!hasDestroyed_) return;
    hasDestroyed_ = false;
    TreeChanged();  // the lists hold pointers to what goes now
    std::function<void(Object&)> destroyHooks = [&](Object& o) {
        for (auto& ch : o.children()) destroyHooks(*ch);
        for (auto& c : o.components()) {
            if (c->awoken_ && c->enabled_ && o.activeInHierarchy()) c->OnDisable();
            c->OnDestroy();
        }
        std::erase_if(calls_, [&](const DelayedCall& c) { return c.object == o.id(); });
    };
    auto sweep = [&](std::vector<std::unique_ptr<Object>>& list) {
        for (auto& o : list) {
            if (o->destroyed()) {
                destroyHooks(*o);
            }
        }
        std::erase_if(list, [](const std::unique_ptr<Object>& o) { return o->destroyed(); });
    };
    std::function<void(std::vector<std::unique_ptr<Object>>&)> walk = [&](std::vector<std::unique_ptr<Object>>& list) {
        sweep(list);
        for (auto& o : list) walk(o->children_);
    };
    walk(roots_);
}

void Scene::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    calls_.clear();
    ForEachObject([](Object& o) {
        for (auto& c : o.components())
            if (c->awoken_) c->OnDestroy();
    });
    calls_.clear();
}

}  // namespace platform
