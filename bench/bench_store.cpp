// What a save and a cloud load of the whole store cost: Save without and with the flush to disk,
// once as the main thread pays it (the values changed since the last save, handed to the writer
// thread, which makes the text and writes it behind it) and once until the save is on disk; and Load with the merge of a full cloud copy (every key
// newer in the cloud). Save is also split into its two halves, the text of the save and the
// crash-safe write of that text, and the text is measured against building it through a JSON
// document tree (the way it was first done).
// Load is split likewise: on the cloud thread the file and the reading of its text into the
// store's terms (measured against the JSON library's parse alone), on the main thread the merge.
// Last, the saves one auto-battle makes: how many are asked for, how many reach the disk, how
// many flushes they cost, and how long the main thread spends in the file calls (none: the
// writer thread makes them).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>
#include <type_traits>
#include <nlohmann/json.hpp>

#include "BenchArmies.h"
#include "battle/Match.h"
#include "core/Catalogues.h"
#include "core/SaveStore.h"
#include "platform/CloudSave.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Scene.h"

namespace {
namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/rpg-bench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

/// The CPU time of the calling thread.
double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Every key written, the text lists about as long as a well-played game makes them.
void FillLikeALateGame(core::SaveStore& store) {
    std::string list;
    for (int i = 0; i < 120; ++i) list += std::to_string(1000 + i * 37) + ";";
    int n = 0;
    for (const auto& k : core::SaveStore::Keys()) {
        switch (k.type) {
            case core::KeyType::Int: store.SetInt(k.name, 1000 + n++); break;
            case core::KeyType::Bool: store.SetBool(k.name, n++ % 2 == 0); break;
            case core::KeyType::String: store.SetString(k.name, list); break;
        }
    }
}

/// How the saves of SaveWholeStore come.
enum class Pace {
    Flood,         ///< faster than the disk takes them (the writer merges them); the main thread timed
    AsInPlay,      ///< each with the writer idle, as the saves of play come; the Save call timed
    UntilWritten,  ///< each timed until the writer has it on disk: the whole save
};

/// Saves a late game's store again and again, a number and a long list changed before each save
/// (as a battle's report changes the coins and a quest's progress).
void SaveWholeStore(benchmark::State& state, bool flush, Pace pace) {
    platform::Log::SetMuted(true);
    TempFolder dir;
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    store.Open(dir.path.string());
    FillLikeALateGame(store);
    store.SetFlushToDisk(flush);
    int coins = 0;
    std::string list = store.GetString("EnemyIsDead");
    double saveCpu = 0;
    for (auto _ : state) {
        store.SetInt("Coins", ++coins);  // Save only writes when something changed
        list.back() = list.back() == ';' ? '0' : ';';
        store.SetString("EnemyIsDead", list);
        if (pace != Pace::AsInPlay) {
            store.Save();
            if (pace == Pace::UntilWritten) store.WaitForWrites();
            continue;
        }
        // The Save call alone, as the frame that asks for it pays it: the wall-clock time, and
        // apart from it the main thread's CPU time (each clock read outside the other's span).
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        store.Save();
        const auto end = std::chrono::steady_clock::now();
        saveCpu += ThreadCpuSeconds() - cpuStart;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        store.WaitForWrites();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // saves come far apart in play
    }
    if (pace == Pace::AsInPlay) state.counters["save_cpu_us"] = saveCpu * 1e6 / static_cast<double>(state.iterations());
    store.WaitForWrites();
    const auto counts = store.Counts();
    state.counters["written_share"] = counts.saves ? double(counts.writes) / double(counts.saves) : 0;
    if (!store.LastSaveSucceeded()) state.SkipWithError("the save failed");
}

void BM_SaveWithoutFlush(benchmark::State& state) { SaveWholeStore(state, false, Pace::Flood); }
void BM_SaveWithFlush(benchmark::State& state) { SaveWholeStore(state, true, Pace::Flood); }
void BM_SaveWithFlushAsInPlay(benchmark::State& state) { SaveWholeStore(state, true, Pace::AsInPlay); }
void BM_SaveWrittenWithoutFlush(benchmark::State& state) { SaveWholeStore(state, false, Pace::UntilWritten); }
void BM_SaveWrittenWithFlush(benchmark::State& state) { SaveWholeStore(state, true, Pace::UntilWritten); }

/// The first half of a save: the text of the whole store.
void BM_SaveSerialiseOnly(benchmark::State& state) {
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    FillLikeALateGame(store);
    std::string text;
    for (auto _ : state) {
        store.SerialiseDocument(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}

/// The same text through a JSON document tree and its dump.
void BM_SaveSerialiseViaDocument(benchmark::State& state) {
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    FillLikeALateGame(store);
    for (auto _ : state) {
        std::string text = store.ToDocument().dump(1, '\t');
        benchmark::DoNotOptimize(text.data());
    }
}

/// The second half: the temp file, the backup and the rename, without the flush.
void BM_SaveFileWriteOnly(benchmark::State& state) {
    platform::Log::SetMuted(true);
    TempFolder dir;
    platform::CloudSave cloud;
    core::SaveStore store(cloud);
    FillLikeALateGame(store);
    std::string text;
    store.SerialiseDocument(text);
    platform::SafeWriteOptions options;
    options.flush = false;
    options.backupPath = (dir.path / core::SaveStore::kBackupName).string();
    const std::string path = (dir.path / core::SaveStore::kFileName).string();
    bool ok = true;
    for (auto _ : state) ok = platform::WriteFileSafely(path, text, options).ok && ok;
    if (!ok) state.SkipWithError("a write failed");
}

void BM_LoadAndMergeFullCloudCopy(benchmark::State& state) {
    platform::Log::SetMuted(true);
    TempFolder dir;
    platform::CloudSave cloud;
    cloud.SetFolder((dir.path / "cloud").string());
    if (!cloud.SignIn(false)) {
        state.SkipWithError("no cloud folder");
        return;
    }
    {
        // The cloud copy: another device that wrote every key after this one.
        core::SaveStore other(cloud);
        other.Open((dir.path / "other").string());
        FillLikeALateGame(other);
        other.Save();
        cloud.WaitIdle();
    }
    core::SaveStore store(cloud);
    store.Open((dir.path / "device").string());
    bool merged = false;
    store.onLoaded = [&](bool ok) { merged = ok; };
    for (auto _ : state) {
        state.PauseTiming();
        store.ResetToDefaults();  // so that every key is taken from the cloud again
        state.ResumeTiming();
        store.Load();
        cloud.Pump();  // waits for the read, then merges
    }
    if (!merged || store.GetInt("Coins") == 0) state.SkipWithError("the merge did not happen");
}

/// The reading half of a load, on the cloud thread: first the cloud copy's file, read whole into
/// a buffer that is reused from load to load.
void BM_ReadCloudCopyFile(benchmark::State& state) {
    TempFolder dir;
    platform::CloudSave cloud;
    core::SaveStore other(cloud);
    FillLikeALateGame(other);
    std::string text, error;
    other.SerialiseDocument(text);
    const std::string path = (dir.path / platform::CloudSave::kCopyFileName).string();
    platform::SafeWriteOptions options;
    options.flush = false;
    if (!platform::WriteFileSafely(path, text, options).ok) {
        state.SkipWithError("the copy cannot be written");
        return;
    }
    bool ok = true;
    for (auto _ : state) ok = platform::ReadWholeFile(path, platform::CloudSave::kMaxCopyBytes, text, error) && ok;
    if (!ok) state.SkipWithError("a read failed");
}

/// Then its text, read into the store's terms by the game's reader (into a new copy, as every
/// load does); and the same text parsed into a document by the JSON library alone.
void ParseCloudCopy(benchmark::State& state, bool library) {
    platform::CloudSave cloud;
    core::SaveStore other(cloud);
    FillLikeALateGame(other);
    std::string text;
    other.SerialiseDocument(text);
    for (auto _ : state) {
        if (library) {
            auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
            benchmark::DoNotOptimize(doc.is_discarded());
        } else {
            core::SaveCopy copy;
            std::string why;
            benchmark::DoNotOptimize(copy.ReadText(text, why));
        }
    }
}
void BM_ParseCloudCopy(benchmark::State& state) { ParseCloudCopy(state, false); }
void BM_ParseCloudCopyViaLibrary(benchmark::State& state) { ParseCloudCopy(state, true); }

/// The merging half: a full cloud copy, already read, merged key by key.
void BM_MergeOnly(benchmark::State& state) {
    platform::CloudSave cloud;
    core::SaveStore other(cloud);
    FillLikeALateGame(other);
    std::string text, why;
    other.SerialiseDocument(text);
    core::SaveCopy copy;
    if (copy.ReadText(text, why) != core::SaveCopy::Outcome::Read) {
        state.SkipWithError("the copy cannot be read");
        return;
    }
    core::SaveStore store(cloud);
    for (auto _ : state) {
        state.PauseTiming();
        store.ResetToDefaults();
        state.ResumeTiming();
        store.MergeCopy(copy);
    }
    if (store.GetInt("Coins") == 0) state.SkipWithError("the merge did not happen");
}

/// The system's file calls, counted and timed (the wall-clock time spent in them, and the part
/// of it the main thread spent). They are made on the writer thread; the counts are read once
/// the writer is idle.
class CountedFileCalls : public platform::FileCalls {
public:
    int renames = 0, fsyncs = 0, calls = 0, mainThreadCalls = 0;
    double seconds = 0, mainThreadSeconds = 0;
    std::string target;  ///< a rename onto this path is one save written
    std::thread::id mainThread = std::this_thread::get_id();

    int Open(const char* path, int flags, unsigned mode) override { return Timed([&] { return System().Open(path, flags, mode); }); }
    long Read(int fd, void* buffer, std::size_t size) override { return Timed([&] { return System().Read(fd, buffer, size); }); }
    long Write(int fd, const void* data, std::size_t size) override { return Timed([&] { return System().Write(fd, data, size); }); }
    int Fsync(int fd) override {
        ++fsyncs;
        return Timed([&] { return System().Fsync(fd); });
    }
    int Ftruncate(int fd, long long size) override { return Timed([&] { return System().Ftruncate(fd, size); }); }
    int Fstat(int fd, platform::FileInfo& info) override { return Timed([&] { return System().Fstat(fd, info); }); }
    int Stat(const char* path, platform::FileInfo& info) override { return Timed([&] { return System().Stat(path, info); }); }
    int Close(int fd) override { return Timed([&] { return System().Close(fd); }); }
    int Rename(const char* from, const char* to) override {
        if (target == to) ++renames;
        return Timed([&] { return System().Rename(from, to); });
    }
    int Link(const char* from, const char* to) override { return Timed([&] { return System().Link(from, to); }); }
    int Unlink(const char* path) override { return Timed([&] { return System().Unlink(path); }); }

private:
    static platform::FileCalls& System() { return platform::FileCalls::System(); }
    template <class F>
    std::invoke_result_t<F> Timed(F call) {
        ++calls;
        const auto start = std::chrono::steady_clock::now();
        auto result = call();
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += spent;
        if (std::this_thread::get_id() == mainThread) {
            ++mainThreadCalls;
            mainThreadSeconds += spent;
        }
        return result;
    }
};

/// One whole auto-battle at speed 3 (three full stacks a side, as the battle benchmark plays it)
/// with the game's store saving to a real folder, flushes on: the saves asked for and written,
/// the flushes, and the time in the file calls per save written, the main thread's part of it
/// apart. The frames run as fast as they can here, faster than in play, so more of the saves
/// are merged by the writer than a player's would be.
/// `diskKeepsUp`: the writer is let finish after every frame, as a disk keeps up with the saves
/// of a battle played in real time; only the saves of one frame are then merged.
void SavesOfOneBattle(benchmark::State& state, bool diskKeepsUp) {
    platform::Log::SetMuted(true);
    TempFolder dir;
    platform::Engine engine;
    core::Catalogues::Load(engine.dataDir);
    auto& s = core::SaveStore::Instance();
    s.Open(dir.path.string());
    CountedFileCalls files;
    files.target = (dir.path / core::SaveStore::kFileName).string();
    s.SetFlushToDisk(true);
    constexpr float kFrame = 1.f / 60.f;
    uint64_t seed = 200;
    int battles = 0, frames = 0;
    core::SaveStore::WriteCounts before, asked;
    for (auto _ : state) {
        state.PauseTiming();
        platform::Random::Seed(++seed);
        s.SetFileCalls(nullptr);
        bench::WriteBenchArmies(s, 3);
        s.Save();
        s.SetFileCalls(&files);  // waits for that save
        before = s.Counts();
        state.ResumeTiming();
        platform::Scene& scene = engine.OpenScene("matchScene", engine.ReadSceneFile("matchScene"));
        for (int i = 0; i < static_cast<int>(1.3f / kFrame); ++i) engine.Frame(kFrame);
        auto* match = scene.FindComponent<battle::Match>();
        match->Autoplay();
        int f = 0;
        while (engine.scene() == &scene && !match->MatchOver && f < 60 * 60 * 20) {
            engine.Frame(kFrame);
            ++f;
            if (diskKeepsUp) {
                state.PauseTiming();
                s.WaitForWrites();
                state.ResumeTiming();
            }
        }
        frames += f;
        ++battles;
        state.PauseTiming();
        s.WaitForWrites();
        const auto after = s.Counts();
        asked.saves += after.saves - before.saves;
        asked.merged += after.merged - before.merged;
        state.ResumeTiming();
    }
    s.SetFileCalls(nullptr);
    const double b = battles;
    state.counters["saves_asked/battle"] = double(asked.saves) / b;
    state.counters["saves_merged/battle"] = double(asked.merged) / b;
    state.counters["main_file_calls/battle"] = files.mainThreadCalls / b;
    state.counters["main_file_us/save"] = files.renames ? files.mainThreadSeconds * 1e6 / files.renames : 0;
    state.counters["saves_written/battle"] = files.renames / b;
    state.counters["fsyncs/battle"] = files.fsyncs / b;
    state.counters["file_calls/battle"] = files.calls / b;
    state.counters["file_us/save"] = files.renames ? files.seconds * 1e6 / files.renames : 0;
    state.counters["player_s/battle"] = frames * static_cast<double>(kFrame) / b;
    if (!s.LastSaveSucceeded()) state.SkipWithError("a save failed");
}

void BM_SavesOfOneBattle(benchmark::State& state) { SavesOfOneBattle(state, false); }
void BM_SavesOfOneBattleDiskKeepingUp(benchmark::State& state) { SavesOfOneBattle(state, true); }

}  // namespace

BENCHMARK(BM_SaveWithoutFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveWithFlush)->Unit(benchmark::kMicrosecond);
// Timed by hand (the Save call alone), its iterations fixed: each waits for a flush to disk,
// untimed, so a minimum time of timed work would take minutes.
BENCHMARK(BM_SaveWithFlushAsInPlay)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_SaveWrittenWithoutFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveWrittenWithFlush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSerialiseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSerialiseViaDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveFileWriteOnly)->Unit(benchmark::kMicrosecond);
// The file is read, and its text read into the store's terms, on the cloud service's thread:
// measured once for the main thread alone (what a frame pays) and once for every thread of the
// process.
BENCHMARK(BM_LoadAndMergeFullCloudCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAndMergeFullCloudCopy)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ReadCloudCopyFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseCloudCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseCloudCopyViaLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SavesOfOneBattle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SavesOfOneBattleDiskKeepingUp)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
