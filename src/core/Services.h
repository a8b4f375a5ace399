#pragma once
#include "platform/Engine.h"

namespace core {

/// The process's services: every process-wide thing the game's rules reach for, listed here,
/// brought up in one order when a run starts (app::Run makes one Services) and taken down in the
/// reverse order when it ends. Nothing else in the game keeps a global.
///
///   what                                      reached through                   lives
///   the engine: open scene, time, input,      platform::Engine::Get()           this object
///     analytics, vibrator, browser, audio
///   the game's speed (time scale)             core::GameSpeed                   the engine
///   the open scene's game clock               core::GameTimer::Current()        its scene
///   the cloud copy and its transfer thread    platform::CloudSave::Instance()   the process *
///   the save store                            core::SaveStore::Instance()       the process *
///   the catalogues (read-only once loaded)    core::Catalogues::Get()           the process
///   the random source (seeded by app::Run)    platform::Random                  the process
///   the scene the loading screen opens next   core::GlobalMethods::scene        the process
///   the quest progress announcements          core::Signals                     the process
///   the picture cache                         platform::Art                     dropped here
///   the component types by name               platform::ComponentRegistry       filled before main()
///   the sound setting the audio reads         platform::Audio::SetSettingSource the process
///
/// * The cloud copy is made before the store, which holds on to it, so the store is always gone
///   first when the process ends. Tests make engines of their own and use the same instances.
class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    platform::Engine& engine() { return *engine_; }

private:
    std::unique_ptr<platform::Engine> engine_;
};

}  // namespace core
