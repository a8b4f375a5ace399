#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Object.h"
#include "platform/Physics.h"

namespace platform {

namespace ui {
class Widget;
}
class Body;
class Camera;

/// One delayed call of an operation by name, in game time.
struct DelayedCall {
    ObjectId object = 0;
    Component* target = nullptr;
    std::string operation;
    double due = 0;       ///< game time at which it runs
    double period = -1;   ///< > 0 for repeating calls
};

/// What a scene does with a fault of its data found after loading (a widget a component names
/// that is not there, a binding or a delayed call to an operation nobody has): in play it is
/// logged and the game goes on; in tests it is an error (thrown); the validator collects them.
/// A fault of the configuration itself (an unknown key, a wrong kind, an unknown component
/// type) is always an error, except that the validator collects it too.
enum class Checks { Log, Throw, Collect };

/// A loaded scene: the object tree, the widget tree, the configured values, the templates,
/// its physics world and its pending delayed calls. Built from data/scenes/NAME.json.
///
/// Scene file keys: "values", "templates" (object descriptions by name), "uiTemplates" (widget
/// descriptions by name), "ui" (the widget tree), "objects", "comment". An object: "name",
/// "tag", "active", "position" [x, y], "z", "rotation", "scale", "components" (each with its
/// "type", "enabled" and its own keys), "children", "comment", and "widget": the widget made for
/// the object, {"template": "CardUi"} or {"desc": {...}}, placed under "under" (a widget path;
/// default: the widget of the nearest parent object that has one, else the canvas). A widget
/// made for an object is owned by it: its buttons reach that object's operations first, and it
/// goes when the object goes. Any other key is an error naming the file and the key.
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    /// The generation of object ids of this scene (see platform/Handle.h).
    uint32_t generation() const { return generation_; }

    // ---- checks of the scene's data
    /// How scenes made from now on treat faults of their data (tests: Throw; play: Log).
    static void SetDefaultChecks(Checks checks);
    static Checks DefaultChecks();
    void SetChecks(Checks checks) { checks_ = checks; }
    Checks checks() const { return checks_; }
    /// Reports a fault of the data: "FILE: object "PATH", component TYPE: WHAT".
    void Report(const Component& c, const std::string& what);
    /// Reports a fault of the data of `file` (the scene's own file when empty).
    void Report(const std::string& file, const std::string& what);
    /// The faults collected so far (Checks::Collect).
    const std::vector<std::string>& problems() const { return problems_; }
    /// The file the description's part at a JSON pointer came from (the scene's own file for
    /// a description without a record of its includes).
    std::string FileAt(const std::string& pointer) const;
    /// The scene's own file ("scenes/NAME.json").
    std::string file() const { return FileAt(""); }
    /// Looks through the interface for bindings that reach no operation: every button and slider
    /// of the tree and of the widget templates must name an operation that some component of
    /// the scene (or of an object template, when `templates` is given, instantiated to find out)
    /// has. Reports each one. Run after Begin().
    void CheckBindings(bool templates);
    /// Builds objects, widgets and templates from a scene description (the JSON of a scene
    /// file). Components are configured but not yet awake; call Begin() for that.
    void Build(const nlohmann::json& description);
    /// Wakes every component of the built scene (Awake, then OnEnable for active ones).
    void Begin();

    // ---- objects
    Object& CreateObject(std::string name, Object* parent = nullptr);
    /// Creates an object tree from an object description under parent (or at the root).
    Object& CreateFromJson(const nlohmann::json& desc, Object* parent = nullptr);
    /// Copies a configured template under a parent; the copy is awake and enabled when returned.
    /// Its widget (a template's "widget") goes under `widgetParent` when one is given.
    Object& Instantiate(const std::string& templateName, Object* parent = nullptr, ui::Widget* widgetParent = nullptr);
    const nlohmann::json& templates() const;
    bool HasTemplate(const std::string& templateName) const;
    /// First object with this name anywhere (or a path "A/B" from the root).
    Object* Find(const std::string& nameOrPath) const;
    std::vector<Object*> FindWithTag(const std::string& tag) const;
    /// The object of this id while it exists (destroyed or not, until it is freed).
    Object* FindById(ObjectId id) const;
    template <class T>
    T* FindComponent() const {
        T* found = nullptr;
        ForEachObject([&](Object& o) {
            if (!found) found = o.GetComponent<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindComponents() const {
        std::vector<T*> out;
        ForEachObject([&](Object& o) {
            for (auto& c : o.components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        });
        return out;
    }
    /// Calls f on every object, parents before their children, in tree order.
    template <class F>
    void ForEachObject(F&& f) const {
        for (auto& r : roots_) WalkTree(*r, f);
    }
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }

    // ---- configured values of the scene
    const nlohmann::json& values() const;
    /// A configured number (or the fallback when the scene file does not give it).
    double Value(const std::string& key, double fallback = 0) const;
    std::string TextValue(const std::string& key, const std::string& fallback = "") const;

    // ---- widgets
    ui::Widget& ui() const { return *ui_; }
    /// A widget by path from the root ("Panel/StartButton") or by unique name.
    ui::Widget* Widget(const std::string& path) const;
    /// Copies a widget template under a parent widget; with an owner, the copy is that object's
    /// widget (see Object::widget()).
    ui::Widget& InstantiateWidget(const std::string& templateName, ui::Widget& parent, Object* owner = nullptr);
    bool HasWidgetTemplate(const std::string& templateName) const;
    /// A widget for a component of `o`: below the widget of `o` (or of its nearest parent
    /// object with one) first, then from the canvas.
    ui::Widget* FindWidgetFor(const Object& o, const std::string& path) const;
    /// Fills a component's widget fields from its table (done before its Awake).
    void BindWidgets(Component& c);

    // ---- operations by name ("Type.Operation" or "Operation"), for buttons and scripts
    /// Calls the operation on the first component that has it. With `from`, the widget whose
    /// binding this is, the object owning it (or the nearest parent widget's owner) and then
    /// that object's parents are asked first, so forty cards made from one template each reach
    /// their own object; the whole scene is the fallback.
    bool CallOperation(const std::string& binding, float arg = 0.f, const ui::Widget* from = nullptr);
    /// The component a binding would call now (null when there is none).
    Component* FindOperation(const std::string& binding, const ui::Widget* from = nullptr) const;
    /// Presses a button as the pointer would: its click handler, then its binding from it.
    void Click(ui::Widget& button);

    // ---- delayed calls (game time)
    void Schedule(Component& target, const std::string& op, float seconds, float period = -1);
    void Cancel(const Component& target, const std::string& op);
    void CancelAll(const Component& target);
    bool IsScheduled(const Component& target, const std::string& op) const;
    /// The scene's game time (delayed calls are due relative to it); set by the engine.
    void SetClock(double now) { now_ = now; }
    double clock() const { return now_; }
    /// Runs the calls that are due at game time `now`.
    void RunDueCalls(double now);
    size_t PendingCalls() const { return calls_.size(); }
    /// Game time at which the next delayed call is due (a huge value when none is pending).
    double NextDue() const { double t = 1e300; for (const auto& c : calls_) t = c.due < t ? c.due : t; return t; }

    PhysicsWorld& physics() { return *physics_; }

    // ---- the frame's phases, called by the engine in order
    void FixedStep(float dt);
    void UpdateAll();
    void LateUpdateAll();
    void FlushDestroyed();
    void ApplicationPause(bool paused);
    void ApplicationQuit();
    /// Tears the scene down: OnDestroy of every component, pending calls dropped.
    void Unload();

    /// Objects and components report every change of an active or an enabled flag here; the
    /// per-frame lists below are rebuilt from the tree after one.
    void TreeChanged() { ++treeVersion_; }
    /// An object or a component came or went (or is marked to go): the per-frame lists and the
    /// lists of every body and camera are rebuilt.
    void ShapeChanged() {
        ++treeVersion_;
        ++shapeVersion_;
    }
    /// Every body of the scene (active or not), in tree order.
    const std::vector<Body*>& Bodies();
    /// Every camera of the scene (active or not), in tree order.
    const std::vector<Camera*>& Cameras() const;

    ObjectId NextId() { return ++lastId_; }
    /// Components attached after Begin() wake at once.
    bool begunForAttach() const { return begun_; }
    void MarkDestroyed() { hasDestroyed_ = true; }
    void Register(Object& o);
    void Unregister(Object& o);
    /// The scene of a generation while it exists.
    static Scene* OfGeneration(uint32_t generation);

private:
    template <class F>
    static void WalkTree(Object& o, F& f) {
        f(o);
        for (auto& ch : o.children()) WalkTree(*ch, f);
    }
    void StartPending();
    /// Brings the cached lists up to date with the tree (not while a phase walks them).
    void RefreshLists() const;
    /// Calls f on every component of a cached list (live when the phase began: enabled, on an
    /// active, not destroyed object, and with the frame hook `hook` unless 0), in tree order;
    /// with `recheck`, only on those still live when their turn comes (earlier calls may have
    /// changed that).
    template <class F>
    void ForEachLive(const std::vector<Component*>& list, uint8_t hook, F&& f, bool recheck);
    Object& BuildTree(const nlohmann::json& desc, Object* parent, const std::string& pointer,
                      ui::Widget* widgetParent = nullptr);
    void BuildComponent(Object& o, const nlohmann::json& cd, const std::string& pointer);
    void PlaceWidget(Object& o, const nlohmann::json& spec, const std::string& pointer, ui::Widget* widgetParent);
    void ResolveOwners(ui::Widget& w);
    void WakeSubtree(Object& root);
    /// "FILE: object "PATH"" for messages.
    std::string Where(const Object& o) const;
    std::string name_;
    uint32_t generation_;
    Checks checks_;
    std::vector<std::string> problems_;
    /// What the scene keeps of its description: where its parts came from, its values and its
    /// templates (the JSON itself lives in Scene.cpp).
    struct Description;
    std::unique_ptr<Description> desc_;
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<Object*> byId_;  ///< by id; ids count up from 1 and are never reused
    std::unique_ptr<ui::Widget> ui_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<DelayedCall> calls_;
    ObjectId lastId_ = 0;
    double now_ = 0;  ///< game time of the last RunDueCalls
    bool begun_ = false;
    bool unloaded_ = false;
    bool hasDestroyed_ = false;
    // The lists every frame walks, cached between changes of the tree.
    uint64_t treeVersion_ = 1;
    mutable uint64_t listsVersion_ = 0;
    uint64_t startedVersion_ = 0;  ///< no component waits for Start() since this version
    mutable int walking_ = 0;      ///< phases walking the cached lists right now
    mutable std::vector<Component*> live_;  ///< every live component
    mutable std::vector<Component*> liveUpdate_, liveFixed_, liveLate_;  ///< those with the hook
    // Every body and camera, active or not: they change only with the tree's shape, not with a
    // flag (a band shown or hidden on the map does not send the camera lookup through the tree).
    uint64_t shapeVersion_ = 1;
    mutable uint64_t shapeListsVersion_ = 0;
    mutable std::vector<Body*> bodies_;
    mutable std::vector<Camera*> cameras_;
    void RefreshShapeLists() const;
    void AddToShapeLists(Component& c) const;
};

}  // namespace platform
