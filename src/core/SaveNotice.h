#pragma once
#include <string>

namespace platform {
class Scene;
namespace ui {
class Widget;
}
}  // namespace platform

namespace core {

class SaveStore;

/// The notice of a failed save. The game adds it to every scene's interface when the scene
/// opens; it stays hidden while the saves reach the disk. After a save fails it shows what
/// failed and where, the failed save is written again every few seconds, and the notice goes
/// once a save succeeds. It never takes the pointer: play goes on under it.
class SaveNotice {
public:
    static constexpr const char* kName = "SaveNotice";
    static constexpr const char* kTextName = "SaveNoticeText";
    /// Real seconds between two tries of a failed save.
    static constexpr double kRetrySeconds = 5;

    explicit SaveNotice(SaveStore& store) : store_(store) {}

    /// Adds the hidden notice on top of the scene's interface.
    void Attach(platform::Scene& scene);
    /// Once a frame, with the real time in seconds: tries a failed save again when it is due,
    /// then shows or hides the notice of the current scene.
    void Update(platform::Scene* scene, double now);

private:
    SaveStore& store_;
    double nextTry_ = -1;
};

}  // namespace core
