#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace platform::sdl {

/// Plays the game's sound through the sound card with SDL_mixer. A machine without a sound
/// device plays silent: the reason is logged once and every request is still accepted.
class SdlAudio : public Audio {
public:
    SdlAudio();
    ~SdlAudio() override;
    /// Whether a device is open (false: silent).
    bool open() const { return open_; }

protected:
    void DevicePlay(const std::string& name, const std::string& path, float gain) override;
    void DeviceMusic(const std::string& name, const std::string& path) override;
    void DeviceGains(float soundGain, float musicGain) override;

private:
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
    Mix_Music* music_ = nullptr;
};

}  // namespace platform::sdl
