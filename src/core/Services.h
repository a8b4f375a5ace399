#pragma once
#include <memory>

#include "platform/Engine.h"

namespace platform {
class CloudSave;
}  // namespace platform

namespace core {

class SaveStore;

/// The process's services: every process-wide thing the game's rules reach for, listed here,
/// brought up in one order when a run starts (app::Run makes one Services) and taken down in the
/// reverse order when it ends. Nothing else in the game keeps a global.
///
///   what                                      reached through                   lives
///   the cloud copy and its transfer thread    platform::CloudSave::Instance()   this object *
///   the save store and its writer thread      core::SaveStore::Instance()       this object *
///   the engine: open scene, time, input,      platform::Engine::Get()           this object
///     analytics, vibrator, browser, audio
///   the game's speed (time scale)             core::GameSpeed                   the engine
///   the open scene's game clock               core::GameTimer::Current()        its scene
///   the catalogues (read-only once loaded)    core::Catalogues::Get()           the process
///   the random source (seeded by app::Run)    platform::Random                  the process
///   the scene the loading screen opens next   core::GlobalMethods::scene        the process
///   the quest progress announcements          core::Signals                     the process
///   the picture cache                         platform::Art                     dropped here
///   the component types by name               platform::ComponentRegistry       filled before main()
///   the sound setting the audio reads         platform::Audio::SetSettingSource the process
///
/// * Made in this order: the cloud service, the store that uploads to it, the engine whose
///   scenes use both; taken down in the reverse order, so the last saves of the scene's
///   components reach the store, the store's last write and upload are done before the cloud
///   goes, and the cloud's thread has finished before the run returns (nothing of it runs while
///   the process's statics are destroyed). While no Services exists (tests, tools), Instance()
///   answers a cloud service and a store of the process's own.
class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    platform::CloudSave& cloud() { return *cloud_; }
    SaveStore& store() { return *store_; }
    platform::Engine& engine() { return *engine_; }

private:
    std::unique_ptr<platform::CloudSave> cloud_;
    std::unique_ptr<SaveStore> store_;
    std::unique_ptr<platform::Engine> engine_;
};

}  // namespace core
