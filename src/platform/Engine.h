#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Handle.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Services.h"

namespace platform {

/// Game time and real time of the running frame.
struct Time {
    static constexpr float kFixedDeltaTime = 0.02f;
    float timeScale = 1.f;          ///< 0 freezes motion, delayed calls and fixed steps
    float deltaTime = 0.f;          ///< scaled seconds of this frame
    float unscaledDeltaTime = 0.f;  ///< real seconds of this frame
    double time = 0;                ///< scaled seconds since the scene was opened
    double unscaledTime = 0;        ///< real seconds since the program started
    double fixedAccumulator = 0;
    int frameCount = 0;
    int fixedStepsThisFrame = 0;
};

/// A background scene load. Progress rises while the data loads and stops at 0.9 when the scene
/// is ready; the switch follows in a later frame (unless activation is held back).
struct AsyncLoad {
    std::string sceneName;
    float progress = 0.f;
    bool isDone = false;
    bool allowSceneActivation = true;
};

/// Draws a scene; the SDL backend has one, the headless backend none unless a screenshot is
/// asked for.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Render(Scene& scene) = 0;
    /// Writes the last rendered frame as a PNG; returns false on failure.
    virtual bool Screenshot(Scene& scene, const std::string& path) = 0;
};

/// The player's settings file, "settings.json" in the save folder: the preferences of this
/// computer (the cloud folder, the sound volume, the window's size and place), beside the save
/// but not in it, so the cloud copy never carries them. A missing or broken file reads as
/// empty settings; every change is written at once, safely, keeping the keys it does not know.
class SettingsFile {
public:
    static constexpr const char* kFileName = "settings.json";
    SettingsFile();
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;
    /// Reads the file of a folder ("" = settings kept in memory only).
    void Open(const std::string& folder);
    const std::string& folder() const { return folder_; }
    bool opened() const { return opened_; }
    /// The value of a key, or null when there is none.
    const nlohmann::json& Get(const std::string& key) const;
    /// Sets a key and writes the file; false when it cannot be written. `note` tells the player
    /// what the setting does, in the file's "about" part (when the file has one).
    bool Set(const std::string& key, nlohmann::json value, const std::string& note = "");

private:
    std::string folder_;
    bool opened_ = false;
    std::unique_ptr<nlohmann::json> data_;  ///< always an object
};

/// The engine: one per process. Owns time, input, the services, the scene and the frame loop.
class Engine {
public:
    Engine();
    ~Engine();
    static Engine& Get();
    static bool Exists();

    Time time;
    Input input;
    Analytics analytics;
    std::unique_ptr<Vibrator> vibrator;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<Renderer> renderer;
    /// Plays silent unless the window opened a sound device or a recording was asked for.
    std::unique_ptr<Audio> audio;

    /// This computer's settings file in the save folder (opened on first use).
    SettingsFile& settings();
    /// The master volume of the settings file (0..1; 1 when not set).
    float SettingsVolume();

    /// Folder of the game's data (catalogues, scenes, maps, art).
    std::string dataDir;
    /// Folder of the save and the analytics file.
    std::string saveDir;
    std::string version = RPG_VERSION;

    /// Frame pacing and background running, as the game asks for them.
    int targetFrameRate = 60;
    bool runInBackground = false;

    Scene* scene() const { return scene_.get(); }
    /// Opens a scene by name at the end of this frame (at once when no frame is running).
    void LoadScene(const std::string& name);
    /// Starts loading a scene in the background; progress reaches 0.9, then it switches in.
    AsyncLoad& LoadSceneAsync(const std::string& name);
    const std::optional<AsyncLoad>& asyncLoad() const { return async_; }
    /// Builds a scene from a description and makes it current at once (tests).
    Scene& OpenScene(const std::string& name, const nlohmann::json& description);
    /// Reads data/scenes/NAME.json; throws std::runtime_error naming the file when broken.
    nlohmann::json ReadSceneFile(const std::string& name) const;

    /// Runs one frame of `realDt` real seconds in the order: input (already fed), fixed steps,
    /// updates, delayed calls, late work, scene change, render.
    void Frame(float realDt);
    /// The window lost or regained focus: the scene hears it as the app pausing.
    void ApplicationPause(bool paused);
    /// The app is closing: the scene hears it once, so it can write back what it holds.
    void ApplicationQuit();

    // ---- drawing only what changed, and smooth motion

    /// Asks for the next frame to be drawn even when nothing on it changed (the window was
    /// uncovered, resized or moved to another screen).
    void RequestRedraw() { redraw_ = true; }
    /// Whether the last frame was drawn (false: the picture on screen is still right).
    bool frameDrawn() const { return drawn_; }
    /// Work that needs the next frame soon whatever the picture: a scene load under way or a
    /// scene change asked for.
    bool busy() const { return pendingScene_.has_value() || (async_ && !async_->isDone); }
    /// Real seconds until the scene's next delayed call is due (infinity when there is none or
    /// game time stands still).
    double SecondsToNextCall() const;
    /// How a window's loop rests after a frame: `seconds` to wait, and whether an event (a key,
    /// the mouse, the window) may end the wait early.
    struct Rest {
        double seconds = 0;
        bool untilEvent = false;
    };
    /// The rest after the frame just run, which took `spent` real seconds, when frames come at
    /// most every `budget` seconds (the display's refresh). A drawn frame, a scene load or a
    /// press waiting for its frame (`inputWaiting`) rests out the budget, so motion runs at the
    /// display's rate. A still frame rests until an event, the next delayed call or kIdleTick
    /// at most (the game's updates follow real time: the clock's label, a countdown).
    Rest NextRest(double budget, double spent, bool inputWaiting) const;
    /// The longest a still screen rests before its updates run again: well inside the tenth of
    /// a second one frame counts at most, so real time is never lost.
    static constexpr double kIdleTick = 0.08;
    /// A fingerprint of everything the renderer draws except where things are: the same value
    /// and places that moved less than a pixel (PlacesMoved) mean the same picture.
    uint64_t PictureSignature() const;
    /// Whether something drawn has moved (or turned) a visible amount since the last drawn
    /// frame; the places are those the last PictureSignature found.
    bool PlacesMoved() const;
    /// Output pixels an object must move for the picture to count as changed.
    static constexpr float kVisibleMove = 1.f;
    /// Output pixels per layout unit of the last drawn frame (the renderer sets it).
    float outputScale = 1.f;

    /// What made frames draw, for a developer chasing a screen that should be still: while on,
    /// every drawn frame names what changed on it (an object, a widget, "moved NAME", "asked
    /// for", "new scene"), and every `kExplainPeriod` real seconds a debug line sums up the
    /// frames run and drawn, the time they took and the reasons. Costs a name per drawn thing
    /// each frame, so it is off unless asked for (the command line's --verbose).
    bool explainRedraws = false;
    static constexpr double kExplainPeriod = 10.0;
    /// Drawn frames per reason since the last summary (also read by tests).
    const std::map<std::string, int>& redrawReasons() const { return reasons_; }

    /// Where an object is drawn this frame: an object moved by the physics (or carried by one)
    /// is drawn between its places after the last two physics steps, by how far the frame's
    /// time has gone into the next step, so motion is smooth although steps and frames do not
    /// line up. Objects the game placed since the last step are drawn where they are.
    Vec2 DrawPosition(const Object& o) const { return o.position() + DrawOffset(o); }
    /// DrawPosition minus the object's position.
    Vec2 DrawOffset(const Object& o) const;

    /// Called whenever a scene has just been opened (the app installs game hooks here).
    std::function<void(Scene&)> onSceneOpened;
    /// Called at the start of every frame (the app pumps the cloud-save events here).
    std::function<void()> onFrameStart;
    /// Set when the window asks to close.
    bool quitRequested = false;

private:
    void SwitchTo(const std::string& name, const nlohmann::json& description);
    std::unique_ptr<Scene> scene_;
    std::optional<std::string> pendingScene_;
    std::optional<AsyncLoad> async_;
    std::unique_ptr<nlohmann::json> asyncData_;  ///< the file read, waiting for activation
    /// Remembers where the moving bodies were before the frame's last physics step.
    void NoteBodiesBefore(Scene& s);
    void NoteBodiesAfter(Scene& s);

    bool inFrame_ = false;
    bool pointerPressOverUi_ = false;
    SettingsFile settings_;
    bool settingsApplied_ = false;
    bool redraw_ = true, drawn_ = false;
    uint64_t lastSignature_ = 0;
    uint64_t sceneSerial_ = 0;  ///< counts opened scenes, so a new scene always draws
    uint64_t drawnSerial_ = 0;  ///< the scene of the last drawn frame
    /// A moving body's object before and after the last physics step.
    struct Stepped {
        ObjectId id = 0;
        Vec2 before, after;
    };
    std::vector<Stepped> stepped_;
    /// Where each drawn thing is, in output pixels, and how far its turn moves its edge.
    struct Place {
        float x = 0, y = 0, turn = 0;
    };
    /// A visible move (or turn) from one place to the other.
    static bool Moved(const Place& a, const Place& b);
    mutable std::vector<Place> places_;  ///< found by the last PictureSignature
    std::vector<Place> drawnPlaces_;     ///< in the last drawn frame
    // Explaining redraws: each drawn thing's name and fingerprint, and a place's owner.
    struct Part {
        std::string name;
        uint64_t hash = 0;
    };
    mutable std::vector<Part> parts_;
    std::vector<Part> drawnParts_;
    mutable std::vector<size_t> placeOwners_;  ///< index into parts_ per place
    std::vector<size_t> drawnPlaceOwners_;
    std::map<std::string, int> reasons_;
    double explainSince_ = 0, frameSeconds_ = 0, renderSeconds_ = 0;
    int framesRun_ = 0, framesDrawn_ = 0;
    void NoteReasons(bool asked, bool newScene);
    void SumUpReasons();
};

/// The component of type T in the open scene, kept in `kept` between calls: the map's manager
/// and its clock are asked for many times a frame, and a walk of the whole scene each time is
/// what a frame would spend its time on. The handle reads as empty once its object is destroyed
/// or its scene closed, and then the scene is searched again.
template <class T>
T* KeptInOpenScene(Handle<T>& kept) {
    if (!Engine::Exists()) return nullptr;
    Scene* s = Engine::Get().scene();
    if (!s) return nullptr;
    if (T* t = kept.get(); t && &t->scene() == s) return t;
    T* found = s->FindComponent<T>();
    kept = found;
    return found;
}

}  // namespace platform
