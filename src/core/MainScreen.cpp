#include "core/MainScreen.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/GlobalMethods.h"
#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ui/Binding.h"

namespace core {

using platform::ui::Widget;

namespace {
constexpr float kLoadedProgress = 0.9f;  // the platform stops here when the scene is ready
}

std::string MainScreen::ProgressText(float value) {
    // Whole percent, halves rounded up, as "{0:0}%".
    const long percent = std::lround(std::clamp(value, 0.f, 1.f) * 100.f);
    return std::to_string(percent) + "%";
}

const platform::ui::WidgetTable* MainScreen::widgetTable() const {
    static const auto table = platform::ui::WidgetTable::Of<MainScreen>({
        {"loadText", &MainScreen::loadText},
        {"VersionText", &MainScreen::VersionText},
        {"logoG", &MainScreen::logoG},
        {"BackLogoG", &MainScreen::BackLogoG},
        {"ProblemPanel", &MainScreen::ProblemPanel},
        {"ProblemText", &MainScreen::ProblemText},
        {"LoadBar", &MainScreen::LoadBar, platform::ui::kOptional},
    });
    return &table;
}

void MainScreen::Awake() {
    platform::Scene& s = scene();
    const auto& values = s.values();
    // The tips are a list of any length, named by the scene's values.
    if (auto it = values.find("AdviceText"); it != values.end() && it->is_array())
        for (const auto& name : *it) {
            Widget* w = name.is_string() ? s.FindWidgetFor(object(), name.get<std::string>()) : nullptr;
            if (w)
                AdviceText.push_back(w);
            else
                s.Report(*this, "values.AdviceText: no widget " + name.dump());
        }
    if (auto it = values.find("colors"); it != values.end() && it->is_array())
        for (const auto& hex : *it)
            if (hex.is_string()) colors.push_back(platform::ui::Color::FromHex(hex.get<std::string>()));

    RegisterOperation("GoogleSignUp", [this] { GoogleSignUp(); });
    RegisterOperation("loadNext", [this] { loadNext(); });
    RegisterOperation("CloudInitializeComplete", [this] { CloudInitializeComplete(); });
    RegisterOperation("CloudLoadComplete", [this](float success) { CloudLoadComplete(success != 0.f); });
    RegisterOperation("CloseProblem", [this] { CloseProblem(); });
}

void MainScreen::Start() {
    auto& engine = platform::Engine::Get();
    auto& store = SaveStore::Instance();
    engine.analytics.EnableCollection(true);
    engine.runInBackground = true;
    store.Load();
    if (VersionText) VersionText->text = "v. " + engine.version;

    // A save that could not be read is said plainly, and the game waits until the player has
    // read it (once a run).
    const std::string& problem = store.StartupProblem();
    if (!problem.empty() && problem != closedProblem_) {
        problemOpen_ = true;
        platform::ui::Show(ProblemPanel, true);
        platform::ui::SetText(ProblemText, problem);
    }

    if (platform::CloudSave::Instance().IsSignedIn()) {
        store.Load();
        if (logoG) logoG->shown = false;
        if (BackLogoG) BackLogoG->shown = false;
        StartSceneLoad();
    } else {
        GoogleSignUp();
    }

    if (!AdviceText.empty())
        AdviceText[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(AdviceText.size())))]->shown = true;
}

void MainScreen::GoogleSignUp() {
    auto& cloud = platform::CloudSave::Instance();
    if (initialisedHandler_ == 0)
        initialisedHandler_ = cloud.onInitialised.Add([this] { CloudInitializeComplete(); });
    listeningForLoad_ = true;
    // Loads asked for before this sign-in (the one every opening of the screen makes while
    // signed out) report before the service has initialised. Their values are merged all the
    // same, but the scene load waits for the sign-in's own load: a quick "not signed in" must not
    // send the player on before a slow cloud copy is in.
    awaitingInitialisation_ = true;
    SaveStore::Instance().onLoaded = [this](bool success) {
        if (!awaitingInitialisation_) CloudLoadComplete(success);
    };
    cloud.Initialise(true, true);
}

void MainScreen::loadNext() {
    auto& store = SaveStore::Instance();
    listeningForLoad_ = true;
    store.onLoaded = [this](bool success) { CloudLoadComplete(success); };
    store.Load();
}

void MainScreen::CloudInitializeComplete() {
    awaitingInitialisation_ = false;
    auto& cloud = platform::CloudSave::Instance();
    cloud.SignIn(true);
    if (initialisedHandler_ != 0) {
        cloud.onInitialised.Remove(initialisedHandler_);
        initialisedHandler_ = 0;
    }
    SaveStore::Instance().Load();
}

void MainScreen::CloudLoadComplete(bool success) {
    if (logoG) logoG->shown = false;
    if (success) {
        if (BackLogoG) {
            BackLogoG->shown = true;
            if (!colors.empty()) BackLogoG->color = colors[0];
        }
        SaveStore::Instance().SetBool("GoogleSign", true);  // persisted by the next save
        if (!canLoad) return;
        canLoad = false;
        StartSceneLoad();
    } else {
        // The game goes on with the device's copy of the store.
        if (BackLogoG) BackLogoG->shown = false;
        StartSceneLoad();
    }
}

void MainScreen::CloseProblem() {
    closedProblem_ = SaveStore::Instance().StartupProblem();
    problemOpen_ = false;
    platform::ui::Show(ProblemPanel, false);
}

void MainScreen::StartSceneLoad() {
    // Several loads report on a first sign-in; the next scene is loaded once.
    if (step_ != Step::Idle) return;
    step_ = Step::Waiting;
    waited_ = 0;
}

void MainScreen::Update() {
    auto& engine = platform::Engine::Get();
    if (step_ == Step::Waiting) {
        // Real time, so that a game left paused or sped up cannot hold or rush the screen.
        waited_ += engine.time.unscaledDeltaTime;
        if (waited_ + 1e-4f < kWaitBeforeLoad || problemOpen_) return;
        step_ = Step::Loading;
        platform::Log::Write("Loading scene " + GlobalMethods::scene);
        platform::AsyncLoad& load = engine.LoadSceneAsync(GlobalMethods::scene);
        // Held back until "100%" has been on screen for a frame.
        load.allowSceneActivation = false;
        load_ = &load;
    }
    if (step_ == Step::Loading) {
        platform::AsyncLoad* load = OwnLoad();
        if (!load) return;
        ShowProgress(load->progress);
        if (load->progress >= kLoadedProgress) {
            if (shownFull_) load->allowSceneActivation = true;
            shownFull_ = true;
        }
    }
}

platform::AsyncLoad* MainScreen::OwnLoad() const {
    if (step_ != Step::Loading || !load_) return nullptr;
    // Still the load this screen started (nobody has started another in its place).
    const auto& current = platform::Engine::Get().asyncLoad();
    return current && &*current == load_ ? load_ : nullptr;
}

const platform::AsyncLoad* MainScreen::asyncOperation() const { return OwnLoad(); }

void MainScreen::ShowProgress(float platformProgress) {
    progress = std::clamp(platformProgress / kLoadedProgress, 0.f, 1.f);
    if (loadText) loadText->text = ProgressText(progress);
    if (LoadBar) LoadBar->fill = progress;
}

void MainScreen::StopListening() {
    if (initialisedHandler_ != 0) {
        platform::CloudSave::Instance().onInitialised.Remove(initialisedHandler_);
        initialisedHandler_ = 0;
    }
    // Loads still under way report after this screen is gone; they must not reach it.
    if (listeningForLoad_) SaveStore::Instance().onLoaded = nullptr;
    listeningForLoad_ = false;
}

void MainScreen::OnDestroy() { StopListening(); }

RPG_REGISTER_COMPONENT(MainScreen)

}  // namespace core
