#pragma once
// Before changing code here, read CONTRIBUTING.md at the top of the tree.
#include <cstdint>
#include <functional>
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
/// written in memory; Save() writes the local copy (crash-safe) and uploads to the cloud when
/// signed in; Load() merges the cloud copy key by key, the most recent write winning.
/// One instance per process (Instance()); reading or writing a key that is not in the table is
/// a programming error and throws std::logic_error.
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

    /// Writes the local copy, then uploads to the cloud when signed in and changed.
    void Save();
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
    /// Whether the last Save() reached the disk (true while no save folder is open: then the
    /// store lives in memory only and Save() writes no file).
    bool LastSaveSucceeded() const { return lastSaveOk_; }
    /// "" while the saves reach the disk; after one that failed, until one succeeds, what
    /// failed and where in plain words, for a notice on screen.
    const std::string& SaveProblem() const { return saveProblem_; }
    /// After a failed save, writes that save's text again (the game calls this now and then
    /// until a save succeeds); returns whether the local copy is now written. Does nothing
    /// while the last save succeeded.
    bool RetryFailedSave();
    /// The file system calls the store makes for its local copy (null: the system's); tests
    /// put faults in them. The calls must outlive the store's use of them.
    void SetFileCalls(platform::FileCalls* files) { files_ = files; }
    /// Off skips the fsyncs of Save() (benchmarks only; a power loss may then lose the save).
    void SetFlushToDisk(bool flush) { flush_ = flush; }

    /// When the key was last written (here, or on the device its value was merged from):
    /// milliseconds since the Unix epoch, never going back within the process; a write is
    /// always later than the value it replaced. 0 for a key never written.
    int64_t WriteTime(std::string_view key) const;
    /// The store as a save document: {"format":1,"game":VERSION,"keys":{K:{"v":..,"t":..}}}.
    nlohmann::ordered_json ToDocument() const;
    /// The save document as the text of the save file, written straight into `out` (whose
    /// buffer is reused): the same text as ToDocument().dump(1, '\t'). Bytes of a text value
    /// that are not UTF-8 are written as U+FFFD, so that a save can always be written.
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
    std::size_t IndexFor(std::string_view key, KeyType type) const;
    void Stamp(std::size_t index);
    void OnCloudLoaded(bool ok);
    bool ReadCopy(const std::string& path, std::string& why);
    platform::FileCalls& Files() const;
    /// Writes saveText_ as the local copy and keeps what came of it.
    void WriteLocalCopy();

    platform::CloudSave* cloud_ = nullptr;
    int loadedHandler_ = 0;
    int uploadedHandler_ = 0;
    std::vector<Value> values_;
    std::string saveDir_;
    std::string mainPath_;    ///< <saveDir>/save.json
    std::string backupPath_;  ///< <saveDir>/save.json.bak
    std::string saveText_;    ///< the text of the last save; its buffer is reused
    std::string startupProblem_;
    std::string saveProblem_;
    platform::FileCalls* files_ = nullptr;
    int failedSaves_ = 0;  ///< saves failed in a row
    bool readOnly_ = false;
    bool flush_ = true;
    bool lastSaveOk_ = true;
    bool changedSinceSave_ = true;
    bool changedSinceUpload_ = true;
    bool mayOverwrite_ = true;  ///< false while an unreadable copy could not be moved aside
};

}  // namespace core
