#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/Physics.h"

namespace platform {

class Config;
class Object;
class Scene;
namespace ui {
class Widget;
class WidgetTable;
}  // namespace ui

/// Position, rotation about z (degrees) and uniform scale, relative to the parent object.
struct Transform {
    float x = 0, y = 0, z = 0;
    float rotation = 0;
    float scale = 1;
};

/// A contact between this object's body and another, delivered after the physics step.
struct Collision {
    Object* other = nullptr;
    Vec2 point;
    Vec2 normal;  ///< from this object towards the other
};

/// The per-frame hooks of a component; the scene calls each only on components whose type
/// overrides it (a scene holds many components that only draw or hold data).
enum FrameHook : uint8_t { kHookUpdate = 1, kHookFixedUpdate = 2, kHookLateUpdate = 4, kAllFrameHooks = 7 };

/// Base of every game class that lives on an object. The scene calls the hooks in this order:
/// Awake (created), Start (before the first Update), Update (every frame), FixedUpdate (every
/// physics step), OnCollisionEnter / OnTriggerEnter, OnEnable / OnDisable, OnDestroy.
class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Object&) {}
    /// Every physics step after the enter while the trigger still touches the other object.
    virtual void OnTriggerStay(Object&) {}
    /// The trigger and the other object parted (or one of their colliders was switched off).
    virtual void OnTriggerExit(Object&) {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// The app went to the background (true) or came back (false).
    virtual void OnApplicationPause(bool) {}
    /// The app is about to close (the window was closed, or a headless run ended).
    virtual void OnApplicationQuit() {}
    /// Reads the values configured with the scene for this component (before Awake) through a
    /// checked reader: every key of the entry that is not read is an error of the scene file
    /// (see platform/Config.h). A component that reads nothing takes no keys.
    virtual void ReadConfig(const Config&) {}
    /// The widgets the component uses, filled before Awake (see platform/ui/Binding.h); null
    /// for a component that uses none.
    virtual const ui::WidgetTable* widgetTable() const { return nullptr; }

    Object& object() const { return *object_; }
    Scene& scene() const;
    /// The type name the component was registered with ("Match", "Sprite", ...).
    const std::string& typeName() const { return typeName_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    /// Enabled and on an object active in the hierarchy.
    bool ActiveAndEnabled() const;

    /// Registers an operation that buttons, delayed calls and other components call by name.
    void RegisterOperation(const std::string& name, std::function<void()> op);
    /// Registers an operation that takes one number (slider handlers, parametrised buttons).
    void RegisterOperation(const std::string& name, std::function<void(float)> op);
    bool HasOperation(const std::string& name) const;
    /// Runs a registered operation now; returns false when there is none of that name.
    bool Call(const std::string& name, float arg = 0.f);

    /// Calls the named operation of this component after `seconds` of game time.
    void Invoke(const std::string& name, float seconds);
    /// Calls it first after `delay`, then every `period` seconds of game time.
    void InvokeRepeating(const std::string& name, float delay, float period);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

private:
    friend class Object;
    friend class Scene;
    friend class ComponentRegistry;
    Object* object_ = nullptr;
    std::string typeName_;
    uint8_t frameHooks_ = kAllFrameHooks;  ///< FrameHook bits; all of them unless the type is known
    int8_t isBody_ = -1, isCamera_ = -1;   ///< the scene's answers for its lists, once found
    bool enabled_ = true;
    bool started_ = false;
    bool awoken_ = false;
    std::map<std::string, std::function<void(float)>> operations_;
    std::vector<std::vector<std::string>> widgetPaths_;  ///< per field of widgetTable(); empty: defaults
};

/// The frame hooks component type T overrides (found at compile time).
template <class T>
constexpr uint8_t FrameHooksOf() {
    uint8_t hooks = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) hooks |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) hooks |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) hooks |= kHookLateUpdate;
    return hooks;
}

/// A node of the scene tree: name, tag, active flag, transform, components and children.
class Object {
public:
    Object(Scene& scene, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    /// The generation of ids the object belongs to (one per scene); see platform/Handle.h.
    uint32_t generation() const { return generation_; }
    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    Scene& scene() const { return *scene_; }

    /// The object's own flag.
    bool activeSelf() const { return active_; }
    /// Active and every parent active: only such objects update, collide and draw.
    bool activeInHierarchy() const;
    void SetActive(bool on);

    Transform& local() { return local_; }
    const Transform& local() const { return local_; }
    /// World position (parents' positions added, scaled by their scale).
    Vec2 position() const;
    void SetPosition(Vec2 world);
    float worldScale() const;

    Object* parent() const { return parent_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }
    /// Creates an empty child object.
    Object& AddChild(std::string name);
    /// Finds a descendant by name, or a path "A/B/C" below this object.
    Object* Find(const std::string& path) const;
    /// The path from the root ("Board/Walls").
    std::string Path() const;

    /// The widget made for this object (from its description's "ui", or placed for it by
    /// code), or null. It is owned by the interface tree and removed when the object goes;
    /// buttons inside it call this object's operations first.
    ui::Widget* widget() const { return widget_; }
    /// Makes `w` this object's widget and its owner this object (null: none).
    void SetWidget(ui::Widget* w);
    /// The nearest widget of this object or of a parent object, or null.
    ui::Widget* OwnWidget() const;
    /// The data file the object was described in ("" for objects made by code).
    const std::string& sourceFile() const { return sourceFile_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->frameHooks_ = FrameHooksOf<T>();
        T& ref = *c;
        Attach(std::move(c), "");
        return ref;
    }
    /// Adds a component made elsewhere (factory, template copy).
    Component& Attach(std::unique_ptr<Component> c, const std::string& typeName);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    Component* GetComponent(const std::string& typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Marks the object (and its children) for destruction at the end of the frame.
    void Destroy();
    bool destroyed() const { return destroyed_; }

private:
    friend class Scene;
    void CallActiveChange(bool nowActive);
    Scene* scene_;
    ObjectId id_;
    uint32_t generation_;
    ui::Widget* widget_ = nullptr;
    std::string sourceFile_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool destroyed_ = false;
    Transform local_;
    Object* parent_ = nullptr;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

/// Creates components by their registered type name (scene files name component types).
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    /// `frameHooks`: the FrameHook bits the type overrides (see FrameHooksOf).
    static void Register(const std::string& typeName, Factory f, uint8_t frameHooks = kAllFrameHooks);
    static std::unique_ptr<Component> Create(const std::string& typeName);
    static bool Has(const std::string& typeName);
};

/// Registers component type T under a name at static-initialisation time.
/// Use at namespace scope in the component's .cpp: RPG_REGISTER_COMPONENT(Match);
#define RPG_REGISTER_COMPONENT_AS(T, NAME)                                              \
    namespace {                                                                          \
    const bool rpg_registered_##T = [] {                                                 \
        ::platform::ComponentRegistry::Register(                                         \
            NAME, [] { return std::make_unique<T>(); }, ::platform::FrameHooksOf<T>());   \
        return true;                                                                     \
    }();                                                                                 \
    }
#define RPG_REGISTER_COMPONENT(T) RPG_REGISTER_COMPONENT_AS(T, #T)

}  // namespace platform
