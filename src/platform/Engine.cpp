#include "platform/Engine.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/ui/Widget.h"

namespace platform {

namespace {
Engine* g_engine = nullptr;
}

Engine::Engine() : vibrator(std::make_unique<Vibrator>()), browser(std::make_unique<Browser>()) {
    dataDir = RPG_DEFAULT_DATA_DIR;
    g_engine = this;
}

Engine::~Engine() {
    if (scene_) scene_->Unload();
    scene_.reset();
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::Get() {
    if (!g_engine) throw std::logic_error("no engine running");
    return *g_engine;
}
bool Engine::Exists() { return g_engine != nullptr; }

nlohmann::json Engine::ReadSceneFile(const std::string& name) const {
    // The scene file with its windows and prefabs from data/ui/ and data/prefabs/ put in place.
    return scenefile::Load(dataDir, "scenes/" + name + ".json");
}

void Engine::LoadScene(const std::string& name) {
    if (inFrame_)
        pendingScene_ = name;
    else
        SwitchTo(name, ReadSceneFile(name));
}

AsyncLoad& Engine::LoadSceneAsync(const std::string& name) {
    async_ = AsyncLoad{};
    async_->sceneName = name;
    asyncData_ = nullptr;
    return *async_;
}

Scene& Engine::OpenScene(const std::string& name, const nlohmann::json& description) {
    SwitchTo(name, description);
    return *scene_;
}

void Engine::SwitchTo(const std::string& name, const nlohmann::json& description) {
    if (scene_) {
        scene_->Unload();
        scene_.reset();
    }
    time.time = 0;
    time.fixedAccumulator = 0;
    auto s = std::make_unique<Scene>(name);
    s->Build(description);
    scene_ = std::move(s);
    scene_->SetClock(0);
    if (onSceneOpened) onSceneOpened(*scene_);
    scene_->Begin();
}

void Engine::ApplicationPause(bool paused) {
    if (scene_) scene_->ApplicationPause(paused);
}

void Engine::ApplicationQuit() {
    if (scene_) scene_->ApplicationQuit();
}

void Engine::Frame(float realDt) {
    inFrame_ = true;
    time.unscaledDeltaTime = realDt;
    time.unscaledTime += realDt;
    time.deltaTime = realDt * std::max(0.f, time.timeScale);
    time.time += time.deltaTime;
    time.frameCount++;
    if (onFrameStart) onFrameStart();

    Scene* s = scene_.get();
    if (s) {
        s->SetClock(time.time);
        // 1. input: presses that start over the interface belong to it. The tree is laid out
        // for the pointer here and for drawing by the renderer; a frame without either needs no
        // layout (code that reads a rectangle lays the tree out first).
        if (input.PointerDown() || input.PointerHeld() || input.PointerUp()) ui::Canvas::Layout(s->ui());
        if (input.PointerDown()) pointerPressOverUi_ = ui::Canvas::IsPointerOverUi(s->ui(), input.PointerPosition());
        input.pointerOverUi = pointerPressOverUi_ && (input.PointerHeld() || input.PointerUp());
        ui::Canvas::HandlePointer(s->ui(), input.PointerDown(), input.PointerHeld(), input.PointerUp(),
                                  input.PointerPosition(),
                                  [s](const std::string& binding, float arg) { s->CallOperation(binding, arg); });

        // 2. fixed steps of game time.
        time.fixedAccumulator += time.deltaTime;
        time.fixedStepsThisFrame = 0;
        constexpr int kMaxStepsPerFrame = 60;
        while (time.fixedAccumulator + 1e-7 >= Time::kFixedDeltaTime && time.fixedStepsThisFrame < kMaxStepsPerFrame) {
            time.fixedAccumulator -= Time::kFixedDeltaTime;
            time.fixedStepsThisFrame++;
            s->FixedStep(Time::kFixedDeltaTime);
        }
        if (time.fixedStepsThisFrame == kMaxStepsPerFrame) time.fixedAccumulator = 0;

        // 3. updates, 4. delayed calls, 5. late work.
        s->UpdateAll();
        s->RunDueCalls(time.time);
        s->LateUpdateAll();
        ui::Canvas::Animate(s->ui(), realDt);
        s->FlushDestroyed();
    }

    // 6. scene changes.
    inFrame_ = false;
    if (async_ && !async_->isDone) {
        // The data is read in one frame and parsed in the next, so progress is visible.
        if (async_->progress < 0.3f) {
            async_->progress = 0.3f;
        } else if (async_->progress < 0.9f) {
            asyncData_ = ReadSceneFile(async_->sceneName);
            async_->progress = 0.9f;
        } else if (async_->allowSceneActivation) {
            std::string target = async_->sceneName;
            nlohmann::json data = std::move(asyncData_);
            async_.reset();
            pendingScene_.reset();
            SwitchTo(target, data);
        }
    }
    if (pendingScene_) {
        std::string target = *pendingScene_;
        pendingScene_.reset();
        async_.reset();
        SwitchTo(target, ReadSceneFile(target));
    }
    input.BeginFrame();

    // 7. render.
    if (renderer && scene_) renderer->Render(*scene_);
}

}  // namespace platform
