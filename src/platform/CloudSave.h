#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// ---------------------------------------------------------------------------------------------
// Crash-safe files

/// What a file is, as FileCalls::Stat tells it.
struct FileInfo {
    bool regular = false;
    bool directory = false;
    long long size = 0;
    unsigned long links = 0;  ///< names the file has
};

/// The file system calls behind the crash-safe files, so that a test or a fuzzer can put a fault
/// in any of them (a full disk, a folder that cannot be written, a flush or a rename that fails).
/// Each has the meaning, the result and the errno of the POSIX call of the same name. The calls
/// may be made from the cloud service's thread: an implementation must be safe for that.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Open(const char* path, int flags, unsigned mode);
    virtual long Read(int fd, void* buffer, std::size_t size);
    virtual long Write(int fd, const void* data, std::size_t size);
    virtual int Fsync(int fd);
    virtual int Ftruncate(int fd, long long size);
    virtual int Fstat(int fd, FileInfo& info);
    virtual int Stat(const char* path, FileInfo& info);
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int Link(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int Mkdir(const char* path, unsigned mode);
    /// The running system's calls (what every file operation uses unless told otherwise).
    static FileCalls& System();
};

/// A file system held in memory, with the calls' meanings, results and errnos: folders, files,
/// hard links, open descriptors. Nothing reaches the disk, so a fuzzer or a test runs as fast as
/// the code it checks, and a test can look at every file the code left. Relative paths are taken
/// from "/" (the only folder there is at first). Safe to call from several threads. An fsync
/// always succeeds; a subclass can put faults in any call as with the system's calls.
class MemoryFiles : public FileCalls {
public:
    MemoryFiles();
    ~MemoryFiles() override;
    int Open(const char* path, int flags, unsigned mode) override;
    long Read(int fd, void* buffer, std::size_t size) override;
    long Write(int fd, const void* data, std::size_t size) override;
    int Fsync(int fd) override;
    int Ftruncate(int fd, long long size) override;
    int Fstat(int fd, FileInfo& info) override;
    int Stat(const char* path, FileInfo& info) override;
    int Close(int fd) override;
    int Rename(const char* from, const char* to) override;
    int Link(const char* from, const char* to) override;
    int Unlink(const char* path) override;
    int Mkdir(const char* path, unsigned mode) override;

    /// Writes a whole file, making the folders it goes in.
    void Put(const std::string& path, std::string_view data);
    /// A file's whole content; nullopt when there is no file of that name.
    std::optional<std::string> Get(const std::string& path) const;
    /// The names (no folder) of the files and folders in a folder, sorted.
    std::vector<std::string> List(const std::string& folder) const;
    /// Everything gone but "/"; descriptors still open stay usable until closed.
    void Clear();
    /// Descriptors open now (a test's check that nothing was left open).
    std::size_t OpenCount() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Makes a folder and every folder above it that is missing (`mkdir -p`). False with `error`
/// when a part cannot be made or is not a folder.
bool MakeFolders(const std::string& folder, std::string& error, FileCalls& files = FileCalls::System());

/// What WriteFileSafely should do besides writing.
struct SafeWriteOptions {
    /// fsync the new file and its folder. Off only for measurements: without it a power loss may
    /// still lose the latest save (a crash of the program alone cannot break the file).
    bool flush = true;
    /// When not empty and the target exists, the target is kept under this path (same folder)
    /// before it is replaced; the previous backup is replaced atomically.
    std::string backupPath;
    /// The file system calls to make (null: the system's).
    FileCalls* files = nullptr;
};

struct SafeWriteResult {
    bool ok = false;
    std::string error;    ///< why the write failed (the old file is then untouched)
    int errorCode = 0;    ///< the errno of the call that failed (0 when none tells)
    std::string warning;  ///< the write succeeded but the backup could not be made
};

/// Replaces `path` by `data` so that a crash or power loss at any moment leaves either the old or
/// the new file, never a mix: writes `path`.tmp, flushes it, keeps the old file as the backup,
/// renames the temp over `path` and flushes the folder. Reports success only once the new file
/// holds all of `data` under `path`.
SafeWriteResult WriteFileSafely(const std::string& path, std::string_view data,
                                const SafeWriteOptions& options = {});

/// Reads a whole file of at most `maxBytes` bytes. False (with `error`) when it is missing,
/// unreadable or larger.
bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out,
                   std::string& error, FileCalls& files = FileCalls::System());

/// Moves a damaged file aside to `<stem>-<UTC time>[-n]<extension>` in its folder, never
/// replacing an existing file. Returns the new file name (no folder), or "" with `error` set.
std::string MoveAside(const std::string& path, const std::string& stem,
                      const std::string& extension, std::string& error,
                      FileCalls& files = FileCalls::System());

// ---------------------------------------------------------------------------------------------
// Events

/// A completion event with any number of handlers. Handlers may add or remove handlers (also
/// themselves) while the event is being delivered; such changes apply from the next delivery.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    /// Returns an id for Remove().
    int Add(Handler handler) {
        handlers_.emplace_back(++lastId_, std::make_shared<Handler>(std::move(handler)));
        return lastId_;
    }
    void Remove(int id) {
        std::erase_if(handlers_, [id](const auto& h) { return h.first == id; });
    }
    bool Empty() const { return handlers_.empty(); }
    void Clear() { handlers_.clear(); }
    void operator()(Args... args) const {
        auto snapshot = handlers_;  // a handler may change the list while we deliver
        for (const auto& [id, handler] : snapshot)
            if (*handler) (*handler)(args...);
    }

private:
    std::vector<std::pair<int, std::shared_ptr<Handler>>> handlers_;
    int lastId_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Cloud save

/// The phone's cloud-save and sign-in service, played on the desktop by a folder that stands
/// for the player's cloud (a folder synced by the player's own tool, or any path). "Signed in"
/// means the folder exists or can be created and is writable.
///
/// The service knows nothing of the game's keys: it stores one opaque text (the file
/// `cloud-save.json` in the folder, replaced crash-safely) and returns it as its user reads it:
/// as a JSON document, unless the user sets a reader of its own (the save store reads its keys
/// straight from the text). Transfers, and the reading of a loaded copy, run on a background
/// thread so that no call blocks on the folder; every completion event is delivered on the main
/// thread by Pump(), which the engine calls once at the start of each frame, so an event never
/// fires inside the call that caused it.
class CloudSave {
public:
    using Document = nlohmann::ordered_json;
    /// What a load made of the cloud copy's text: the base of each reader's own kind of copy.
    struct Copy {
        virtual ~Copy() = default;
    };
    /// The copy as a JSON document: what a load makes of it while no reader is set. Defined
    /// in platform/CloudDocument.h, for the files that read it (it holds the whole document).
    struct DocumentCopy;
    /// Makes a copy from the cloud copy's text, on the service's thread: a plain function that
    /// touches nothing but its arguments. Null, with `why` set, when the text is not a copy.
    using Reader = std::unique_ptr<Copy> (*)(std::string_view text, std::string& why);
    static constexpr const char* kCopyFileName = "cloud-save.json";
    /// A cloud copy larger than this is treated as unreadable.
    static constexpr std::size_t kMaxCopyBytes = 16u << 20;

    CloudSave();
    /// Finishes the transfers already asked for (an upload is never dropped at exit).
    ~CloudSave();
    CloudSave(const CloudSave&) = delete;
    CloudSave& operator=(const CloudSave&) = delete;

    /// The one service of the running game.
    static CloudSave& Instance();

    /// The cloud folder chosen by the player (command line or settings). Signs out.
    void SetFolder(const std::string& folder);
    /// The folder used when none was chosen (the save store passes `<save folder>/cloud`).
    void SetDefaultFolder(const std::string& folder);
    /// The folder in use: the chosen one, else the default; "" when neither is known.
    const std::string& Folder() const;
    /// Full path of the cloud copy in the folder in use.
    const std::string& CopyPath() const { return copyPath_; }

    /// Off makes every sign-in fail and signs out, as on a phone without network. On by default.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    /// On (the default), Pump() first waits for the transfers asked for before it, so that an
    /// event always arrives in the frame after its request and a run is the same every time.
    /// Off, Pump() delivers only what has finished and never waits (a slow folder then cannot
    /// hold up a frame).
    void SetWaitInPump(bool wait) { waitInPump_ = wait; }

    /// On: every transfer runs on the thread that asks for it, before the call returns, with no
    /// background thread (the fuzzer and tests, which would only wait for the thread). Events
    /// still come in the next Pump(), never inside the call. Waits for the transfers already
    /// asked for.
    void SetRunOnCallerThread(bool here);

    /// Starts the service; onInitialised follows in a later frame. With autoSignIn it signs in
    /// at once; with autoLoad a load follows the sign-in and onLoaded fires (false when the
    /// sign-in failed).
    void Initialise(bool autoSignIn = true, bool autoLoad = true);
    bool IsInitialised() const { return initialised_; }
    /// Signs in now; with autoLoad a load follows and onLoaded fires in a later frame, false
    /// when the sign-in failed. Returns whether the player is signed in.
    bool SignIn(bool autoLoad = true);
    void SignOut() { signedIn_ = false; }
    bool IsSignedIn() const { return signedIn_ && enabled_; }

    /// Stores the document as the player's cloud copy, in the background; onUploaded follows.
    /// An upload not yet started is replaced by a newer one. False (and no event) when not
    /// signed in.
    bool Upload(Document document);
    /// The same with the document already as text (the save store writes its text once for
    /// both copies). The text is stored as it is.
    bool UploadText(std::string text);
    /// Fetches the cloud copy in the background; onLoaded follows in a later frame, false when
    /// not signed in or the copy is unreadable or refused by the reader (by default: not JSON).
    /// A signed-in folder without a copy is a success with no copy.
    void RequestLoad();
    /// How the loads asked for from now on read the copy; null for the JSON document.
    void SetReader(Reader reader) { reader_ = reader; }
    /// The file system calls of the sign-in and of the transfers asked for from now on (null:
    /// the system's); tests and fuzzers keep the cloud folder in memory. They must outlive
    /// the service.
    void SetFileCalls(FileCalls* files) { files_ = files; }

    /// Delivers the events of finished transfers, oldest first. Main thread, once per frame.
    void Pump();
    /// Blocks until every transfer asked for so far has finished (shutdown, tests).
    void WaitIdle();

    Event<> onInitialised;
    /// (success, the cloud copy as the reader made it). The copy is null on failure, and on a
    /// success when the folder holds no copy yet (a new player: nothing to merge).
    Event<bool, const Copy*> onLoaded;
    Event<bool> onUploaded;

private:
    struct Worker;
    bool CheckFolder(std::string& why) const;
    FileCalls& Files() const { return files_ ? *files_ : FileCalls::System(); }
    void FolderChanged();
    void QueueLoad(bool mayRead);

    std::string chosenFolder_;
    std::string defaultFolder_;
    std::string copyPath_;  ///< of the folder in use
    bool enabled_ = true;
    bool waitInPump_ = true;
    bool initialised_ = false;
    bool signedIn_ = false;
    Reader reader_ = nullptr;
    FileCalls* files_ = nullptr;
    std::unique_ptr<Worker> worker_;
};

}  // namespace platform
