#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// A sound read from a WAV file: mono samples in [-1, 1] at its own rate.
struct Clip {
    int rate = 22050;
    std::vector<float> samples;
    double Seconds() const { return rate > 0 ? double(samples.size()) / rate : 0; }
};

/// Reads a PCM WAV file (8, 16 or 32-bit integer or 32-bit float, any number of channels,
/// mixed down to mono). Returns false and leaves `out` empty when it is not one.
bool ReadWav(const std::string& path, Clip& out);
/// Writes mono samples as a 16-bit PCM WAV file (clipped to [-1, 1]); false when it cannot.
bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate);

/// The game's sound: short sounds played by name and one looped tune. Sounds live in
/// `<data>/audio/NAME.wav`, read the first time they are asked for.
///
/// This base has no device: it plays silent, except that it can record what a mixer would
/// play to a WAV file (headless runs with --audio-out). The desktop backend's subclass plays
/// through the sound card. Muting silences everything at once, the tune included, which goes
/// on playing unheard and is heard again from where it is when the mute ends.
class Audio {
public:
    Audio();
    virtual ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// Folder of the WAV files (the engine sets `<data>/audio`).
    void SetFolder(const std::string& folder) { folder_ = folder; }
    const std::string& folder() const { return folder_; }

    /// Plays a sound once; a sound without a file is left out (logged once).
    void Play(const std::string& name);
    /// Loops a tune; asking for the tune already playing changes nothing; "" stops it.
    void PlayMusic(const std::string& name);
    void StopMusic() { PlayMusic(""); }
    const std::string& music() const { return music_; }

    void SetMuted(bool muted);
    bool muted() const { return muted_; }
    /// Master volume, 0..1 (clamped).
    void SetVolume(float volume);
    float volume() const { return volume_; }

    /// Advances the mixer's clock by real seconds (called every frame). Also follows the
    /// game's sound setting when one is installed.
    void Advance(double seconds);

    /// From now on, mixes what is played into memory; Finish writes it to `path`.
    void StartRecording(const std::string& path, int rate = 22050);
    bool recording() const { return recording_; }
    /// Writes the recording (if any) and stops it; false when the file cannot be written.
    bool FinishRecording();
    /// The mixed samples so far (tests).
    const std::vector<float>& recorded() const { return mix_; }

    /// Every sound asked for while not muted, with the mixer's time (tests, the log).
    struct Played {
        double time = 0;
        std::string name;
    };
    const std::vector<Played>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }

    /// The game's "sounds on" setting, read every frame: off mutes, on unmutes. One for the
    /// process (the game installs it when it starts).
    static void SetSettingSource(std::function<bool()> soundsOn);
    /// The recording a run asks for on its command line (the next engine's audio records it).
    static void SetRecordingRequest(const std::string& path);
    static const std::string& recordingRequest();

    /// Loudness of the tune against the sounds (the tunes are mixed below the effects).
    static constexpr float kMusicGain = 0.45f;
    /// The longest recording kept, in seconds (a long soak run must not fill the memory).
    static constexpr double kMaxRecordSeconds = 1800;

protected:
    /// Device hooks; the base has no device.
    virtual void DevicePlay(const std::string& /*name*/, const std::string& /*path*/, float /*gain*/) {}
    virtual void DeviceMusic(const std::string& /*name*/, const std::string& /*path*/) {}
    /// Called whenever the mute or the volume changes: the gains to apply now.
    virtual void DeviceGains(float /*soundGain*/, float /*musicGain*/) {}

    std::string PathOf(const std::string& name) const { return folder_ + "/" + name + ".wav"; }
    /// The clip of a sound (cached), or nullptr when its file is missing or unreadable.
    const Clip* Load(const std::string& name);
    void ApplyGains();

private:
    struct Voice {
        const Clip* clip = nullptr;
        double pos = 0;  ///< in the clip's samples
        float gain = 1;
    };
    void MixUntil(double time);

    std::string folder_;
    std::map<std::string, std::unique_ptr<Clip>> clips_;
    std::map<std::string, bool> missingLogged_;
    std::string music_;
    bool muted_ = false;
    float volume_ = 1.f;
    double clock_ = 0;
    std::vector<Played> played_;

    // The recording mixer.
    bool recording_ = false;
    std::string recordPath_;
    int recordRate_ = 22050;
    double mixedUntil_ = 0;  ///< mixer time up to which mix_ is complete
    double recordStart_ = 0;
    std::vector<float> mix_;
    std::vector<Voice> voices_;
    Voice tune_;
};

/// Plays a sound through the running engine's audio (nothing when there is no engine).
void PlaySound(const std::string& name);
/// Loops a tune through the running engine's audio ("" stops it).
void PlayMusic(const std::string& name);

}  // namespace platform
