#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {
class CloudSave;
class FileCalls;
}

namespace core {

enum class KeyType { Int, String, Bool };

/// One key of the store's fixed table: name, type and default (as text for all types).
struct KeyInfo {
    const char* name;
    KeyType type;
    const char* defaultValue;  ///< "0", "true", "" ...
};

/// A save document read into the store's terms: for each key of the table, the document's entry
/// for it when that entry fits the key. A save file and the cloud copy are read into one, and the
/// cloud copy is merged from one.
struct SaveCopy {
    struct Entry {
        bool fits = false;  ///< the document has an entry for the key, of the key's type and range
        int number = 0;
        bool flag = false;
        std::string text;
        int64_t writtenAt = 0;  ///< 0 when the entry has no usable write time
        bool operator==(const Entry&) const = default;
    };
    enum class Outcome { Read, NotJson, NotASave };

    std::vector<Entry> entries;      ///< one per key, in table order (after a read)
    std::vector<std::size_t> unfit;  ///< keys whose entry does not fit, in the document's order

    /// Reads the text of a save document. Plain JSON as our files hold it (ASCII, whole numbers)
    /// is read straight into the entries, with no document tree in between; any other text goes
    /// through the JSON library, with the same result. For a text that is JSON but not a save,
    /// `why` says what is wrong with it. The entries' buffers are reused.
    Outcome ReadText(std::string_view text, std::string& why);
    /// The same from a document already parsed.
    Outcome ReadDocument(const nlohmann::ordered_json& document, std::string& why);
    bool operator==(const SaveCopy&) const = default;
};

/// The one persistent record of the player's progress: a fixed table of typed keys, read and
/// written in memory; Save() writes the local copy (crash-safe, on the store's writer thread) and
/// uploads to the cloud when signed in; Load() merges the cloud copy key by key, the most recent
/// write winning. One instance per process (Instance()); reading or writing a key that is not in
/// the table is a programming error and throws std::logic_error. Every call is made on the main
/// thread; only the writing of the local copy happens elsewhere.
class SaveStore {
public:
    /// The store of the running game, bound to platform::CloudSave::Instance().
    static SaveStore& Instance();

    /// A store bound to the game's cloud service (prefer Instance(); for tools).
    SaveStore();
    /// A store bound to the given cloud service, which must outlive it (tests, benchmarks). The
    /// service's loads are read into a SaveCopy from then on, on its own thread.
    explicit SaveStore(platform::CloudSave& cloud);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    /// Name of the local copy in the save folder, of its backup, and the start of the names
    /// given to a damaged copy that is moved aside (`save.broken-<UTC time>[-n].json`).
    static constexpr const char* kFileName = "save.json";
    static constexpr const char* kBackupName = "save.json.bak";
    static constexpr const char* kBrokenStem = "save.broken";
    /// The save file format written by this game (see CHANGELOG.md).
    static constexpr int kFormat = 1;

    /// The fixed key table in declaration order.
    static const std::vector<KeyInfo>& Keys();
    static const KeyInfo* FindKey(std::string_view name);

    int GetInt(std::string_view key) const;
    void SetInt(std::string_view key, int value);
    bool GetBool(std::string_view key) const;
    void SetBool(std::string_view key, bool value);
    const std::string& GetString(std::string_view key) const;
    void SetString(std::string_view key, const std::string& value);
    /// Writes a key from text, converted to the key's type (scripts: `set KEY VALUE`).
    /// Returns false when the key is unknown or the text does not fit the type.
    bool SetFromText(std::string_view key, const std::string& text);
    /// The key's value as text (scripts: `expect key KEY VALUE`); "" for an unknown key.
    std::string GetAsText(std::string_view key) const;
    /// The whole store as JSON, keys in declaration order, values typed.
    nlohmann::ordered_json ToJson() const;

    /// Saves what the store holds now: takes its text here and hands it to the writer thread,
    /// which writes the local copy (temp file, flush, rename) while the game plays on; then
    /// uploads to the cloud when signed in and changed. Saves asked for while one is being
    /// written are merged into the newest of them: the file is only ever replaced by a later
    /// save, and never left half written. What came of the write is known once it is done
    /// (LastSaveSucceeded, SaveProblem); WaitForWrites() waits for it.
    void Save();
    /// Blocks until every save asked for so far is on disk or has failed, and takes in what
    /// came of it. The game waits here when it quits, pauses, and at the end of a script.
    void WaitForWrites();
    /// Asks the cloud for its copy; the merge happens and onLoaded fires in a later frame.
    void Load();

    /// Fired on the main thread after a Load(): true when a cloud copy was merged.
    std::function<void(bool)> onLoaded;

    /// Every key back to its default (tests, a fresh start).
    void ResetToDefaults();

    /// How Open() treats the save folder.
    enum class OpenMode {
        Play,      ///< the game's own: the folder is made, damaged copies are moved aside
        ReadOnly,  ///< only reads (printing the store, listing a scene): nothing is made, moved
                   ///< or written, and Save() writes no file and uploads nothing
    };
    /// Reads the local copy from the save folder (created when missing) before anything uses
    /// the store; the cloud service's default folder becomes `<saveDir>/cloud`. A copy that
    /// cannot be read is moved aside under a new name and the backup (or the defaults) loaded;
    /// StartupProblem() then says so in plain words. Values of the wrong type take their
    /// default key by key. Returns false when such a problem was reported.
    bool Open(const std::string& saveDir, OpenMode mode = OpenMode::Play);
    /// "" after a clean start; otherwise the sentence for the loading screen.
    const std::string& StartupProblem() const { return startupProblem_; }
    const std::string& SaveDir() const { return saveDir_; }
    /// Whether the latest save to finish writing reached the disk (true while no save folder
    /// is open: then the store lives in memory only and Save() writes no file). A save still
    /// being written does not count yet: a failure is never taken for a success.
    bool LastSaveSucceeded();
    /// "" while the saves reach the disk; after one that failed, until one succeeds, what
    /// failed and where in plain words, for a notice on screen.
    const std::string& SaveProblem();
    /// After a failed save, has the writer write that save's text again (the game calls this
    /// now and then until a save succeeds; the outcome follows as for Save()). Does nothing
    /// while the last save succeeded or a save is still being written.
    void RetryFailedSave();
    /// The file system calls the store makes for its local copy (null: the system's); tests
    /// put faults in them. The calls must outlive the store's use of them and be safe to make
    /// from the writer thread; a change waits for the saves already asked for.
    void SetFileCalls(platform::FileCalls* files);
    /// On: Save() writes the local copy itself before it returns, with no writer thread (tests
    /// and fuzzers, which check every save at once and would only wait for the thread). What came
    /// of the write is taken in as usual. Waits for the saves already asked for.
    void SetWriteOnCallerThread(bool here);
    /// Off skips the fsyncs of Save() (benchmarks only; a power loss may then lose the save).
    void SetFlushToDisk(bool flush) { flush_ = flush; }

    /// What the writer thread has done since the store was made.
    struct WriteCounts {
        uint64_t saves = 0;    ///< saves handed to the writer (retries included)
        uint64_t writes = 0;   ///< writes of the local copy finished, failed ones included
        uint64_t failed = 0;   ///< of which failed
        uint64_t merged = 0;   ///< saves replaced by a newer one before they were written
    };
    WriteCounts Counts();
    /// The writer notes every write in this file as it starts and ends it, one line each:
    /// "begin N HASH" before the temp file is written and "done N ok" (or "failed") once the
    /// rename and the flushes are over; N numbers the saves handed to the writer from 1, HASH
    /// is the FNV-1a hash (64 bits, hexadecimal) of the text written. The crash test reads it
    /// to know which save was the last to be complete when the game was killed. "" stops it.
    void SetWriteJournal(const std::string& path);

    /// When the key was last written (here, or on the device its value was merged from):
    /// milliseconds since the Unix epoch, never going back within the process; a write is
    /// always later than the value it replaced. 0 for a key never written.
    int64_t WriteTime(std::string_view key) const;
    /// Whether `other` holds the same value, written at the same time, under every key.
    bool SameAs(const SaveStore& other) const;
    /// The store as a save document: {"format":1,"game":VERSION,"keys":{K:{"v":..,"t":..}}}.
    nlohmann::ordered_json ToDocument() const;
    /// The save document as the text of the save file, written straight into `out` (whose
    /// buffer is reused): the same text as ToDocument().dump(1, '\t'). Bytes of a text value
    /// that are not UTF-8 are written as U+FFFD, so that a save can always be written. Each
    /// key's entry is laid out once and kept; only the keys changed since are laid out again.
    void SerialiseDocument(std::string& out) const;
    /// Merges a save document key by key, the later write winning (ties keep this store's
    /// value); entries that do not fit their key are skipped. False, and nothing changed, when
    /// the document does not have the shape of a save.
    bool MergeDocument(const nlohmann::ordered_json& document);
    /// The same merge of a copy already read (what a cloud load delivers).
    void MergeCopy(const SaveCopy& copy);
    platform::CloudSave& Cloud() const { return *cloud_; }

private:
    struct Value {
        int number = 0;
        bool flag = false;
        std::string text;
        int64_t writtenAt = 0;
    };
    /// Every key's default value, in table order.
    static const std::vector<Value>& Defaults();
    std::size_t IndexFor(std::string_view key, KeyType type) const;
    void Stamp(std::size_t index);
    /// The key's value or write time has changed: its entry in the save text is laid out again,
    /// and the next save hands the value to the writer.
    void Changed(std::size_t index) {
        entryStale_[index] = true;
        unsent_[index] = true;
    }
    void OnCloudLoaded(bool ok);
    bool ReadCopy(const std::string& path, std::string& why);
    platform::FileCalls& Files() const;
    /// Hands the save to the writer as the next local copy: the values it does not have yet.
    void QueueLocalCopy();
    /// Has the writer write the save that failed once more.
    void RetryLocalCopy();
    /// Takes in the writes the writer has finished, oldest first.
    void TakeWriteResults();
    /// Keeps what came of one write (`problem` "" for a success).
    void NoteWrite(bool ok, const std::string& problem);

    struct Writer;
    std::unique_ptr<Writer> writer_;  ///< started with the first save
    platform::CloudSave* cloud_ = nullptr;
    int loadedHandler_ = 0;
    int uploadedHandler_ = 0;
    std::vector<Value> values_;
    /// Each key's entry in the save text (from the separator before it to its closing brace)
    /// as it was last laid out, and whether the key has changed since. Every change of values_
    /// goes through Changed(); SerialiseDocument lays out the stale ones when it runs.
    mutable std::vector<std::string> entryText_;
    mutable std::vector<bool> entryStale_;
    /// Keys changed since their value last went to the writer thread. The writer keeps the
    /// store's values and their entries of its own: a save hands it only the values changed
    /// since the save before, and the writer lays them out and puts the file's text together.
    std::vector<bool> unsent_;
    std::string saveDir_;
    std::string mainPath_;    ///< <saveDir>/save.json
    std::string backupPath_;  ///< <saveDir>/save.json.bak
    std::string saveText_;    ///< the text of an upload to the cloud; its buffer is reused
    std::string startupProblem_;
    std::string saveProblem_;
    platform::FileCalls* files_ = nullptr;
    int failedSaves_ = 0;  ///< saves failed in a row
    uint64_t savesAsked_ = 0;  ///< saves handed to the writer
    bool readOnly_ = false;
    bool flush_ = true;
    bool writeHere_ = false;
    bool lastSaveOk_ = true;
    bool changedSinceSave_ = true;
    bool changedSinceUpload_ = true;
    bool mayOverwrite_ = true;  ///< false while an unreadable copy could not be moved aside
};

}  // namespace core
