/*
 * Decodes WAV files to mono float clips, and keeps a clock-driven service that notes sound
 * requests, passes them to device hooks and can mix them into a recording. While recording, Play
 * and PlayMusic load clips through a cache and turn them into voices, which MixUntil renders up to
 * the clock that Advance moves. Changes to voices, tune or gain first mix up to the current clock,
 * so they affect only later samples. FinishRecording writes the mix out. The setting source and
 * the recording request are shared by the whole process, not held per Audio object.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/Engine.h"
#include "platform/Log.h"

namespace platform {

// ====================================================================== WAV files

namespace {

// The top byte is widened to unsigned before the shift, since a value of 128 or more shifted by 24
// would overflow a signed int.
uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A function-local static is built at first use, so it can be set before any Audio exists.
std::function<bool()>& SettingSource() {
    static std::function<bool()> source;
    return source;
}

std::string& RecordingRequest() {
    static std::string path;
    return path;
}

}  // namespace

// Gathers the format and the sample block in one pass and decodes afterwards, so the two chunks
// may come in either order. `out` is filled only once the checks have passed, which keeps it empty
// on failure.
bool ReadWav(const std::string& path, Clip& out) {
    out = Clip{};
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0)
        return false;
    int format = 0, channels = 0, bits = 0, rate = 0;
    const unsigned char* samples = nullptr;
    size_t bytes = 0;
    for (size_t at = 12; at + 8 <= data.size();) {
        const unsigned char* chunk = data.data() + at;
        size_t size = U32(chunk + 4);
        size_t body = at + 8;
        // The loop condition guarantees body <= data.size(), so the subtraction cannot wrap. A
        // chunk that claims 1000 bytes with 600 left is read as 600.
        if (size > data.size() - body) size = data.size() - body;  // a cut file keeps what it has
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = U16(chunk + 8);
            channels = U16(chunk + 10);
            rate = static_cast<int>(U32(chunk + 12));
            bits = U16(chunk + 22);
            if (format == 0xFFFE && size >= 26) format = U16(chunk + 8 + 24);  // extensible: the sub-format
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = data.data() + body;
            bytes = size;
        }
        // Chunks are padded to an even length: a 5-byte body is followed by one filler byte that
        // its size does not count.
        at = body + size + (size & 1);
    }
    const bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 32);
    const bool floats = format == 3 && bits == 32;
    // Also guards the divisions below: channels is at least 1 and bits is 8, 16 or 32, so
    // frameBytes is never zero.
    if (!samples || channels < 1 || channels > 8 || rate < 1000 || rate > 384000 || !(pcm || floats)) return false;
    const size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
    // Rounds down, dropping an incomplete last frame: 10 bytes of 16-bit stereo (4 per frame) give
    // 2 frames.
    const size_t frames = bytes / frameBytes;
    out.rate = rate;
    out.samples.resize(frames);
    for (size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            const unsigned char* p = samples + f * frameBytes + static_cast<size_t>(c) * (bits / 8);
            float v = 0;
            if (floats) {
                uint32_t u = U32(p);
                std::memcpy(&v, &u, 4);
                if (!std::isfinite(v)) v = 0;
            } else if (bits == 8) {
                // 8-bit samples are unsigned around 128: 0 becomes -1, 128 becomes 0 and 255 about
                // 0.992.
                v = (p[0] - 128) / 128.f;
            } else if (bits == 16) {
                v = static_cast<int16_t>(U16(p)) / 32768.f;
            } else {
                v = static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
            }
            sum += v;
        }
        // Averages the channels rather than adding them, so stereo 0.5 and 0.3 give 0.4.
        out.samples[f] = std::clamp(sum / channels, -1.f, 1.f);
    }
    return true;
}

bool WriteWav(const std::string& path, const std::vector<float>& samples, int rate) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Bytes are put out one by one, low byte first, so the file does not depend on the machine's
    // byte order.
    auto u32 = [&](uint32_t v) {
        const char b[4] = {char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255), char((v >> 24) & 255)};
        out.write(b, 4);
    };
    auto u16 = [&](uint16_t v) {
        const char b[2] = {char(v & 255), char((v >> 8) & 255)};
        out.write(b, 2);
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    // Counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8 of the data
    // header, then the samples. 100 samples make 200 data bytes, so 236.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::vector<char> pcm(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Non-finite samples become silence, because clamp would let a NaN through to lround.
        float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.f, 1.f) : 0.f;
        auto v = static_cast<int16_t>(std::lround(s * 32767.f));
        pcm[2 * i] = char(v & 255);
        pcm[2 * i + 1] = char((v >> 8) & 255);
    }
    out.write(pcm.data(), static_cast<std::streamsize>(pcm.size()));
    // A failed write leaves the stream in a failed state, so this one test after the flush covers
    // the earlier writes too.
    return static_cast<bool>(out.flush());
}

// ====================================================================== the service

Audio::Audio() = default;

Audio::~Audio() {
    if (recording_) FinishRecording();
}

void Audio::SetSettingSource(std::function<bool()> soundsOn) { SettingSource() = std::move(soundsOn); }
void Audio::SetRecordingRequest(const std::string& path) { RecordingRequest() = path; }
const std::string& Audio::recordingRequest() { return RecordingRequest(); }

// Voices keep the returned raw pointer, so clips must stay in the cache while a recording uses
// them. Empty clips are refused because the tune mixer reads a sample without checking the length.
// Failures are not cached: the file is tried again at each call, but logged once per name.
const Clip* Audio::Load(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    auto clip = std::make_unique<Clip>();
    const std::string path = PathOf(name);
    if (!ReadWav(path, *clip) || clip->samples.empty()) {
        if (!missingLogged_[name]) {
            missingLogged_[name] = true;
            Log::Write("Audio: no sound \"" + name + "\" (" + path + " is missing or not a WAV file)");
        }
        return nullptr;
    }
    return clips_.emplace(name, std::move(clip)).first->second.get();
}

void Audio::Play(const std::string& name) {
    if (muted_ || name.empty()) return;
    // Only recordings and the device need the samples; a silent engine just notes the request.
    // The record keeps the newest 4096 sounds. Its room is taken whole once it is in use, so a
    // long session's memory stays flat instead of growing in steps for hundreds of battles.
    constexpr size_t kKept = 4096;
    if (played_.size() == 64) played_.reserve(kKept + 1);
    played_.push_back({clock_, name});
    // The 4097th entry drops the oldest 2048, leaving 2049, so the costly shift happens only once
    // in 2048 sounds.
    if (played_.size() > kKept) played_.erase(played_.begin(), played_.begin() + kKept / 2);
    if (recording_) {
        if (const Clip* clip = Load(name)) {
            // Brings the mix up to now before the voice joins, or its start would land in samples
            // from before the request.
            MixUntil(clock_);
            voices_.push_back({clip, 0, 1});
        }
    }
    DevicePlay(name, PathOf(name), volume_);
}

// Works while muted too, unlike Play, so the new tune is there when the mute ends.
void Audio::PlayMusic(const std::string& name) {
    if (name == music_) return;
    music_ = name;
    if (recording_) {
        MixUntil(clock_);
        tune_ = Voice{};
        if (!name.empty()) tune_.clip = Load(name);
    }
    DeviceMusic(name, name.empty() ? std::string() : PathOf(name));
}

void Audio::SetMuted(bool muted) {
    if (muted == muted_) return;
    if (recording_) MixUntil(clock_);
    muted_ = muted;
    ApplyGains();
}

void Audio::SetVolume(float volume) {
    // Handles NaN before the comparison below, where it would never equal the current volume.
    volume = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 1.f;
    if (volume == volume_) return;
    if (recording_) MixUntil(clock_);
    volume_ = volume;
    ApplyGains();
}

void Audio::ApplyGains() {
    const float gain = muted_ ? 0.f : volume_;
    DeviceGains(gain, gain * kMusicGain);
}

void Audio::Advance(double seconds) {
    // Runs before the time check, so the setting is followed even when a frame passes zero
    // seconds.
    if (auto& source = SettingSource()) SetMuted(!source());
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    clock_ += seconds;
    if (recording_) MixUntil(clock_);
}

// Sample 0 of the mix stands for the current clock. A tune already playing is recorded from its
// beginning, and sounds begun earlier are left out.
void Audio::StartRecording(const std::string& path, int rate) {
    recording_ = true;
    recordPath_ = path;
    recordRate_ = std::clamp(rate, 8000, 96000);
    recordStart_ = clock_;
    mixedUntil_ = clock_;
    mix_.clear();
    voices_.clear();
    tune_ = Voice{};
    if (!music_.empty()) tune_.clip = Load(music_);
}

// Leaves mix_ in place so recorded() still works afterwards. An empty path means a recording kept
// in memory only, which counts as success.
bool Audio::FinishRecording() {
    if (!recording_) return false;
    MixUntil(clock_);
    recording_ = false;
    voices_.clear();
    tune_ = Voice{};
    if (recordPath_.empty()) return true;
    if (!WriteWav(recordPath_, mix_, recordRate_)) {
        Log::Write("Audio: cannot write the recording " + recordPath_);
        return false;
    }
    return true;
}

void Audio::MixUntil(double time) {
    const double limit = std::min(time, recordStart_ + kMaxRecordSeconds);
    // The target comes from the total time, not from per-frame counts, so rounding does not build
    // up. At 22050 Hz, 0.016 s gives 352 samples and 0.032 s gives 705, so the second frame adds
    // 353.
    const auto target = static_cast<size_t>(std::max(0.0, std::floor((limit - recordStart_) * recordRate_)));
    if (target <= mix_.size()) return;
    const size_t from = mix_.size();
    mix_.resize(target, 0.f);
    const float soundGain = muted_ ? 0.f : volume_;
    const float musicGain = soundGain * kMusicGain;
    auto sample = [](const Clip& c, double pos) {
        const auto i = static_cast<size_t>(pos);
        const float frac = static_cast<float>(pos - double(i));
        const float a = c.samples[i];
        const float b = i + 1 < c.samples.size() ? c.samples[i + 1] : 0.f;
        return a + (b - a) * frac;
    };
    for (auto& v : voices_) {
        // Clip samples per output sample: a 44100 Hz clip in a 22050 Hz recording moves on by 2,
        // an 11025 Hz one by 0.5, with values between samples interpolated.
        const double step = double(v.clip->rate) / recordRate_;
        for (size_t i = from; i < target && v.pos < double(v.clip->samples.size()); ++i, v.pos += step)
            mix_[i] += sample(*v.clip, v.pos) * v.gain * soundGain;
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.pos >= double(v.clip->samples.size()); }),
                  voices_.end());
    if (tune_.clip) {
        const double step = double(tune_.clip->rate) / recordRate_;
        const double length = double(tune_.clip->samples.size());
        for (size_t i = from; i < target; ++i) {
            // The position moves on even at zero gain, which keeps a muted tune running.
            mix_[i] += sample(*tune_.clip, tune_.pos) * musicGain;
            tune_.pos += step;
            // Subtracting the length instead of resetting to 0 keeps the fraction: with 100
            // samples, 100.5 wraps to 0.5.
            if (tune_.pos >= length) tune_.pos -= length;
        }
    }
    mixedUntil_ = time;
}

void PlaySound(const std::string& name) {
    if (Engine::Exists() && Engine::Get().audio) Engine::Get().audio->Play(name);
}

void PlayMusic(const std::string& name) {
    if (Engine::Exists() && Engine::Get().audio) Engine::Get().audio->PlayMusic(name);
}

}  // namespace platform
