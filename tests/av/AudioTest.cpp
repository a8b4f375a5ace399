// The game's sound: WAV files in and out, the recording mixer behind --audio-out, the sound
// setting and the volume, and the sounds the game asks for by name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/SaveStore.h"
#include "core/Settings.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Log.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes running side by side apart, and anything left
// under the same name is removed first. Two tests of one process need different names. The caller
// removes the folder when it is done.
fs::path TempDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("rpg_audio_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

const std::string kAudio = std::string(RPG_DEFAULT_DATA_DIR) + "/audio";

// A failed read marks the test as failed but does not stop it, so the caller still gets a clip
// back.
Clip Sound(const std::string& name) {
    Clip c;
    EXPECT_TRUE(ReadWav(kAudio + "/" + name + ".wav", c)) << name;
    return c;
}

/// The best normalised correlation of `clip` anywhere in `mix` (1 = the very same shape).
double BestMatch(const std::vector<float>& mix, const std::vector<float>& clip) {
    double clipEnergy = 0;
    for (float v : clip) clipEnergy += double(v) * v;
    double best = 0;
    // A clip longer than the mix has no place to fit, and a silent one would lead to a division by
    // zero. The size test also keeps the first window's sum below within the mix.
    if (mix.size() < clip.size() || clipEnergy == 0) return 0;
    double energy = 0;  // of the window of mix under the clip, slid along
    for (size_t i = 0; i < clip.size(); ++i) energy += double(mix[i]) * mix[i];
    for (size_t at = 0; at + clip.size() <= mix.size(); ++at) {
        // Moves the window one sample on without summing it again: the square of the sample that
        // enters is added, that of the one that leaves is taken off. For a clip of 3 samples at
        // position 1, mix[3] comes in and mix[0] goes out.
        if (at > 0) energy += double(mix[at + clip.size() - 1]) * mix[at + clip.size() - 1] - double(mix[at - 1]) * mix[at - 1];
        // A silent window has no shape to compare. Rounding in the running sum can also leave it
        // at a tiny value or just below zero, which must not reach the square root.
        if (energy <= 1e-9) continue;
        double dot = 0;
        for (size_t i = 0; i < clip.size(); ++i) dot += double(mix[at + i]) * clip[i];
        // Dividing by both energies takes loudness out of the result: a copy of the clip at half
        // volume has half the dot product and a quarter of the energy, and 0.5 / sqrt(0.25) is
        // again 1.
        best = std::max(best, dot / std::sqrt(energy * clipEnergy));
    }
    return best;
}

// The save store is one instance for the whole process, so it is reset before and after each test;
// a test that leaves Sounds off would otherwise mute the ones that follow.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetMuted(true);
        Log::Clear();
        core::SaveStore::Instance().ResetToDefaults();
    }
    void TearDown() override { core::SaveStore::Instance().ResetToDefaults(); }
};

}  // namespace

TEST_F(AudioTest, WavFilesComeBackAsWrittenAndAnythingElseIsRefused) {
    fs::path dir = TempDir("wav");
    const std::vector<float> wave{0.f, 0.5f, -0.5f, 1.f, -1.f, 2.f /* clipped */, 0.25f};
    ASSERT_TRUE(WriteWav((dir / "a.wav").string(), wave, 16000));
    Clip c;
    ASSERT_TRUE(ReadWav((dir / "a.wav").string(), c));
    EXPECT_EQ(c.rate, 16000);
    ASSERT_EQ(c.samples.size(), wave.size());
    // The sample written as 2 has to come back as 1, hence the clamp on the expected value.
    for (size_t i = 0; i < wave.size(); ++i) EXPECT_NEAR(c.samples[i], std::clamp(wave[i], -1.f, 1.f), 1e-4) << i;

    // A stereo file mixes down to mono; a file cut short keeps the samples it has.
    {
        // The enclosing block closes the stream, so the bytes are on disk before ReadWav opens the
        // file.
        std::ofstream out(dir / "stereo.wav", std::ios::binary);
        const unsigned char head[] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                      1, 0, 2, 0, 0x22, 0x56, 0, 0, 0x88, 0x58, 1, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a',
                                      100, 0, 0, 0, 0x00, 0x40, 0x00, 0x00, 0x00, 0xC0, 0x00, 0xC0};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
    }
    ASSERT_TRUE(ReadWav((dir / "stereo.wav").string(), c));
    ASSERT_EQ(c.samples.size(), 2u);
    EXPECT_NEAR(c.samples[0], 0.25f, 1e-4);
    EXPECT_NEAR(c.samples[1], -0.5f, 1e-4);

    for (const char* junk : {"", "RIFF", "RIFF\x10\0\0\0WAVEdata\0\0\0\0", "not a wav file at all, just text"}) {
        std::ofstream(dir / "junk.wav", std::ios::binary | std::ios::trunc) << junk;
        EXPECT_FALSE(ReadWav((dir / "junk.wav").string(), c)) << junk;
        // The clip still held the stereo samples before the first junk file, so this also checks
        // that a refused file clears what an earlier read left.
        EXPECT_TRUE(c.samples.empty());
    }
    EXPECT_FALSE(ReadWav((dir / "missing.wav").string(), c));
    // The folders in this path do not exist; writing has to report failure, not create them.
    EXPECT_FALSE(WriteWav((dir / "no" / "such" / "folder.wav").string(), wave, 16000));
    fs::remove_all(dir);
}

TEST_F(AudioTest, TheRecordingHoldsEachSoundWhereItWasPlayedAndMuteSilencesAtOnce) {
    Engine engine;
    Audio& audio = *engine.audio;
    audio.SetFolder(kAudio);
    const Clip hit = Sound("hit");
    // The sample positions below are worked out at 22050 a second, so another rate would make them
    // meaningless.
    ASSERT_EQ(hit.rate, 22050);
    audio.StartRecording("");
    audio.Advance(0.5);
    audio.Play("hit");
    audio.Play("no_such_sound");  // left out, logged once
    audio.Play("no_such_sound");
    audio.Advance(1.0);
    // Has to be a reference: the recording goes on growing, and the later mix.size() calls mark
    // where the muted and the audible stretches begin.
    const auto& mix = audio.recorded();
    ASSERT_EQ(mix.size(), size_t(1.5 * 22050));
    // Half a second in is sample 11025, the point the recording had reached when the hit was
    // played.
    const size_t at = 22050 / 2;
    for (size_t i = 0; i < at; ++i) ASSERT_EQ(mix[i], 0.f) << "nothing before the hit, at " << i;
    for (size_t i = 0; i < hit.samples.size(); ++i) ASSERT_NEAR(mix[at + i], hit.samples[i], 1e-6) << i;
    EXPECT_EQ(std::count_if(Log::Lines().begin(), Log::Lines().end(),
                            [](const std::string& l) { return l.find("no_such_sound") != std::string::npos; }),
              1);

    // Muted: the tune goes on unheard and new sounds are not played at all.
    audio.PlayMusic("music_map");
    audio.Advance(0.25);
    core::SaveStore::Instance().SetBool("Sounds", false);  // the setting rules the mute
    // Advancing by zero lets the mixer take in the changed setting while no time passes, so the
    // stretch measured from here is muted from its first sample.
    audio.Advance(0);
    EXPECT_TRUE(audio.muted());
    const size_t mutedFrom = mix.size();
    audio.Play("hit");
    audio.Advance(0.5);
    for (size_t i = mutedFrom; i < mix.size(); ++i) ASSERT_EQ(mix[i], 0.f) << i;
    core::SaveStore::Instance().SetBool("Sounds", true);
    audio.Advance(0);
    const size_t backFrom = mix.size();
    audio.Advance(0.25);
    // Back from where the tune had got to (0.25 s heard + 0.5 s unheard), at its own gain.
    const Clip tune = Sound("music_map");
    // 0.75 * 22050 is 16537.5, cut to sample 16537. Had the tune stopped while muted, it would go
    // on from about 0.25 s and the comparison would fail.
    const size_t tuneAt = size_t(0.75 * 22050);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(mix[backFrom + i], tune.samples[tuneAt + i] * Audio::kMusicGain, 1e-4) << i;
    // The tune is not in this count either: PlayMusic adds nothing to played().
    EXPECT_EQ(audio.played().size(), 3u) << "the hit and the missing sound, twice; nothing while muted";
}

TEST_F(AudioTest, TheSoundSettingAndTheVolumeRuleTheMixer) {
    fs::path dir = TempDir("setting");
    Engine engine;
    engine.saveDir = dir.string();
    engine.audio->StartRecording("");
    // The first frame applies the default setting, with sounds on.
    engine.Frame(1.f / 60);
    EXPECT_FALSE(engine.audio->muted());

    // The toggle mutes at once; a value written by a script or a cloud merge counts from the next frame.
    core::Settings::ChangeSounds();
    EXPECT_TRUE(engine.audio->muted());
    core::SaveStore::Instance().SetBool("Sounds", true);
    // SetBool goes straight to the store, past core::Settings, so it takes a frame for the mixer
    // to follow.
    engine.Frame(1.f / 60);
    EXPECT_FALSE(engine.audio->muted());

    core::Settings::SetVolume(0.25f);
    EXPECT_FLOAT_EQ(engine.audio->volume(), 0.25f);
    // Volumes above the range are cut to 1.
    core::Settings::SetVolume(7.f);
    EXPECT_FLOAT_EQ(core::Settings::Volume(), 1.f);
    core::Settings::SetVolume(0.5f);
    {
        // A new run on this computer starts at the stored volume.
        SettingsFile file;
        // A second SettingsFile reads the folder afresh, which proves that 0.5 reached the disk
        // and is not just held by the engine.
        file.Open(dir.string());
        EXPECT_DOUBLE_EQ(file.Get("volume").get<double>(), 0.5);
    }
    for (const char* junk : {"{\"volume\": \"loud\"}", "{\"volume\": -3}", "[1, 2]", "not json"}) {
        std::ofstream(dir / SettingsFile::kFileName, std::ios::trunc) << junk;
        engine.saveDir = "";  // reopened on the next look
        engine.saveDir = dir.string();
        engine.settings().Open(dir.string());
        // Either end of the range will do, so a bad file may mean full volume or none; what must
        // not come through is a value such as -3.
        const float v = engine.SettingsVolume();
        EXPECT_TRUE(v == 1.f || v == 0.f) << junk << " gave " << v;
    }
    fs::remove_all(dir);
}

TEST_F(AudioTest, EverySoundTheGameAsksForIsThereAndTheTunesLoopWithoutAClick) {
    // The names the game code plays; a missing file would only be a log line in play.
    const char* sounds[] = {"pull_stretch", "launch", "wall_bounce", "hit", "critical", "special", "block", "heal",
                            "stack_destroyed", "spell_teleport", "spell_cinders", "spell_renewal", "spell_doom",
                            "spell_return", "victory", "defeat", "button", "coins", "level_up", "chest_open",
                            "footstep"};
    for (const char* name : sounds) {
        Clip c = Sound(name);
        EXPECT_GT(c.Seconds(), 0.05) << name;
        EXPECT_LT(c.Seconds(), 3.0) << name;
        float peak = 0;
        for (float v : c.samples) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.2f) << name << " is too quiet";
        EXPECT_LT(peak, 0.95f) << name << " is clipped";
        // Silence surrounds a sound, so a first or last sample far from zero is a sudden jump,
        // heard as a click.
        EXPECT_LT(std::fabs(c.samples.front()) + std::fabs(c.samples.back()), 0.02f) << name << " starts or ends with a click";
    }
    for (const char* name : {"music_map", "music_battle"}) {
        Clip c = Sound(name);
        EXPECT_GT(c.Seconds(), 8.0) << name;
        // The last sample runs into the first as smoothly as any two neighbours inside the tune.
        float steepest = 0;
        // The largest step between neighbours is the measure for the seam. For samples 0.1, 0.4,
        // 0.2 it is 0.3, and the jump from the last back to the first is 0.1, so that loop passes.
        for (size_t i = 1; i < c.samples.size(); ++i) steepest = std::max(steepest, std::fabs(c.samples[i] - c.samples[i - 1]));
        EXPECT_LE(std::fabs(c.samples.front() - c.samples.back()), steepest) << name;
    }
}

TEST_F(AudioTest, CheckedInSoundsAreWhatTheSynthesizerMakes) {
    fs::path dir = TempDir("synth");
    // The synthesizer is looked for beside the game binary, so both have to be built into the same
    // folder.
    const fs::path synth = fs::path(RPG_BINARY).parent_path() / "synth";
    ASSERT_TRUE(fs::exists(synth)) << synth;
    ASSERT_EQ(std::system((synth.string() + " " + dir.string() + " > /dev/null").c_str()), 0);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        ++files;
        const fs::path shipped = fs::path(kAudio) / entry.path().filename();
        ASSERT_TRUE(fs::exists(shipped)) << shipped << ": run the synthesizer and check the sound in";
        std::ifstream a(entry.path(), std::ios::binary), b(shipped, std::ios::binary);
        // Stream buffer iterators take the raw bytes, whitespace included, so the comparison is
        // exact.
        const std::string made((std::istreambuf_iterator<char>(a)), {}), kept((std::istreambuf_iterator<char>(b)), {});
        // Compared inside EXPECT_TRUE, a mismatch prints the message and not the bytes of both
        // files.
        EXPECT_TRUE(made == kept) << shipped << " differs from the synthesizer's; run it again";
    }
    // The 21 effects and 2 tunes named in the test above make 23. Without this check an empty
    // folder would pass, as the loop would have nothing to compare.
    EXPECT_GE(files, 23u);
    fs::remove_all(dir);
}

namespace {

/// Runs a headless battle in which the player's trolls fly into a lone recruit and hit it,
/// recording the sound; returns the recording.
std::vector<float> RecordHitBattle(const fs::path& dir, bool soundsOn) {
    const fs::path script = dir / "hit.rpgs", wav = dir / "hit.wav";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete before the game reads it. The set lines prepare the save, and the Sounds line is
    // the one that differs between the two runs. The press, moves and release at the end are a
    // drag from y 420 to 520.
    std::ofstream(script) << "set Training 10\nset AttackedEnemyLvl 2\nset Equiped_id 0;0;0;0;0;122;0;\n"
                             "set Slot_2_Id 9\nset Slot_2_quant 12\nset Enemy_Slot_2_id 8\nset Enemy_Slot_2_quant 1\n"
                          << "set Sounds " << (soundsOn ? "true" : "false") << "\n"
                          << "scene matchScene\nwait 1.5\ntap StartButton\nwait 1\n"
                             "press 270 420\nmove 270 470\nmove 270 520\nwait 0.2\nrelease 270 520\nwait 1.25\n";
    // The fixed seed and the same script make the battle repeat itself, which the comparison of
    // lengths between the two runs relies on.
    const std::string cmd = std::string(RPG_BINARY) + " --headless --seed 1 --save-dir " + (dir / "save").string() +
                            " --script " + script.string() + " --audio-out " + wav.string() + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Clip c;
    EXPECT_TRUE(ReadWav(wav.string(), c)) << wav;
    return c.samples;
}

}  // namespace

TEST_F(AudioTest, AHitInABattleIsHeardInTheRecordingAndSoundsOffLeavesItSilent) {
    fs::path dir = TempDir("battle");
    const std::vector<float> on = RecordHitBattle(dir, true);
    // More than three seconds, or 66150 samples, so a run that ended early is not searched for the
    // hit.
    ASSERT_GT(on.size(), size_t(3 * 22050));
    const double hit = BestMatch(on, Sound("hit").samples);
    // A control for the measure itself: if BestMatch rated just about anything highly, the hit's
    // score would prove nothing.
    const double heal = BestMatch(on, Sound("heal").samples);
    EXPECT_GT(hit, 0.8) << "the hit sound is in the recording";
    EXPECT_LT(heal, 0.5) << "a sound never played does not match as well (" << heal << ")";

    // The second battle must start from a fresh save as the first did, not from what the first one
    // stored.
    fs::remove_all(dir / "save");
    const std::vector<float> off = RecordHitBattle(dir, false);
    // Has to come before the silence check, since all_of is true for an empty recording.
    ASSERT_EQ(off.size(), on.size()) << "the same battle, the same length";
    EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](float v) { return v == 0.f; })) << "Sounds off: not a sound, not the tune";
    fs::remove_all(dir);
}
