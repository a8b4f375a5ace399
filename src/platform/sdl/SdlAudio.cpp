#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Log.h"

namespace platform::sdl {

namespace {
/// Sounds that may overlap (a volley of hits, a bounce and a coin at once).
constexpr int kChannels = 16;
int MixVolume(float gain) { return static_cast<int>(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f); }

/// Whether the kernel knows no sound card (then ALSA would only print its own complaints).
bool NoSoundCard() {
    std::ifstream in("/proc/asound/cards");
    if (!in) return true;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find_first_not_of(" \n") == std::string::npos || text.find("no soundcards") != std::string::npos;
}

/// Starts SDL's audio. Without a sound card SDL tries only the sound servers (PulseAudio,
/// PipeWire), whose drivers fail quietly, so a silent machine costs one line of our own.
bool InitAudio() {
    if (std::getenv("SDL_AUDIODRIVER") || !NoSoundCard()) return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        // Without a card only a sound server can play, and the other drivers print complaints.
        if (name != "pulseaudio" && name != "pipewire") continue;
        drivers += (drivers.empty() ? "" : ",") + name;
    }
    if (drivers.empty()) {
        SDL_SetError("no sound card");
        return false;
    }
    setenv("SDL_AUDIODRIVER", drivers.c_str(), 1);
    const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    unsetenv("SDL_AUDIODRIVER");
    if (!ok) SDL_SetError("no sound card, and no sound server answers");
    return ok;
}
}  // namespace

SdlAudio::SdlAudio() {
    std::string why;
    if (!InitAudio()) {
        why = SDL_GetError();
    } else if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
        open_ = true;
        Mix_AllocateChannels(kChannels);
    }
    if (!open_) Log::Write("Audio: no sound device (" + why + "); the game plays silent");
    ApplyGains();
}

SdlAudio::~SdlAudio() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::DevicePlay(const std::string& name, const std::string& path, float) {
    if (!open_) return;
    auto it = chunks_.find(name);
    if (it == chunks_.end()) {
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) Log::Write("Audio: cannot read " + path + ": " + Mix_GetError());
        it = chunks_.emplace(name, chunk).first;
    }
    // With every channel busy the sound is simply left out.
    if (it->second) Mix_PlayChannel(-1, it->second, 0);
}

void SdlAudio::DeviceMusic(const std::string& name, const std::string& path) {
    if (!open_) return;
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    if (name.empty()) return;
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) {
        Log::Write("Audio: cannot read the tune " + path + ": " + Mix_GetError());
        return;
    }
    Mix_PlayMusic(music_, -1);
}

void SdlAudio::DeviceGains(float soundGain, float musicGain) {
    if (!open_) return;
    Mix_Volume(-1, MixVolume(soundGain));
    Mix_VolumeMusic(MixVolume(musicGain));
}

}  // namespace platform::sdl
