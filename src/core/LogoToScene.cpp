/*
 * Plays the timed logo animation and then opens one of two scenes, chosen by flags in the store.
 * Awake reads the timings and draws the first state; Update adds real time to one clock, from
 * which Animate works out the look afresh each frame. When the clock reaches the sequence length,
 * loadScene picks the target. The same method is registered as an operation, so it can also run
 * before the animation ends.
 */
#include "core/LogoToScene.h"

#include <algorithm>
#include <cmath>

#include "core/SaveStore.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace core {

namespace {
// Clamping holds the curve at 0 before a phase and at 1 after it, so Animate can pass times
// outside the phase. For example, 0.25 gives 0.0625 * 2.5 = 0.15625.
float Smooth(float t) {
    t = std::clamp(t, 0.f, 1.f);
    return t * t * (3 - 2 * t);
}
}  // namespace

const platform::ui::WidgetTable* LogoToScene::widgetTable() const {
    static const auto table = platform::ui::WidgetTable::Of<LogoToScene>({
        {"Logo", &LogoToScene::Logo},
        {"Title", &LogoToScene::Title},
        {"Subtitle", &LogoToScene::Subtitle},
    });
    return &table;
}

void LogoToScene::Awake() {
    const platform::Scene& s = scene();
    SceneName = s.TextValue("SceneName");
    SceneLogin = s.TextValue("SceneLogin");
    // A negative time counts as 0, so it cannot shorten SequenceLength(); Animate skips a fade of
    // length 0.
    fadeIn_ = std::max(0.f, static_cast<float>(s.Value("logoFadeIn")));
    hold_ = std::max(0.f, static_cast<float>(s.Value("logoHold")));
    fadeOut_ = std::max(0.f, static_cast<float>(s.Value("logoFadeOut")));
    RegisterOperation("loadScene", [this] { loadScene(); });
    Animate();
}

void LogoToScene::Start() {
    SaveStore::Instance().Load();
    platform::Engine::Get().targetFrameRate = 60;
}

void LogoToScene::Update() {
    if (routed_) return;
    // Real time: the logo is the same length whatever time scale a previous run left behind.
    elapsed_ += platform::Engine::Get().time.unscaledDeltaTime;
    Animate();
    if (elapsed_ >= SequenceLength()) loadScene();
}

void LogoToScene::Animate() {
    // The crest grows into place, the name follows a little later, then everything fades out.
    const float in = fadeIn_ > 0 ? Smooth(elapsed_ / fadeIn_) : 1.f;
    // With a fade-in of 1 second, the name starts at 0.5 and is full at 1.5, already inside the
    // hold.
    const float late = fadeIn_ > 0 ? Smooth((elapsed_ - fadeIn_ * 0.5f) / fadeIn_) : 1.f;
    const float out = fadeOut_ > 0 ? 1.f - Smooth((elapsed_ - fadeIn_ - hold_) / fadeOut_) : 1.f;
    if (Logo) {
        Logo->opacity = in * out;
        Logo->scale = 0.85f + 0.15f * in;
    }
    if (Title) Title->opacity = late * out;
    if (Subtitle) Subtitle->opacity = late * out;
}

void LogoToScene::loadScene() {
    // Set before the target is checked, so with an empty name Update stops too, instead of logging
    // on every frame.
    routed_ = true;
    const SaveStore& store = SaveStore::Instance();
    const bool returning = store.GetBool("PrivacyAccept") && store.GetBool("GoogleSign");
    // A copy: opening the scene destroys this component.
    const std::string target = returning ? SceneName : SceneLogin;
    if (target.empty()) {
        platform::Log::Write("The logo scene names no scene to open next");
        return;
    }
    platform::Engine::Get().LoadScene(target);
}

RPG_REGISTER_COMPONENT(LogoToScene)

}  // namespace core
