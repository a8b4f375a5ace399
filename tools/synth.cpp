// Makes the game's sounds and tunes from nothing but code: soft waves with envelopes, filtered
// noise and simple melodies, written as 16-bit mono WAV files.
//
//   synth [OUT_DIR]      (default: the game's data/audio folder)
//
// The same program always writes the same files (the noise comes from a fixed seed), so the
// checked-in files can be compared with a fresh run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Random.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

enum class Wave { Sine, Triangle, Soft, Bell, Pluck };

/// A note's loudness over time: attack to 1, decay to sustain, release after the held part.
struct Envelope {
    double attack = 0.01, decay = 0.1, sustain = 0.6, release = 0.2;
    double At(double t, double held) const {
        double v;
        if (t < attack) v = t / attack;
        else if (t < attack + decay) v = 1 - (1 - sustain) * (t - attack) / decay;
        else v = sustain;
        if (t > held) v *= std::max(0.0, 1 - (t - held) / release);
        return v;
    }
    double Length(double held) const { return held + release; }
};

double Osc(Wave w, double phase, double t) {
    const double s = std::sin(2 * kPi * phase);
    switch (w) {
        case Wave::Sine: return s;
        case Wave::Triangle: return 2 / kPi * std::asin(s);
        case Wave::Soft:  // a rounded square: a few odd harmonics, softly weighted
            return 0.8 * (s + std::sin(6 * kPi * phase) / 5 + std::sin(10 * kPi * phase) / 12);
        case Wave::Bell:  // inharmonic partials that fade faster the higher they are
            return 0.7 * s + 0.25 * std::sin(2 * kPi * phase * 2.76) * std::exp(-t * 6) +
                   0.12 * std::sin(2 * kPi * phase * 5.4) * std::exp(-t * 12);
        case Wave::Pluck:  // bright at first, then mellow
            return s * 0.75 + 0.35 * std::sin(4 * kPi * phase) * std::exp(-t * 8) +
                   0.15 * std::sin(6 * kPi * phase) * std::exp(-t * 14);
    }
    return s;
}

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

/// Adds a note. `glide` moves the pitch to freq * glide over the note; `vibrato` in semitones.
/// With `wrap`, what runs past the end continues at the start (seamless loops).
void Note(Buffer& b, double start, double held, double freq, Wave w, Envelope env, double gain, double glide = 1,
          double vibrato = 0, bool wrap = false) {
    const double length = env.Length(held);
    const auto first = static_cast<long>(start * kRate), count = static_cast<long>(length * kRate);
    double phase = 0;
    for (long i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        double f = freq * std::pow(glide, t / length);
        if (vibrato > 0) f *= std::pow(2.0, vibrato / 12 * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.15));
        phase += f / kRate;
        long at = first + i;
        if (wrap) at %= static_cast<long>(b.size());
        if (at < 0 || at >= static_cast<long>(b.size())) continue;
        b[static_cast<size_t>(at)] += static_cast<float>(Osc(w, phase, t) * env.At(t, held) * gain);
    }
}

/// Adds filtered noise: a one-pole low-pass whose cutoff moves from `from` to `to` Hz.
void Noise(Buffer& b, double start, double length, double from, double to, double gain, double attack = 0.005,
           bool wrap = false) {
    const auto first = static_cast<long>(start * kRate), count = static_cast<long>(length * kRate);
    double y = 0, y2 = 0;
    for (long i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        const double cutoff = from * std::pow(to / from, t / length);
        const double k = 1 - std::exp(-2 * kPi * cutoff / kRate);
        const double white = platform::Random::Range(-1.f, 1.f);
        y += k * (white - y);
        y2 += k * (y - y2);  // two poles: softer than raw hiss
        const double env = std::min(1.0, t / attack) * std::pow(1 - t / length, 2);
        long at = first + i;
        if (wrap) at %= static_cast<long>(b.size());
        if (at < 0 || at >= static_cast<long>(b.size())) continue;
        b[static_cast<size_t>(at)] += static_cast<float>(y2 * env * gain * 2.5);
    }
}

/// Scales to a peak, rounds the loudest edges off and fades the ends (no clicks).
void Finish(Buffer& b, double peak, bool loop = false) {
    float top = 0;
    for (float v : b) top = std::max(top, std::fabs(v));
    if (top <= 0) return;
    const double k = peak / top;
    for (float& v : b) v = static_cast<float>(std::tanh(v * k * 1.1) / std::tanh(1.1));
    if (loop) return;
    const size_t fade = std::min<size_t>(b.size() / 4, kRate / 200);
    for (size_t i = 0; i < fade; ++i) {
        const float g = float(i) / float(fade);
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
}

Buffer Make(double seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.f); }

// ---------------------------------------------------------------- the sounds

const Envelope kPluck{0.004, 0.12, 0.25, 0.18};
const Envelope kSoft{0.02, 0.15, 0.55, 0.25};
const Envelope kBell{0.003, 0.3, 0.2, 0.5};
const Envelope kTap{0.002, 0.05, 0.0, 0.05};

struct Sound {
    const char* name;
    std::function<Buffer()> make;
};

Buffer Arpeggio(const std::vector<double>& notes, double step, double held, Wave w, Envelope env, double gain) {
    Buffer b = Make(step * double(notes.size()) + env.Length(held) + 0.05);
    for (size_t i = 0; i < notes.size(); ++i) Note(b, step * double(i), held, Midi(notes[i]), w, env, gain);
    return b;
}

std::vector<Sound> Sounds() {
    return {
        {"pull_stretch", [] {
             // A bow drawn back: a soft rising tone with a little creak.
             Buffer b = Make(0.45);
             Note(b, 0, 0.3, Midi(55), Wave::Triangle, {0.05, 0.1, 0.7, 0.12}, 0.5, 1.5, 0.15);
             Noise(b, 0, 0.4, 600, 1400, 0.12, 0.08);
             Finish(b, 0.45);
             return b;
         }},
        {"launch", [] {
             // A whoosh that falls away, on a soft pluck.
             Buffer b = Make(0.5);
             Noise(b, 0, 0.45, 2600, 400, 0.6, 0.01);
             Note(b, 0, 0.05, Midi(67), Wave::Pluck, kPluck, 0.35, 0.7);
             Finish(b, 0.6);
             return b;
         }},
        {"wall_bounce", [] {
             // A dull knock on wood.
             Buffer b = Make(0.22);
             Note(b, 0, 0.02, 190, Wave::Sine, {0.002, 0.08, 0.0, 0.08}, 0.8, 0.55);
             Noise(b, 0, 0.05, 1800, 700, 0.25);
             Finish(b, 0.5);
             return b;
         }},
        {"hit", [] {
             // A punch: a short thump with a snap of noise on top.
             Buffer b = Make(0.28);
             Note(b, 0, 0.03, 150, Wave::Soft, {0.002, 0.09, 0.0, 0.1}, 0.7, 0.5);
             Noise(b, 0, 0.12, 3500, 900, 0.6);
             Finish(b, 0.8);
             return b;
         }},
        {"critical", [] {
             // A harder punch and a bright double chime.
             Buffer b = Make(0.7);
             Note(b, 0, 0.04, 130, Wave::Soft, {0.002, 0.1, 0.0, 0.12}, 0.8, 0.45);
             Noise(b, 0, 0.15, 4500, 900, 0.6);
             Note(b, 0.05, 0.05, Midi(84), Wave::Bell, kBell, 0.3);
             Note(b, 0.13, 0.05, Midi(91), Wave::Bell, kBell, 0.3);
             Finish(b, 0.85);
             return b;
         }},
        {"special", [] {
             // A sparkle rising up: a class special fires.
             Buffer b = Arpeggio({72, 76, 79, 84, 88}, 0.055, 0.04, Wave::Bell, kBell, 0.35);
             Noise(b, 0, 0.3, 6000, 3000, 0.05, 0.05);
             Finish(b, 0.6);
             return b;
         }},
        {"block", [] {
             // A shield takes the blow: a short metallic clank.
             Buffer b = Make(0.5);
             Note(b, 0, 0.02, 520, Wave::Bell, {0.001, 0.12, 0.1, 0.3}, 0.6);
             Note(b, 0, 0.02, 780, Wave::Bell, {0.001, 0.08, 0.05, 0.2}, 0.3);
             Noise(b, 0, 0.06, 5000, 2000, 0.3);
             Finish(b, 0.65);
             return b;
         }},
        {"heal", [] {
             // A warm rising major chord, softly shimmering.
             Buffer b = Arpeggio({67, 71, 74, 79}, 0.08, 0.25, Wave::Sine, kSoft, 0.35);
             Note(b, 0.3, 0.2, Midi(86), Wave::Sine, {0.05, 0.2, 0.3, 0.3}, 0.12, 1, 0.1);
             Finish(b, 0.55);
             return b;
         }},
        {"stack_destroyed", [] {
             // A stack falls: a low falling tone and a puff of dust.
             Buffer b = Make(0.9);
             Note(b, 0, 0.35, Midi(50), Wave::Triangle, {0.01, 0.2, 0.5, 0.35}, 0.6, 0.5);
             Note(b, 0.05, 0.3, Midi(57), Wave::Sine, {0.01, 0.2, 0.4, 0.3}, 0.3, 0.5);
             Noise(b, 0, 0.6, 1200, 200, 0.4, 0.02);
             Finish(b, 0.75);
             return b;
         }},
        {"spell_teleport", [] {
             // The pawns trade places: a wobbling glide up and down again.
             Buffer b = Make(0.9);
             Note(b, 0, 0.35, Midi(64), Wave::Sine, kSoft, 0.4, 2.0, 0.6);
             Note(b, 0.3, 0.3, Midi(76), Wave::Sine, kSoft, 0.35, 0.5, 0.6);
             Finish(b, 0.6);
             return b;
         }},
        {"spell_cinders", [] {
             // Fire falls on the board: crackling noise over a low swell.
             Buffer b = Make(1.0);
             Noise(b, 0, 0.9, 3000, 500, 0.5, 0.1);
             for (int i = 0; i < 7; ++i) Noise(b, 0.08 + i * 0.11, 0.04, 6000, 3000, 0.35);
             Note(b, 0, 0.5, Midi(45), Wave::Soft, {0.1, 0.2, 0.6, 0.3}, 0.3, 0.8);
             Finish(b, 0.7);
             return b;
         }},
        {"spell_renewal", [] {
             // Life comes back: a bright arpeggio that opens out.
             Buffer b = Arpeggio({65, 69, 72, 77, 81}, 0.09, 0.3, Wave::Triangle, kSoft, 0.3);
             Finish(b, 0.6);
             return b;
         }},
        {"spell_doom", [] {
             // A dark, slow minor fall with a rumble.
             Buffer b = Arpeggio({62, 58, 55, 50}, 0.16, 0.3, Wave::Soft, {0.03, 0.2, 0.5, 0.35}, 0.3);
             Noise(b, 0, 0.9, 400, 120, 0.4, 0.1);
             Finish(b, 0.7);
             return b;
         }},
        {"spell_return", [] {
             // A stack is called back: a soft bell answered a fifth higher.
             Buffer b = Make(1.1);
             Note(b, 0, 0.1, Midi(72), Wave::Bell, kBell, 0.4);
             Note(b, 0.25, 0.1, Midi(79), Wave::Bell, kBell, 0.4);
             Note(b, 0.25, 0.4, Midi(60), Wave::Sine, kSoft, 0.2);
             Finish(b, 0.6);
             return b;
         }},
        {"victory", [] {
             // A small fanfare on a soft square, with a held chord under the last note.
             Buffer b = Make(2.2);
             const double notes[] = {60, 64, 67, 72, 67, 72};
             const double starts[] = {0, 0.14, 0.28, 0.42, 0.7, 0.84};
             const double helds[] = {0.1, 0.1, 0.1, 0.22, 0.1, 0.7};
             for (int i = 0; i < 6; ++i) Note(b, starts[i], helds[i], Midi(notes[i]), Wave::Soft, kSoft, 0.3);
             for (double n : {48.0, 55.0, 64.0}) Note(b, 0.84, 0.7, Midi(n), Wave::Triangle, {0.05, 0.3, 0.6, 0.4}, 0.18);
             Finish(b, 0.7);
             return b;
         }},
        {"defeat", [] {
             // A slow falling line in a minor key.
             Buffer b = Make(2.3);
             const double notes[] = {67, 65, 63, 62, 60};
             for (int i = 0; i < 5; ++i)
                 Note(b, i * 0.3, i == 4 ? 0.8 : 0.22, Midi(notes[i]), Wave::Triangle, kSoft, 0.35, 1, i == 4 ? 0.12 : 0);
             Note(b, 1.2, 0.8, Midi(48), Wave::Sine, kSoft, 0.25);
             Finish(b, 0.6);
             return b;
         }},
        {"button", [] {
             // A soft click.
             Buffer b = Make(0.09);
             Note(b, 0, 0.01, Midi(81), Wave::Sine, {0.001, 0.03, 0.0, 0.04}, 0.5, 0.8);
             Noise(b, 0, 0.02, 5000, 3000, 0.1);
             Finish(b, 0.4);
             return b;
         }},
        {"coins", [] {
             // Two bright coin pings.
             Buffer b = Make(0.55);
             Note(b, 0, 0.03, Midi(88), Wave::Bell, kBell, 0.4);
             Note(b, 0.09, 0.05, Midi(93), Wave::Bell, kBell, 0.45);
             Finish(b, 0.55);
             return b;
         }},
        {"level_up", [] {
             // Up an octave in quick steps, then a shining chord.
             Buffer b = Arpeggio({60, 64, 67, 72, 76, 79}, 0.07, 0.06, Wave::Pluck, kPluck, 0.3);
             b.resize(static_cast<size_t>(1.6 * kRate), 0.f);
             for (double n : {72.0, 76.0, 79.0, 84.0}) Note(b, 0.45, 0.6, Midi(n), Wave::Sine, kSoft, 0.15, 1, 0.08);
             Finish(b, 0.7);
             return b;
         }},
        {"chest_open", [] {
             // A creaking lid and a little sparkle of what is inside.
             Buffer b = Make(1.1);
             Note(b, 0, 0.25, 110, Wave::Soft, {0.03, 0.1, 0.6, 0.1}, 0.25, 1.6, 0.5);
             Noise(b, 0, 0.3, 900, 1500, 0.2, 0.05);
             for (int i = 0; i < 4; ++i) Note(b, 0.32 + i * 0.07, 0.04, Midi(84 + 3 * i), Wave::Bell, kBell, 0.25);
             Finish(b, 0.6);
             return b;
         }},
        {"footstep", [] {
             // A soft step on grass and earth.
             Buffer b = Make(0.12);
             Noise(b, 0, 0.1, 900, 250, 0.7, 0.004);
             Note(b, 0, 0.01, 95, Wave::Sine, kTap, 0.3, 0.8);
             Finish(b, 0.3);
             return b;
         }},
    };
}

// ---------------------------------------------------------------- the tunes

/// A tune: bars of four beats, chords (one a bar, as MIDI roots with a minor flag), a melody
/// (note, beat, beats held; note 0 = rest).
struct Melody {
    double note, beat, beats;
};

Buffer Tune(double bpm, const std::vector<std::pair<int, bool>>& chords, const std::vector<Melody>& melody,
            Wave lead, double leadGain, bool drums) {
    const double beat = 60.0 / bpm;
    const double length = beat * 4 * double(chords.size());
    Buffer b = Make(length);
    for (size_t bar = 0; bar < chords.size(); ++bar) {
        const double t0 = beat * 4 * double(bar);
        const auto [root, minor] = chords[bar];
        const double third = root + (minor ? 3 : 4), fifth = root + 7;
        // A soft pad holds the chord; the bass walks root and fifth.
        for (double n : {double(root) + 12, third + 12, fifth + 12})
            Note(b, t0, beat * 3.6, Midi(n), Wave::Sine, {0.25, 0.4, 0.7, 0.4}, 0.07, 1, 0.05, true);
        for (int k = 0; k < 4; ++k) {
            const double n = (k % 2 == 0 ? root : fifth) - 12;
            Note(b, t0 + beat * k, beat * 0.7, Midi(n), Wave::Triangle, {0.01, 0.1, 0.6, 0.1}, 0.22, 1, 0, true);
        }
        // A gentle broken chord on the off-beats.
        for (int k = 0; k < 4; ++k) {
            const double n = (k == 1 ? third : k == 3 ? fifth : root + 12) + 12;
            Note(b, t0 + beat * (k + 0.5), beat * 0.3, Midi(n), Wave::Pluck, kPluck, 0.06, 1, 0, true);
        }
        if (drums)
            for (int k = 0; k < 4; ++k) {
                Note(b, t0 + beat * k, 0.02, k % 2 == 0 ? 70 : 110, Wave::Sine, {0.002, 0.1, 0.0, 0.08}, k % 2 == 0 ? 0.35 : 0.15, 0.5, 0, true);
                Noise(b, t0 + beat * (k + 0.5), 0.05, 7000, 4000, 0.05, 0.002, true);
            }
    }
    for (const auto& m : melody)
        if (m.note > 0)
            Note(b, m.beat * beat, m.beats * beat * 0.85, Midi(m.note), lead, {0.02, 0.15, 0.7, 0.2}, leadGain, 1, 0.1,
                 true);
    Finish(b, 0.7, true);
    return b;
}

Buffer MapTune() {
    // A calm walk in C major, eight bars at an easy pace.
    std::vector<std::pair<int, bool>> chords{{48, false}, {45, true}, {41, false}, {43, false},
                                             {48, false}, {45, true}, {41, false}, {43, false}};
    std::vector<Melody> m{{72, 0, 1.5}, {74, 1.5, 0.5}, {76, 2, 2},   {74, 4, 1},   {72, 5, 1},   {69, 6, 2},
                          {65, 8, 1},   {69, 9, 1},     {72, 10, 2},  {71, 12, 1.5}, {67, 13.5, 0.5}, {74, 14, 2},
                          {76, 16, 1.5}, {79, 17.5, 0.5}, {76, 18, 2}, {74, 20, 1},  {72, 21, 1},  {76, 22, 2},
                          {77, 24, 1},  {76, 25, 1},    {74, 26, 1},  {72, 27, 1},  {71, 28, 2},  {67, 30, 2}};
    return Tune(92, chords, m, Wave::Triangle, 0.22, false);
}

Buffer BattleTune() {
    // A brisk march in A minor with a soft drum, eight bars.
    std::vector<std::pair<int, bool>> chords{{45, true}, {41, false}, {48, false}, {43, false},
                                             {45, true}, {41, false}, {40, false}, {45, true}};
    std::vector<Melody> m{{69, 0, 1},    {72, 1, 1},   {76, 2, 1.5}, {74, 3.5, 0.5}, {72, 4, 1},   {69, 5, 1},
                          {72, 6, 2},    {76, 8, 1},   {79, 9, 1},   {76, 10, 1},    {74, 11, 1},  {71, 12, 2},
                          {67, 14, 2},   {69, 16, 1},  {72, 17, 1},  {76, 18, 1.5},  {77, 19.5, 0.5}, {76, 20, 1},
                          {74, 21, 1},   {72, 22, 2},  {71, 24, 1},  {68, 25, 1},    {71, 26, 2},  {69, 28, 3}};
    return Tune(124, chords, m, Wave::Soft, 0.16, true);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path out = argc > 1 ? fs::path(argv[1]) : fs::path(RPG_DEFAULT_DATA_DIR) / "audio";
    std::error_code ec;
    fs::create_directories(out, ec);
    platform::Random::Seed(20261224);
    int failed = 0;
    auto write = [&](const std::string& name, const Buffer& b) {
        const std::string path = (out / (name + ".wav")).string();
        if (!platform::WriteWav(path, b, kRate)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failed;
        } else {
            std::printf("%-16s %5.2f s\n", name.c_str(), double(b.size()) / kRate);
        }
    };
    for (const auto& s : Sounds()) write(s.name, s.make());
    write("music_map", MapTune());
    write("music_battle", BattleTune());
    return failed ? 1 : 0;
}
