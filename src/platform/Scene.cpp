/*
 * Builds a scene from its JSON description, keeps its objects, widgets and delayed calls, and
 * drives component hooks frame by frame. Build fills the description and then the tree; Begin
 * wakes what was built, and trees made from JSON or templates after that are woken at once. The
 * frame phases (FixedStep, UpdateAll, LateUpdateAll) walk cached component lists that are refilled
 * when version counters show the tree has changed. Destroyed objects are only marked during a
 * phase and freed by FlushDestroyed, so raw pointers held by a running phase stay valid. Problems
 * in a description are thrown, logged or collected according to checks_.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/Body.h"
#include "platform/Camera.h"
#include "platform/Config.h"
#include "platform/Handle.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace platform {

using nlohmann::json;

namespace {
/// The scenes that exist, by generation (rarely more than two: the open one and one loading).
std::vector<Scene*>& LiveScenes() {
    // Never destroyed: a scene kept by a static (an engine a benchmark or tool holds for the
    // whole run) is torn down after every function's statics, and its widgets still look here.
    static auto* scenes = new std::vector<Scene*>();
    return *scenes;
}
// Incremented before use, so the first scene gets 1 and a generation of 0 matches no scene unless
// the counter wraps.
uint32_t g_lastGeneration = 0;
// Copied into each scene by its constructor; changing it later leaves existing scenes as they are.
Checks g_defaultChecks = Checks::Log;

/// A name as a JSON pointer token.
std::string Token(const std::string& name) { return scenefile::PointerToken(name); }

// Build rejects a top-level key that is not listed here, so a new key has to be added to this set
// as well as read there. "comment" is accepted and ignored.
const std::set<std::string>& SceneKeys() {
    static const std::set<std::string> keys = {"values", "templates", "uiTemplates", "ui", "objects", "comment",
                                               scenefile::kSourcesKey};
    return keys;
}
// The same gate for object descriptions, applied by BuildTree to roots, children and templates
// alike.
const std::set<std::string>& ObjectKeys() {
    static const std::set<std::string> keys = {"name", "tag",        "active",   "position", "z",      "rotation",
                                               "scale", "components", "children", "widget",   "comment"};
    return keys;
}
}  // namespace

// The scene is looked up by generation before the id is used, so a reference that outlived its
// scene gives null instead of reaching freed memory. With evenDestroyed set, an object that is
// marked but not yet flushed is still returned.
Object* ResolveObject(ObjectId id, uint32_t generation, bool evenDestroyed) {
    Scene* s = Scene::OfGeneration(generation);
    if (!s) return nullptr;
    Object* o = s->FindById(id);
    return o && (evenDestroyed || !o->destroyed()) ? o : nullptr;
}

// Gives null once the scene's destructor has taken it off the live list.
Scene* Scene::OfGeneration(uint32_t generation) {
    for (Scene* s : LiveScenes())
        if (s->generation_ == generation) return s;
    return nullptr;
}

void Scene::SetDefaultChecks(Checks checks) { g_defaultChecks = checks; }
Checks Scene::DefaultChecks() { return g_defaultChecks; }

// Kept after Build, because templates are instantiated and values looked up while the scene runs.
struct Scene::Description {
    json sources = json::object();  ///< {"$sources": [...]} of the description
    json values = json::object();
    json templates = json::object();
    json widgetTemplates = json::object();
};

// A scene made purely by code already has a root widget and a physics world without Build. Build
// replaces this canvas when the description has a "ui" key.
Scene::Scene(std::string name)
    : name_(std::move(name)), generation_(++g_lastGeneration), checks_(g_defaultChecks),
      desc_(std::make_unique<Description>()), ui_(std::make_unique<ui::Widget>()), physics_(std::make_unique<PhysicsWorld>()) {
    ui_->name = "Canvas";
    ui_->anchorMin = {0, 0};
    ui_->anchorMax = {1, 1};
    LiveScenes().push_back(this);
}

const json& Scene::templates() const { return desc_->templates; }
const json& Scene::values() const { return desc_->values; }

// Unload runs while the scene is still on the live list, so OnDestroy hooks can still resolve
// handles to its objects.
Scene::~Scene() {
    if (!unloaded_) Unload();
    // Handles to this scene's objects read as empty from here on.
    std::erase(LiveScenes(), this);
    // Objects go before the physics world they may refer to.
    roots_.clear();
    byId_.clear();
}

// The id is used directly as an index. With an empty table, id 7 grows it to 8 slots and leaves 0
// to 6 null, so the table is as long as the highest id needs.
void Scene::Register(Object& o) {
    if (byId_.size() <= o.id()) byId_.resize(static_cast<size_t>(o.id()) + 1, nullptr);
    byId_[o.id()] = &o;
}
// The slot stays and reads null, which is how FindById tells that an object is gone; the table is
// not shrunk.
void Scene::Unregister(Object& o) {
    if (o.id() < byId_.size()) byId_[o.id()] = nullptr;
}

// ---------------------------------------------------------------- checks

std::string Scene::FileAt(const std::string& pointer) const {
    // Maps a JSON pointer of the description to the file that part was written in. Where the
    // sources name none, a scene called "arena" falls back to "scenes/arena.json".
    std::string f = scenefile::SourceOf(desc_->sources, pointer);
    return f.empty() ? "scenes/" + name_ + ".json" : f;
}

std::string Scene::Where(const Object& o) const {
    return (o.sourceFile().empty() ? file() : o.sourceFile()) + ": object \"" + o.Path() + "\"";
}

// Passes an empty file name, because Where already begins the text with one.
void Scene::Report(const Component& c, const std::string& what) {
    const std::string type = c.typeName().empty() ? std::string("(made by code)") : c.typeName();
    Report(std::string(), Where(c.object()) + ", component " + type + ": " + what);
}

// Whether this returns depends on checks_: Throw leaves by exception, while Log and Collect
// return. Code after a call must therefore cope with the problem still being there.
void Scene::Report(const std::string& file, const std::string& what) {
    // `what` already starts with the file when it came through Where().
    std::string line = file.empty() ? what : file + ": " + what;
    switch (checks_) {
        case Checks::Log: Log::Write(line); break;
        case Checks::Throw: throw std::runtime_error(line);
        case Checks::Collect: problems_.push_back(std::move(line)); break;
    }
}

// The order matters: sources first for error messages, then templates and the canvas, which
// objects refer to while they are built, then the objects, and widget owners last because they
// name objects by path.
void Scene::Build(const json& d) {
    if (!d.is_object()) throw std::runtime_error(file() + ": a scene description must be a JSON object");
    // Stored before the checks below, since FileAt reads it to name the right file in their
    // messages.
    if (auto src = d.find(scenefile::kSourcesKey); src != d.end()) desc_->sources[scenefile::kSourcesKey] = *src;
    try {
        for (auto it = d.begin(); it != d.end(); ++it)
            if (!SceneKeys().count(it.key())) throw std::runtime_error(file() + ": key '" + it.key() + "': unknown");
        if (d.contains("values")) desc_->values = d.at("values");
        if (d.contains("templates")) desc_->templates = d.at("templates");
        if (d.contains("uiTemplates")) desc_->widgetTemplates = d.at("uiTemplates");
        if (!desc_->templates.is_object()) throw std::runtime_error(file() + ": key 'templates': expected {\"name\": object}");
        if (!desc_->widgetTemplates.is_object())
            throw std::runtime_error(file() + ": key 'uiTemplates': expected {\"name\": widget}");
        if (d.contains("ui")) {
            try {
                // Frees the constructor's canvas, so widget pointers taken before Build do not
                // survive this line. It must come before the objects, whose own widgets are
                // attached below the new canvas.
                ui_ = ui::Widget::FromJson(d.at("ui"));
            } catch (const ui::WidgetError& e) {
                // The error's pointer is relative to the widget parsed: "/children/2" becomes
                // "/ui/children/2" before the file is looked up.
                throw std::runtime_error(FileAt("/ui" + e.pointer) + ": " + e.what());
            }
            if (ui_->name.empty()) ui_->name = "Canvas";
        }
        if (d.contains("objects")) {
            const json& objects = d.at("objects");
            if (!objects.is_array()) throw std::runtime_error(file() + ": key 'objects': expected a list of objects");
            for (size_t i = 0; i < objects.size(); ++i) BuildTree(objects[i], nullptr, "/objects/" + std::to_string(i));
        }
        ResolveOwners(*ui_);
    } catch (const json::exception& e) {
        // Only the JSON library's own exceptions land here, to gain the file name; the
        // runtime_errors thrown above are of another type and pass through unchanged.
        throw std::runtime_error(file() + ": " + e.what());
    }
}

// A resolved path is cleared, so a second pass would skip that widget. An unresolved one is
// reported and keeps its path.
void Scene::ResolveOwners(ui::Widget& w) {
    if (!w.ownerPath.empty()) {
        Object* o = Find(w.ownerPath);
        if (!o) {
            Report(file(), "widget \"" + w.Path() + "\": key 'owner': no object \"" + w.ownerPath + "\"");
        } else {
            w.owner = o;
            w.ownerPath.clear();
        }
    }
    for (auto& ch : w.children) ResolveOwners(*ch);
}

// Wakes the whole scene in separate passes: all widgets are bound, then every Awake runs, then
// OnEnable for what is active. An Awake can therefore use its widgets, and an OnEnable can count
// on the other components here having been awoken.
void Scene::Begin() {
    if (begun_) return;
    // Set before any hook runs, so objects an Awake makes through CreateFromJson or Instantiate
    // are woken by those calls.
    begun_ = true;
    ShapeChanged();
    // Collected up front because hooks may add objects or components, which would disturb a walk
    // over the tree itself.
    std::vector<Component*> all;
    ForEachObject([&](Object& o) {
        for (auto& c : o.components()) all.push_back(c.get());
    });
    for (auto* c : all) BindWidgets(*c);
    for (auto* c : all) {
        c->awoken_ = true;
        c->Awake();
    }
    for (auto* c : all)
        if (c->ActiveAndEnabled()) c->OnEnable();
}

// Does nothing for component types without a widget table. The paths were read from the "widgets"
// key by BuildComponent.
void Scene::BindWidgets(Component& c) {
    if (const ui::WidgetTable* table = c.widgetTable()) table->Bind(c, c.widgetPaths_);
}

// Ownership goes to the parent's child list or to the roots. The returned reference stays valid
// across the move, as only the unique_ptr moves and not the object. No hook is called here.
Object& Scene::CreateObject(std::string name, Object* parent) {
    auto obj = std::make_unique<Object>(*this, std::move(name));
    Object& ref = *obj;
    ShapeChanged();
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(std::move(obj));
    } else {
        roots_.push_back(std::move(obj));
    }
    return ref;
}

// The empty pointer tells BuildTree that this JSON has no place in the scene description, so
// errors name the parent's file or the scene's. Before Begin the tree is only built, and Begin
// wakes it with the rest.
Object& Scene::CreateFromJson(const json& desc, Object* parent) {
    Object& o = BuildTree(desc, parent, "");
    if (begun_) WakeSubtree(o);
    return o;
}

// Does for one new subtree what Begin does for the scene, with the same passes in the same order.
// Components are gathered parent before children, so a parent's Awake runs before those of its
// children.
void Scene::WakeSubtree(Object& root) {
    ShapeChanged();
    std::vector<Component*> all;
    std::function<void(Object&)> collect = [&](Object& x) {
        for (auto& c : x.components()) all.push_back(c.get());
        for (auto& ch : x.children()) collect(*ch);
    };
    collect(root);
    for (auto* c : all) BindWidgets(*c);
    for (auto* c : all) {
        c->awoken_ = true;
        c->Awake();
    }
    for (auto* c : all)
        if (c->ActiveAndEnabled()) c->OnEnable();
}

// Creates the object, then reads its own keys, its widget, its components and its children, in
// that order. `pointer` is the description's place in the scene JSON, or empty for JSON handed in
// by code. `widgetParent` applies to this object alone and is not passed on to children.
Object& Scene::BuildTree(const json& desc, Object* parent, const std::string& pointer, ui::Widget* widgetParent) {
    const std::string file = pointer.empty() ? (parent ? parent->sourceFile() : this->file()) : FileAt(pointer);
    if (!desc.is_object()) throw std::runtime_error(file + ": an object description must be a JSON object");
    std::string objName = "Object";
    if (auto n = desc.find("name"); n != desc.end()) {
        if (!n->is_string()) throw std::runtime_error(file + ": object: key 'name': expected a text, got " + n->dump());
        objName = n->get<std::string>();
    }
    Object& o = CreateObject(objName, parent);
    // Set before anything below can fail, because Where(o) puts this file into the message.
    o.sourceFile_ = file;
    auto fail = [&](const std::string& key, const std::string& what) {
        throw std::runtime_error(Where(o) + ": key '" + key + "': " + what);
    };
    for (auto it = desc.begin(); it != desc.end(); ++it)
        if (!ObjectKeys().count(it.key())) fail(it.key(), "unknown");
    // The object's own keys, through the same checked reader as a component's.
    Config keys(desc);
    try {
        std::string tag = "Untagged";
        keys.Read("tag", tag);
        o.SetTag(tag);
        keys.Read("active", o.active_);
        Vec2 p{0, 0};
        keys.Read("position", p);
        o.local_.x = p.x;
        o.local_.y = p.y;
        keys.Read("z", o.local_.z);
        keys.Read("rotation", o.local_.rotation);
        keys.Read("scale", o.local_.scale);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(Where(o) + ": " + e.what());
    }
    // Placed before the children are built, since a child widget without "under" goes below its
    // parent object's widget.
    if (auto w = desc.find("widget"); w != desc.end()) PlaceWidget(o, *w, pointer.empty() ? "" : pointer + "/widget", widgetParent);
    if (auto comps = desc.find("components"); comps != desc.end()) {
        if (!comps->is_array()) fail("components", "expected a list of components");
        // Extends the pointer for error messages, for example to "/objects/3/components/0"; an
        // empty pointer stays empty.
        for (size_t i = 0; i < comps->size(); ++i)
            BuildComponent(o, (*comps)[i], pointer.empty() ? "" : pointer + "/components/" + std::to_string(i));
    }
    if (auto children = desc.find("children"); children != desc.end()) {
        if (!children->is_array()) fail("children", "expected a list of objects");
        for (size_t i = 0; i < children->size(); ++i)
            BuildTree((*children)[i], &o, pointer.empty() ? "" : pointer + "/children/" + std::to_string(i));
    }
    return o;
}

// Turns one entry of "components" into a component of `o` without waking it. In Collect mode a bad
// type or configuration is recorded and building goes on, so one run can list several problems; in
// the other modes it throws.
void Scene::BuildComponent(Object& o, const json& cd, const std::string& pointer) {
    // The file is looked up for the component's own pointer, as a component may have been written
    // in a different file from its object.
    const std::string where = (pointer.empty() ? Where(o) : FileAt(pointer) + ": object \"" + o.Path() + "\"");
    if (!cd.is_object()) throw std::runtime_error(where + ": a component must be a JSON object");
    auto typeIt = cd.find("type");
    if (typeIt == cd.end() || !typeIt->is_string())
        throw std::runtime_error(where + ": a component needs its \"type\" as a text");
    const std::string type = typeIt->get<std::string>();
    auto c = ComponentRegistry::Create(type);
    // Does not go through Report: an unknown type throws in Log mode too, and only Collect carries
    // on, without the component.
    if (!c) {
        const std::string line = where + ": key 'type': unknown component type \"" + type + "\"";
        if (checks_ != Checks::Collect) throw std::runtime_error(line);
        problems_.push_back(line);
        return;
    }
    // Set before ReadConfig, so the component already knows its object and type name while it
    // reads.
    c->object_ = &o;
    c->typeName_ = type;
    std::vector<Config::TemplateUse> uses;
    try {
        Config config(cd);
        // This key was taken straight from the JSON, so it is marked as consumed; otherwise the
        // Unread check below would call it unknown.
        config.Consume("type");
        // Every component of a scene file may start switched off.
        config.Read("enabled", c->enabled_);
        if (const ui::WidgetTable* table = c->widgetTable()) {
            config.Consume("widgets");
            if (auto w = cd.find("widgets"); w != cd.end()) c->widgetPaths_ = table->ReadPaths(*w);
        }
        c->ReadConfig(config);
        // Has to follow ReadConfig: whatever nobody has asked for by then is a key this component
        // type does not know.
        for (const auto& key : config.Unread()) config.Fail(key, "unknown");
        // Copied out because `config` ends with the try block. After a failed read the list stays
        // empty and no template names are checked.
        uses = config.templatesUsed();
    } catch (const std::exception& e) {
        // In Collect mode the component is still added below, with whatever it had read before the
        // failure.
        const std::string line = where + ", component " + type + ": " + e.what();
        if (checks_ != Checks::Collect) throw std::runtime_error(line);
        problems_.push_back(line);
    }
    // A misspelled template name shows up while the scene is built instead of at its first use.
    // Object and widget templates are separate name spaces, so each use is looked up in its own
    // table.
    for (const auto& use : uses)
        if (!(use.widget ? desc_->widgetTemplates : desc_->templates).contains(use.name))
            Report(std::string(), where + ", component " + type + ": key '" + use.key + "': no " +
                                      (use.widget ? "widget template" : "template") + " \"" + use.name + "\"");
    // Not Attach(): components of a description wake together once the whole tree exists.
    o.components_.push_back(std::move(c));
    ShapeChanged();
}

// Makes the object's widget from a named template or an inline description. The place is chosen in
// this order: "under", the caller's widgetParent, the parent object's widget, the canvas.
void Scene::PlaceWidget(Object& o, const json& spec, const std::string& pointer, ui::Widget* widgetParent) {
    const std::string where = Where(o) + ": key 'widget'";
    if (!spec.is_object()) throw std::runtime_error(where + ": expected {\"template\": name} or {\"desc\": widget}");
    for (auto it = spec.begin(); it != spec.end(); ++it)
        if (it.key() != "template" && it.key() != "desc" && it.key() != "under" && it.key() != "comment")
            throw std::runtime_error(where + "." + it.key() + ": unknown (template, desc, under)");
    ui::Widget* under = widgetParent;
    if (auto u = spec.find("under"); u != spec.end()) {
        if (!u->is_string()) throw std::runtime_error(where + ".under: expected a widget path");
        // Looked up from the canvas, so the named widget must already exist at this moment.
        under = Widget(u->get<std::string>());
        if (!under) throw std::runtime_error(where + ".under: no widget \"" + u->get<std::string>() + "\"");
    }
    if (!under && o.parent()) under = o.parent()->OwnWidget();
    if (!under) under = ui_.get();
    const auto t = spec.find("template");
    const auto d = spec.find("desc");
    // True when both keys are missing or both are given; only exactly one of them passes.
    if ((t == spec.end()) == (d == spec.end())) throw std::runtime_error(where + ": give either \"template\" or \"desc\"");
    std::unique_ptr<ui::Widget> w;
    std::string at = pointer.empty() ? "" : pointer + "/desc";
    try {
        if (t != spec.end()) {
            if (!t->is_string() || !desc_->widgetTemplates.contains(t->get<std::string>()))
                throw std::runtime_error(Where(o) + ": key 'widget.template': no widget template " + t->dump());
            // From here errors point into the template's own JSON, which may sit in another file
            // than the object using it.
            at = "/uiTemplates/" + Token(t->get<std::string>());
            w = ui::Widget::FromJson(desc_->widgetTemplates.at(t->get<std::string>()));
        } else {
            w = ui::Widget::FromJson(*d);
        }
    } catch (const ui::WidgetError& e) {
        throw std::runtime_error((at.empty() ? Where(o) : FileAt(at + e.pointer)) + ": " + e.what());
    }
    // The parent widget owns the new one and the object only points at it. FlushDestroyed removes
    // the widget together with the object.
    o.SetWidget(&under->AddChild(std::move(w)));
}

// Builds from the stored JSON, with a pointer into "/templates/" so that errors name the file the
// template came from. Before Begin the copy is left asleep for Begin to wake.
Object& Scene::Instantiate(const std::string& templateName, Object* parent, ui::Widget* widgetParent) {
    if (!desc_->templates.contains(templateName))
        throw std::runtime_error(file() + ": no template \"" + templateName + "\"");
    Object& o = BuildTree(desc_->templates.at(templateName), parent, "/templates/" + Token(templateName), widgetParent);
    if (begun_) WakeSubtree(o);
    return o;
}

bool Scene::HasTemplate(const std::string& templateName) const { return desc_->templates.contains(templateName); }

// In a path such as "Arena/Walls/Left" the head is matched against root objects only, and the
// search goes on inside the first root of that name; a second "Arena" is not tried. A plain name
// matches at any depth, and the first object not destroyed wins.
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

// Inactive objects are included; only destroyed ones are left out.
std::vector<Object*> Scene::FindWithTag(const std::string& tag) const {
    std::vector<Object*> out;
    ForEachObject([&](Object& o) {
        if (o.tag() == tag && !o.destroyed()) out.push_back(&o);
    });
    return out;
}

// Also returns objects already marked destroyed until they are freed, so callers that care must
// test destroyed() themselves.
Object* Scene::FindById(ObjectId id) const { return id < byId_.size() ? byId_[id] : nullptr; }

// A missing key and a value that is not a number both give the fallback, without a report.
double Scene::Value(const std::string& key, double fallback) const {
    auto it = desc_->values.find(key);
    if (it == desc_->values.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

std::string Scene::TextValue(const std::string& key, const std::string& fallback) const {
    auto it = desc_->values.find(key);
    if (it == desc_->values.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

ui::Widget* Scene::Widget(const std::string& path) const { return ui_->Find(path); }

// The new widget belongs to `parent`. Given an owner, it becomes that object's widget and is
// removed when the object is flushed.
ui::Widget& Scene::InstantiateWidget(const std::string& templateName, ui::Widget& parent, Object* owner) {
    if (!desc_->widgetTemplates.contains(templateName))
        throw std::runtime_error(file() + ": no widget template \"" + templateName + "\"");
    std::unique_ptr<ui::Widget> made;
    try {
        made = ui::Widget::FromJson(desc_->widgetTemplates.at(templateName));
    } catch (const ui::WidgetError& e) {
        throw std::runtime_error(FileAt("/uiTemplates/" + Token(templateName) + e.pointer) + ": " + e.what());
    }
    ui::Widget& w = parent.AddChild(std::move(made));
    if (owner) owner->SetWidget(&w);
    return w;
}

bool Scene::HasWidgetTemplate(const std::string& templateName) const { return desc_->widgetTemplates.contains(templateName); }

// The object's own widget and what lies below it come before the canvas, so two instances of one
// template each find their own parts under the same path.
ui::Widget* Scene::FindWidgetFor(const Object& o, const std::string& path) const {
    if (ui::Widget* own = o.OwnWidget()) {
        if (own->name == path) return own;
        if (ui::Widget* w = own->Find(path)) return w;
    }
    return ui_->Find(path);
}

namespace {
// Splits at the first dot: "Door.Open" gives type "Door" and operation "Open". Without a dot the
// type stays empty, which OperationOn takes as any type.
void SplitBinding(const std::string& binding, std::string& type, std::string& op) {
    type.clear();
    op = binding;
    if (auto dot = binding.find('.'); dot != std::string::npos) {
        type = binding.substr(0, dot);
        op = binding.substr(dot + 1);
    }
}
Component* OperationOn(const Object& o, const std::string& type, const std::string& op) {
    for (auto& c : o.components())
        if ((type.empty() || c->typeName() == type) && c->HasOperation(op)) return c.get();
    return nullptr;
}
}  // namespace

// Searches from the widget's owner up through its parents before the rest of the scene, so a
// button in one of several equal instances reaches its own object. Without `from`, the first match
// in the whole tree is taken.
Component* Scene::FindOperation(const std::string& binding, const ui::Widget* from) const {
    if (binding.empty()) return nullptr;
    std::string type, op;
    SplitBinding(binding, type, op);
    // The widget's own object and its parents first.
    if (from)
        for (const Object* o = from->OwnerObject(); o; o = o->parent())
            if (Component* c = OperationOn(*o, type, op)) return c;
    Component* target = nullptr;
    ForEachObject([&](Object& o) {
        if (!target && !o.destroyed()) target = OperationOn(o, type, op);
    });
    return target;
}

// An empty binding is quietly false, while one that matches no component is also logged. Otherwise
// the result is that of the component's Call, which gets the operation name without its type.
bool Scene::CallOperation(const std::string& binding, float arg, const ui::Widget* from) {
    if (binding.empty()) return false;
    Component* target = FindOperation(binding, from);
    if (!target) {
        Log::Write("No operation " + binding + " in scene " + name_);
        return false;
    }
    std::string type, op;
    SplitBinding(binding, type, op);
    return target->Call(op, arg);
}

// Handler and operation name are copied, and the owner is held by a handle in a temporary widget,
// so the operation can still be looked up after the button has gone. The handler runs first.
void Scene::Click(ui::Widget& button) {
    auto handler = button.clickHandler;
    const std::string op = button.onClick;
    ui::Widget from;  // the handler may remove the button
    from.owner = Handle<Object>(button.OwnerObject());
    if (handler) handler();
    if (!op.empty()) CallOperation(op, 0, &from);
}

// Reports widget bindings that no component answers, in the canvas and in every widget template.
// Object templates are really instantiated for this, and woken if the scene has begun. The final
// flush frees all objects marked destroyed, so this must not run inside a phase.
void Scene::CheckBindings(bool withTemplates) {
    // Instances of the object templates answer for the operations their components register.
    std::vector<Object*> probes;
    if (withTemplates)
        for (auto it = desc_->templates.begin(); it != desc_->templates.end(); ++it) {
            try {
                probes.push_back(&Instantiate(it.key()));
            } catch (const std::exception& e) {
                Report(FileAt("/templates/" + Token(it.key())), std::string("template \"") + it.key() + "\": " + e.what());
            }
        }
    // Tries the live scene first, then each probe's whole subtree.
    auto known = [&](const std::string& binding) -> bool {
        if (FindOperation(binding)) return true;
        std::string type, op;
        SplitBinding(binding, type, op);
        // A destroyed probe still counts: the template's instances will have the operation.
        for (Object* p : probes) {
            bool found = false;
            std::function<void(const Object&)> look = [&](const Object& o) {
                if (!found && OperationOn(o, type, op)) found = true;
                for (auto& ch : o.children()) look(*ch);
            };
            look(*p);
            if (found) return true;
        }
        return false;
    };
    // `at`: the widget's JSON pointer in the description, for the file it was written in.
    std::function<void(const ui::Widget&, const std::string&)> walk = [&](const ui::Widget& w, const std::string& at) {
        for (const std::string* b : {&w.onClick, &w.onValueChanged})
            if (!b->empty() && !known(*b))
                Report(FileAt(at), "widget \"" + w.Path() + "\": \"" + *b + "\" is no operation of any component");
        for (size_t i = 0; i < w.children.size(); ++i) walk(*w.children[i], at + "/children/" + std::to_string(i));
    };
    walk(*ui_, "/ui");
    // Each widget template is parsed on its own and dropped after its walk; it is not attached to
    // the canvas. A template that fails to parse is reported like a bad binding.
    for (auto it = desc_->widgetTemplates.begin(); it != desc_->widgetTemplates.end(); ++it) {
        try {
            auto w = ui::Widget::FromJson(it.value());
            walk(*w, "/uiTemplates/" + Token(it.key()));
        } catch (const ui::WidgetError& e) {
            Report(FileAt("/uiTemplates/" + Token(it.key()) + e.pointer), e.what());
        } catch (const std::exception& e) {
            Report(FileAt("/uiTemplates/" + Token(it.key())), std::string("widget template \"") + it.key() + "\": " + e.what());
        }
    }
    for (Object* p : probes) p->Destroy();
    FlushDestroyed();
}

// Due times count from now_, the time of the last RunDueCalls. With now_ at 10, a delay of 0.5 and
// a period of 2, the call is due at 10.5, 12.5, 14.5 and so on. A negative delay counts as 0, and
// a period of 0 or less means a single call.
void Scene::Schedule(Component& target, const std::string& op, float seconds, float period) {
    if (!target.HasOperation(op))
        Report(target, "a delayed call of \"" + op + "\", which is no operation of this component");
    DelayedCall c;
    // The id is stored beside the raw pointer so that RunDueCalls can find out whether the object
    // still exists before it touches the target.
    c.object = target.object().id();
    c.target = &target;
    c.operation = op;
    c.due = now_ + std::max(0.f, seconds);
    c.period = period;
    calls_.push_back(std::move(c));
}

// Removes every entry for this operation, as Schedule does not merge repeated requests.
void Scene::Cancel(const Component& target, const std::string& op) {
    std::erase_if(calls_, [&](const DelayedCall& c) { return c.target == &target && c.operation == op; });
}
void Scene::CancelAll(const Component& target) {
    std::erase_if(calls_, [&](const DelayedCall& c) { return c.target == &target; });
}
// A single call has left the list before it runs, so from inside its own operation this is false
// unless it was scheduled again.
bool Scene::IsScheduled(const Component& target, const std::string& op) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const DelayedCall& c) { return c.target == &target && c.operation == op; });
}

void Scene::RunDueCalls(double now) {
    now_ = now;
    // Run in due order; calls scheduled while running wait for the next frame unless already due.
    for (int guard = 0; guard < 10000; ++guard) {
        // Searched anew each round because an operation may add or cancel calls. Of equal due
        // times the one earliest in the list runs first.
        auto it = std::min_element(calls_.begin(), calls_.end(),
                                   [](const DelayedCall& a, const DelayedCall& b) { return a.due < b.due; });
        if (it == calls_.end() || it->due > now + 1e-6) break;  // float frame times add up short
        // Copied, since the entry may be erased here and Call may change the list under the
        // iterator.
        DelayedCall call = *it;
        // The list is updated before the call, so an operation can cancel its own repetition.
        // Adding the period to the old due time keeps the rhythm and catches up: due 1.0, period
        // 0.5 and now 2.0 give three calls, for 1.0, 1.5 and 2.0, and leave 2.5.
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

// Refills the cached lists when the tree version has moved on. While a walk is running they are
// left alone, because clearing them would pull the list from under that walk.
void Scene::RefreshLists() const {
    if (listsVersion_ == treeVersion_ || walking_ > 0) return;
    for (auto* list : {&live_, &liveUpdate_, &liveFixed_, &liveLate_}) list->clear();
    // A change that moved only the tree version, not the shape version, keeps the body and camera
    // lists. Those hold inactive components too, so switching things on or off need not rebuild
    // them.
    const bool shape = shapeListsVersion_ != shapeVersion_;
    if (shape) {
        bodies_.clear();
        cameras_.clear();
    }
    ForEachObject([&](Object& o) {
        for (auto& ptr : o.components()) {
            Component* c = ptr.get();
            if (Reaches(o, *c, 0, c->frameHooks_)) {
                live_.push_back(c);
                if (c->frameHooks_ & kHookUpdate) liveUpdate_.push_back(c);
                if (c->frameHooks_ & kHookFixedUpdate) liveFixed_.push_back(c);
                if (c->frameHooks_ & kHookLateUpdate) liveLate_.push_back(c);
            }
            if (shape) AddToShapeLists(*c);
        }
    });
    listsVersion_ = treeVersion_;
    shapeListsVersion_ = shapeVersion_;
}

// A negative flag means not asked yet. The dynamic_cast runs once per component and its answer is
// kept as 0 or 1, so later rebuilds only read the flag.
void Scene::AddToShapeLists(Component& c) const {
    if (c.isBody_ < 0) c.isBody_ = dynamic_cast<Body*>(&c) ? 1 : 0;
    if (c.isCamera_ < 0) c.isCamera_ = dynamic_cast<Camera*>(&c) ? 1 : 0;
    if (c.isBody_) bodies_.push_back(static_cast<Body*>(&c));
    if (c.isCamera_) cameras_.push_back(static_cast<Camera*>(&c));
}

// Refills just the body and camera lists. During a walk it returns with the old lists, so a body
// added then appears after the walk has ended.
void Scene::RefreshShapeLists() const {
    if (shapeListsVersion_ == shapeVersion_ || walking_ > 0) return;
    bodies_.clear();
    cameras_.clear();
    ForEachObject([&](Object& o) {
        for (auto& ptr : o.components()) AddToShapeLists(*ptr);
    });
    shapeListsVersion_ = shapeVersion_;
}

// Calls `f` for the components a phase reaches. `list` is one of the cached members, refilled in
// place by RefreshLists, and must match `hook`. With `recheck`, a component switched off by an
// earlier one in the same phase is skipped; without it, all that were live at the start are
// visited.
template <class F>
void Scene::ForEachLive(const std::vector<Component*>& list, uint8_t hook, F&& f, bool recheck) {
    RefreshLists();
    // Still unequal after a refresh means an outer walk is holding the cached lists.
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
    // Counts nested walks and restores the count on leaving the scope, also when a hook throws;
    // otherwise the lists would stay frozen.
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
        // The comparison of versions spares the full test as long as no hook has changed the tree.
        if (!recheck || treeVersion_ == version || c.ActiveAndEnabled()) f(c);
    }
}

// The reference is to the cache itself, which a later refresh clears and refills, so it should not
// be kept across tree changes.
const std::vector<Body*>& Scene::Bodies() {
    RefreshShapeLists();
    return bodies_;
}

const std::vector<Camera*>& Scene::Cameras() const {
    RefreshShapeLists();
    return cameras_;
}

// Calls Start once for each awoken component that is live, and returns at once if the tree has not
// changed since the last look.
void Scene::StartPending() {
    if (startedVersion_ == treeVersion_) return;
    const uint64_t version = treeVersion_;
    std::vector<Component*> todo;
    ForEachLive(live_, 0,
                [&](Component& c) {
                    // Only collected here and started below, so Start hooks run outside the walk
                    // and the lists can be refreshed again. Components not yet awoken are left for
                    // later.
                    if (!c.started_ && c.awoken_) todo.push_back(&c);
                },
                false);
    for (auto* c : todo) {
        if (c->started_) continue;
        // Set before the call, so a nested StartPending does not start it a second time.
        c->started_ = true;
        c->Start();
    }
    // Starts that changed the tree leave the new components for the next call.
    startedVersion_ = version;
}

// The order is fixed: pending starts, FixedUpdate, the physics step, syncing the bodies, then
// events. Contact handlers thus run after the bodies have taken over the results of the step.
void Scene::FixedStep(float dt) {
    StartPending();
    ForEachLive(liveFixed_, kHookFixedUpdate, [](Component& c) { c.FixedUpdate(); }, true);
    physics_->Step(dt);
    for (auto* b : Bodies()) b->SyncFromPhysics();
    // TakeEvents hands over its own list, so handlers may create or destroy bodies while the loop
    // runs.
    for (const auto& e : physics_->TakeEvents()) {
        Object* a = FindById(e.first);
        Object* b = FindById(e.second);
        // Tested per event, because a handler of an earlier event may have destroyed either
        // object. A pair with a missing or destroyed side gets no event, trigger exits included.
        if (!a || !b || a->destroyed() || b->destroyed()) continue;
        auto deliver = [&](Object& self, Object& other, Vec2 normal) {
            // Copied because a handler may add components to the object; whether each is still
            // active is tested just before its turn.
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
        // The normal points from first to second, so the second object gets it reversed: (1, 0)
        // becomes (-1, 0).
        if (FindById(e.first) && FindById(e.second)) deliver(*b, *a, e.normal * -1.f);
    }
}

// Starts come first, so a component made since the last frame gets its Start before its first
// Update.
void Scene::UpdateAll() {
    StartPending();
    ForEachLive(liveUpdate_, kHookUpdate, [](Component& c) { c.Update(); }, true);
}

// Does not start pending components itself, so it belongs after UpdateAll in a frame.
void Scene::LateUpdateAll() {
    ForEachLive(liveLate_, kHookLateUpdate, [](Component& c) { c.LateUpdate(); }, true);
}

// Reaches live components of any type, and is not rechecked: one that an earlier handler switches
// off is still told.
void Scene::ApplicationPause(bool paused) {
    ForEachLive(live_, 0, [&](Component& c) { c.OnApplicationPause(paused); }, false);
}

void Scene::ApplicationQuit() {
    ForEachLive(live_, 0, [](Component& c) { c.OnApplicationQuit(); }, false);
}

// Frees the objects marked destroyed, after their hooks. Must be called between phases, since the
// walks rely on their component pointers staying valid.
void Scene::FlushDestroyed() {
    if (!hasDestroyed_) return;
    // Cleared before the hooks run, so a request raised by one of them is kept for the next flush.
    hasDestroyed_ = false;
    ShapeChanged();  // the lists hold pointers to what goes now
    // Children go before their parent. OnDisable is only for components that were awake, enabled
    // and active, and comes before OnDestroy. The recursion covers unmarked children too, as they
    // are freed with the marked parent.
    std::function<void(Object&)> destroyHooks = [&](Object& o) {
        for (auto& ch : o.children()) destroyHooks(*ch);
        for (auto& c : o.components()) {
            if (c->awoken_ && c->enabled_ && o.activeInHierarchy()) c->OnDisable();
            c->OnDestroy();
        }
        // Comes after the hooks, so calls they scheduled on this object are dropped as well.
        std::erase_if(calls_, [&](const DelayedCall& c) { return c.object == o.id(); });
        // The widget made for the object goes with it.
        if (ui::Widget* w = o.widget()) {
            // The object lets go of the widget before the parent widget removes it, so it is not
            // left pointing at a freed one.
            o.SetWidget(nullptr);
            if (w->parent) w->parent->RemoveChild(*w);
        }
    };
    auto sweep = [&](std::vector<std::unique_ptr<Object>>& list) {
        for (auto& o : list) {
            if (o->destroyed()) {
                destroyHooks(*o);
            }
        }
        std::erase_if(list, [](const std::unique_ptr<Object>& o) { return o->destroyed(); });
    };
    // Each level is swept before going deeper, so only the children of surviving objects are
    // visited.
    std::function<void(std::vector<std::unique_ptr<Object>>&)> walk = [&](std::vector<std::unique_ptr<Object>>& list) {
        sweep(list);
        for (auto& o : list) walk(o->children_);
    };
    walk(roots_);
}

// Runs OnDestroy once for every awoken component, without OnDisable. The objects stay allocated
// until the destructor, and a second call does nothing.
void Scene::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    calls_.clear();
    ForEachObject([](Object& o) {
        for (auto& c : o.components())
            if (c->awoken_) c->OnDestroy();
    });
    // Cleared again, because OnDestroy hooks may have scheduled new calls.
    calls_.clear();
}

}  // namespace platform
