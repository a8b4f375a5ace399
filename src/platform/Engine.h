#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    nlohmann::json asyncData_;
    bool inFrame_ = false;
    bool pointerPressOverUi_ = false;
};

}  // namespace platform
