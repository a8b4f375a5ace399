#pragma once
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/ui/Widget.h"

namespace core {

/// The loading screen "LoadScene", which every scene change passes through: loads the store,
/// signs the player in when needed, shows a tip, the version and the progress, and loads the
/// scene named by `GlobalMethods::scene` in the background.
///
/// Widgets (by name): `loadText`, `LoadBar` (optional), `VersionText`, `logoG`, `BackLogoG`,
/// `ProblemPanel` with `ProblemText`. Scene values: `AdviceText` (the names of the tip
/// widgets, all hidden in the scene), `colors` (`colors`[0] is the badge's colour).
class MainScreen : public platform::Component {
public:
    platform::ui::Widget* loadText = nullptr;
    /// The progress shown, 0..1 (the platform's progress divided by 0.9).
    float progress = 0;
    /// The tips; one is shown at random.
    std::vector<platform::ui::Widget*> AdviceText;
    /// Cleared when a successful cloud load has started the scene load.
    bool canLoad = true;
    platform::ui::Widget* VersionText = nullptr;
    /// The logo shown while signing in, and the badge shown when the cloud load succeeded.
    platform::ui::Widget* logoG = nullptr;
    platform::ui::Widget* BackLogoG = nullptr;
    std::vector<platform::ui::Color> colors;
    /// The notice about a save that could not be read, and its text.
    platform::ui::Widget* ProblemPanel = nullptr;
    platform::ui::Widget* ProblemText = nullptr;
    platform::ui::Widget* LoadBar = nullptr;

    /// Starts a first sign-in: listens for the initialisation and the cloud load, then
    /// initialises the cloud service with automatic sign-in and cloud load.
    void GoogleSignUp();
    /// Loads the store and waits for the cloud load (for a retry button).
    void loadNext();
    /// The cloud service has initialised: signs in, stops listening for this, loads the store.
    void CloudInitializeComplete();
    /// A cloud load has finished: shows the badge and marks `GoogleSign` on success; starts the
    /// scene load (once, however many loads report).
    void CloudLoadComplete(bool success);
    /// Closes the notice about a save that could not be read; the scene load goes on.
    void CloseProblem();

    /// The background load of the next scene, once it has begun; nullptr before.
    const platform::AsyncLoad* asyncOperation() const;
    /// Whether the scene load has been started (its wait may still be running).
    bool SceneLoadStarted() const { return step_ != Step::Idle; }

    /// "0%" .. "100%": the progress text for a progress of 0..1.
    static std::string ProgressText(float progress);
    /// Real seconds the scene load waits before the background load begins.
    static constexpr float kWaitBeforeLoad = 1.f;

    const platform::ui::WidgetTable* widgetTable() const override;
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    enum class Step { Idle, Waiting, Loading };
    void StartSceneLoad();
    void ShowProgress(float platformProgress);
    void StopListening();
    platform::AsyncLoad* OwnLoad() const;

    Step step_ = Step::Idle;
    float waited_ = 0;
    bool problemOpen_ = false;
    bool shownFull_ = false;                ///< "100%" has been shown for a frame
    platform::AsyncLoad* load_ = nullptr;  ///< the engine's load this screen started
    bool listeningForLoad_ = false;
    bool awaitingInitialisation_ = false;  ///< a first sign-in waits for the service to start
    int initialisedHandler_ = 0;
    /// The start-up problem the player has already closed, so it is shown once a run.
    static inline std::string closedProblem_;
};

}  // namespace core
