#include "platform/CloudSave.h"
#include "platform/CloudDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Log.h"
#include "platform/Services.h"

namespace platform {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// The system's file calls

namespace {
void Fill(const struct stat& st, FileInfo& info) {
    info.regular = S_ISREG(st.st_mode);
    info.directory = S_ISDIR(st.st_mode);
    info.size = static_cast<long long>(st.st_size);
    info.links = static_cast<unsigned long>(st.st_nlink);
}
}  // namespace

int FileCalls::Open(const char* path, int flags, unsigned mode) {
    return ::open(path, flags, static_cast<mode_t>(mode));
}
long FileCalls::Read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
long FileCalls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int FileCalls::Fsync(int fd) { return ::fsync(fd); }
int FileCalls::Ftruncate(int fd, long long size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
int FileCalls::Fstat(int fd, FileInfo& info) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    Fill(st, info);
    return 0;
}
int FileCalls::Stat(const char* path, FileInfo& info) {
    struct stat st {};
    if (::stat(path, &st) != 0) return -1;
    Fill(st, info);
    return 0;
}
int FileCalls::Close(int fd) { return ::close(fd); }
int FileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileCalls::Link(const char* from, const char* to) { return ::link(from, to); }
int FileCalls::Unlink(const char* path) { return ::unlink(path); }
int FileCalls::Mkdir(const char* path, unsigned mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }

FileCalls& FileCalls::System() {
    // Never destroyed: the cloud thread and the last save at exit may still call it while the
    // process's statics are being torn down.
    static FileCalls* const calls = new FileCalls;
    return *calls;
}

namespace {

std::string ErrnoText() { return std::strerror(errno); }

std::string FolderOf(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

/// Why a write failed, with the errno of the call that failed kept beside the words.
struct Failure {
    std::string& text;
    int& code;
    void Set(const std::string& what) {
        code = errno;
        text = what + ": " + ErrnoText();
    }
};

bool WriteAll(FileCalls& files, int fd, std::string_view data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        long n = files.Write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {  // a write that takes nothing and says no more is a full disk
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

/// Writes a new file (replacing any file of that name) and optionally flushes it.
bool WriteNewFile(FileCalls& files, const std::string& path, std::string_view data, bool flush,
                  Failure failure) {
    int fd = files.Open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure.Set("cannot create " + path);
        return false;
    }
    bool ok = WriteAll(files, fd, data) && (!flush || files.Fsync(fd) == 0);
    if (!ok) failure.Set("cannot write " + path);
    if (files.Close(fd) != 0 && ok) {
        ok = false;
        failure.Set("cannot write " + path);
    }
    if (!ok) {
        const int saved = errno;
        files.Unlink(path.c_str());
        errno = saved;
    }
    return ok;
}

/// Writes the temporary file of a save over the oldest copy, which the save drops anyway: that
/// file (`spare`, the backup) is renamed to `temp` and overwritten in place. Replacing a file by a
/// new one makes the file system free one and allocate another on every save, which on some disks
/// costs several times the rest of the save. False, with nothing written and the spare unchanged
/// or gone, when the spare cannot be used this way: then the caller writes a new file.
bool OverwriteSpare(FileCalls& files, const std::string& spare, const std::string& temp,
                    std::string_view data, bool flush) {
    if (files.Rename(spare.c_str(), temp.c_str()) != 0) return false;
    // Only a plain file that no other name shares (never the current save itself, which it is
    // for a moment while a save links the backup) may be written over.
    int fd = files.Open(temp.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    FileInfo info;
    if (!(fd >= 0 && files.Fstat(fd, info) == 0 && info.regular && info.links == 1)) {
        if (fd >= 0) files.Close(fd);
        // Nothing written yet: the spare goes back under its own name.
        if (files.Rename(temp.c_str(), spare.c_str()) != 0) files.Unlink(temp.c_str());
        return false;
    }
    bool ok = WriteAll(files, fd, data) &&
              files.Ftruncate(fd, static_cast<long long>(data.size())) == 0 &&
              (!flush || files.Fsync(fd) == 0);
    if (files.Close(fd) != 0) ok = false;
    if (!ok) files.Unlink(temp.c_str());  // removes this name only
    return ok;
}

bool FlushFolder(FileCalls& files, const std::string& folder) {
    int fd = files.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = files.Fsync(fd) == 0;
    files.Close(fd);
    return ok;
}

/// Keeps the current file under the backup name: a hard link where the file system has them
/// (cheap, and the data were flushed when that file was written), else a flushed copy. The
/// backup is first made under a temporary name so that an old backup is replaced atomically.
/// Returns false with an empty `error` when there is no current file to keep.
bool MakeBackup(FileCalls& files, const std::string& path, const std::string& backupPath,
                bool flush, std::string& error) {
    const std::string temp = backupPath + ".tmp";
    // The temporary name is normally free; only a save cut off at this point leaves it behind.
    bool linked = files.Link(path.c_str(), temp.c_str()) == 0;
    if (!linked && errno == EEXIST) {
        files.Unlink(temp.c_str());
        linked = files.Link(path.c_str(), temp.c_str()) == 0;
    }
    if (!linked) {
        if (errno == ENOENT) return false;  // nothing saved yet: nothing to keep
        std::string data;
        if (!ReadWholeFile(path, std::size_t(1) << 30, data, error, files)) return false;
        int code = 0;
        if (!WriteNewFile(files, temp, data, flush, Failure{error, code})) return false;
    }
    if (files.Rename(temp.c_str(), backupPath.c_str()) != 0) {
        error = "cannot keep the backup " + backupPath + ": " + ErrnoText();
        files.Unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

}  // namespace

SafeWriteResult WriteFileSafely(const std::string& path, std::string_view data,
                                const SafeWriteOptions& options) {
    FileCalls& files = options.files ? *options.files : FileCalls::System();
    SafeWriteResult result;
    Failure failure{result.error, result.errorCode};
    const std::string temp = path + ".tmp";
    const std::string& backup = options.backupPath;
    // The backup is recycled only while the current file is there: when it is missing, the
    // backup may be the only copy left.
    FileInfo current;
    const bool hasCurrent = files.Stat(path.c_str(), current) == 0 && current.regular;
    const bool recycled =
        !backup.empty() && hasCurrent && OverwriteSpare(files, backup, temp, data, options.flush);
    // A save that fails after the spare was written over still leaves a backup: the current
    // file, which it shares by a second name.
    const auto keepBackup = [&] {
        FileInfo info;
        if (!backup.empty() && hasCurrent && files.Stat(backup.c_str(), info) != 0) {
            const int saved = errno;
            files.Link(path.c_str(), backup.c_str());
            errno = saved;
        }
    };
    if (!recycled && !WriteNewFile(files, temp, data, options.flush, failure)) {
        keepBackup();
        return result;
    }

    if (!backup.empty() && hasCurrent) {
        // The current file becomes the backup under a second name, where the backup's name is
        // free (it was recycled); otherwise the backup is replaced the long way.
        std::string why;
        if (!(recycled && files.Link(path.c_str(), backup.c_str()) == 0) &&
            !MakeBackup(files, path, backup, options.flush, why))
            result.warning = why;
    }
    if (files.Rename(temp.c_str(), path.c_str()) != 0) {
        failure.Set("cannot replace " + path);
        files.Unlink(temp.c_str());
        keepBackup();
        return result;
    }
    // The rename is only durable once the folder itself is on disk.
    if (options.flush && !FlushFolder(files, FolderOf(path)))
        result.warning = "cannot flush the folder of " + path + ": " + ErrnoText();
    result.ok = true;
    return result;
}

bool ReadWholeFile(const std::string& path, std::size_t maxBytes, std::string& out,
                   std::string& error, FileCalls& files) {
    out.clear();
    int fd = files.Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = errno == ENOENT ? "there is no file " + path
                                : "cannot open " + path + ": " + ErrnoText();
        return false;
    }
    FileInfo info;
    const bool known = files.Fstat(fd, info) == 0;
    if (known && !info.regular) {
        files.Close(fd);
        error = path + " is not a file";
        return false;
    }
    if (known && info.size > 0 && static_cast<unsigned long long>(info.size) > maxBytes) {
        files.Close(fd);
        error = path + " is too large";
        return false;
    }
    // Straight into `out` (whose buffer the caller may reuse): room for the whole file and one
    // byte more, so that the read which finds the end needs no more room; grown only when the
    // file grows while we read (or tells no size).
    const std::size_t most = std::max(maxBytes, maxBytes + 1);  // one byte past the limit
    std::size_t used = 0;
    out.resize(static_cast<std::size_t>(known ? std::max<long long>(info.size, 0) : 0) + 1);
    for (;;) {
        if (used == out.size()) out.resize(std::min(out.size() * 2, most));
        long n = files.Read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "cannot read " + path + ": " + ErrnoText();
            files.Close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        if (used > maxBytes) {  // it grew while we read
            files.Close(fd);
            error = path + " is too large";
            out.clear();
            return false;
        }
    }
    files.Close(fd);
    out.resize(used);
    return true;
}

std::string MoveAside(const std::string& path, const std::string& stem,
                      const std::string& extension, std::string& error, FileCalls& files) {
    const fs::path folder = FolderOf(path);
    const std::string stamp = UtcStamp();
    for (int n = 1; n < 1000; ++n) {
        std::string name = stem + "-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + extension;
        const std::string target = (folder / name).string();
        // link() refuses an existing target, so no earlier file can ever be replaced.
        if (files.Link(path.c_str(), target.c_str()) == 0) {
            files.Unlink(path.c_str());
            FlushFolder(files, folder.string());
            return name;
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: check, then rename (nobody else writes here).
        FileInfo info;
        if (files.Stat(target.c_str(), info) == 0) continue;
        if (files.Rename(path.c_str(), target.c_str()) == 0) {
            FlushFolder(files, folder.string());
            return name;
        }
        error = "cannot rename " + path + ": " + ErrnoText();
        return "";
    }
    error = "too many damaged files beside " + path;
    return "";
}

// ---------------------------------------------------------------------------------------------
// The file system in memory

struct MemoryFiles::State {
    struct Node {
        bool folder = false;
        std::string data;
        unsigned long links = 1;
    };
    struct Handle {
        std::shared_ptr<Node> node;
        std::size_t at = 0;
        bool read = false;
        bool write = false;
        bool append = false;
    };
    mutable std::mutex mutex;
    std::map<std::string, std::shared_ptr<Node>> nodes;  ///< by normalised absolute path
    std::map<int, Handle> handles;
    int nextFd = 3;

    State() { Reset(); }
    void Reset() {
        nodes.clear();
        nodes["/"] = std::make_shared<Node>(Node{true, {}, 1});
    }

    /// The path from "/" with no empty, "." or ".." parts and no trailing "/" (a ".." above
    /// "/" stays at "/"), worked out on the text alone: every call makes one, and a path
    /// object's parts cost more than the rest of most calls.
    static std::string Normal(const char* path) {
        std::string out;
        std::string_view rest(path ? path : "");
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string_view part = rest.substr(0, slash);
            rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
            if (part.empty() || part == ".") continue;
            if (part == "..") {
                out.resize(out.rfind('/') == std::string::npos ? 0 : out.rfind('/'));
                continue;
            }
            out += '/';
            out += part;
        }
        return out.empty() ? std::string("/") : out;
    }
    static std::string Parent(const std::string& normal) {
        const std::size_t slash = normal.rfind('/');
        return slash == 0 ? std::string("/") : normal.substr(0, slash);
    }
    std::shared_ptr<Node> Find(const std::string& normal) const {
        auto it = nodes.find(normal);
        return it == nodes.end() ? nullptr : it->second;
    }
    /// 0 when the folder a new name goes in is there; else the errno.
    int ParentError(const std::string& normal) const {
        auto parent = Find(Parent(normal));
        if (!parent) return ENOENT;
        return parent->folder ? 0 : ENOTDIR;
    }
    bool HasChildren(const std::string& normal) const {
        const std::string prefix = normal == "/" ? normal : normal + "/";
        auto it = nodes.upper_bound(normal);
        return it != nodes.end() && it->first.rfind(prefix, 0) == 0;
    }
    static void Fill(const Node& n, FileInfo& info) {
        info.regular = !n.folder;
        info.directory = n.folder;
        info.size = static_cast<long long>(n.data.size());
        info.links = n.links;
    }
};

namespace {
int Failed(int error) {
    errno = error;
    return -1;
}
}  // namespace

MemoryFiles::MemoryFiles() : state_(std::make_unique<State>()) {}
MemoryFiles::~MemoryFiles() = default;

int MemoryFiles::Open(const char* path, int flags, unsigned) {
    std::lock_guard lock(state_->mutex);
    const std::string name = State::Normal(path);
    auto node = state_->Find(name);
    const int access = flags & O_ACCMODE;
    if (node && (flags & O_CREAT) && (flags & O_EXCL)) return Failed(EEXIST);
    if (!node) {
        if (!(flags & O_CREAT)) return Failed(ENOENT);
        if (int e = state_->ParentError(name)) return Failed(e);
        node = std::make_shared<State::Node>();
        state_->nodes[name] = node;
    }
    if (node->folder && access != O_RDONLY) return Failed(EISDIR);
    if (!node->folder && (flags & O_DIRECTORY)) return Failed(ENOTDIR);
    if ((flags & O_TRUNC) && access != O_RDONLY) node->data.clear();
    State::Handle h;
    h.node = node;
    h.read = access == O_RDONLY || access == O_RDWR;
    h.write = access == O_WRONLY || access == O_RDWR;
    h.append = (flags & O_APPEND) != 0;
    const int fd = state_->nextFd++;
    state_->handles[fd] = std::move(h);
    return fd;
}

long MemoryFiles::Read(int fd, void* buffer, std::size_t size) {
    std::lock_guard lock(state_->mutex);
    auto it = state_->handles.find(fd);
    if (it == state_->handles.end() || !it->second.read) return Failed(EBADF);
    State::Handle& h = it->second;
    if (h.node->folder) return Failed(EISDIR);
    const std::string& data = h.node->data;
    const std::size_t n = h.at >= data.size() ? 0 : std::min(size, data.size() - h.at);
    if (n > 0) std::memcpy(buffer, data.data() + h.at, n);
    h.at += n;
    return static_cast<long>(n);
}

long MemoryFiles::Write(int fd, const void* data, std::size_t size) {
    std::lock_guard lock(state_->mutex);
    auto it = state_->handles.find(fd);
    if (it == state_->handles.end() || !it->second.write) return Failed(EBADF);
    State::Handle& h = it->second;
    std::string& text = h.node->data;
    if (h.append) h.at = text.size();
    if (text.size() < h.at + size) text.resize(h.at + size, '\0');
    if (size > 0) std::memcpy(text.data() + h.at, data, size);
    h.at += size;
    return static_cast<long>(size);
}

int MemoryFiles::Fsync(int fd) {
    std::lock_guard lock(state_->mutex);
    return state_->handles.count(fd) ? 0 : Failed(EBADF);
}

int MemoryFiles::Ftruncate(int fd, long long size) {
    std::lock_guard lock(state_->mutex);
    auto it = state_->handles.find(fd);
    if (it == state_->handles.end() || !it->second.write) return Failed(EBADF);
    if (size < 0) return Failed(EINVAL);
    it->second.node->data.resize(static_cast<std::size_t>(size), '\0');
    return 0;
}

int MemoryFiles::Fstat(int fd, FileInfo& info) {
    std::lock_guard lock(state_->mutex);
    auto it = state_->handles.find(fd);
    if (it == state_->handles.end()) return Failed(EBADF);
    State::Fill(*it->second.node, info);
    return 0;
}

int MemoryFiles::Stat(const char* path, FileInfo& info) {
    std::lock_guard lock(state_->mutex);
    const std::string name = State::Normal(path);
    auto node = state_->Find(name);
    if (!node) return Failed(state_->ParentError(name) == ENOTDIR ? ENOTDIR : ENOENT);
    State::Fill(*node, info);
    return 0;
}

int MemoryFiles::Close(int fd) {
    std::lock_guard lock(state_->mutex);
    return state_->handles.erase(fd) ? 0 : Failed(EBADF);
}

int MemoryFiles::Rename(const char* from, const char* to) {
    std::lock_guard lock(state_->mutex);
    const std::string a = State::Normal(from), b = State::Normal(to);
    auto node = state_->Find(a);
    if (!node) return Failed(ENOENT);
    if (int e = state_->ParentError(b)) return Failed(e);
    if (a == b) return 0;
    if (node->folder && b.rfind(a + "/", 0) == 0) return Failed(EINVAL);
    if (auto target = state_->Find(b)) {
        if (target == node) return 0;  // two names of one file: nothing happens
        if (target->folder && state_->HasChildren(b)) return Failed(ENOTEMPTY);
        if (target->folder && !node->folder) return Failed(EISDIR);
        if (!target->folder && node->folder) return Failed(ENOTDIR);
        --target->links;
    }
    state_->nodes[b] = node;
    state_->nodes.erase(a);
    if (node->folder) {  // everything below moves with it
        std::vector<std::pair<std::string, std::shared_ptr<State::Node>>> below;
        const std::string prefix = a + "/";
        for (auto it = state_->nodes.lower_bound(prefix); it != state_->nodes.end() && it->first.rfind(prefix, 0) == 0;)
            below.emplace_back(b + it->first.substr(a.size()), it->second), it = state_->nodes.erase(it);
        for (auto& entry : below) state_->nodes[entry.first] = std::move(entry.second);
    }
    return 0;
}

int MemoryFiles::Link(const char* from, const char* to) {
    std::lock_guard lock(state_->mutex);
    const std::string a = State::Normal(from), b = State::Normal(to);
    auto node = state_->Find(a);
    if (!node) return Failed(ENOENT);
    if (node->folder) return Failed(EPERM);
    if (state_->Find(b)) return Failed(EEXIST);
    if (int e = state_->ParentError(b)) return Failed(e);
    state_->nodes[b] = node;
    ++node->links;
    return 0;
}

int MemoryFiles::Unlink(const char* path) {
    std::lock_guard lock(state_->mutex);
    const std::string name = State::Normal(path);
    auto node = state_->Find(name);
    if (!node) return Failed(state_->ParentError(name) == ENOTDIR ? ENOTDIR : ENOENT);
    if (node->folder) return Failed(EISDIR);
    --node->links;
    state_->nodes.erase(name);
    return 0;
}

int MemoryFiles::Mkdir(const char* path, unsigned) {
    std::lock_guard lock(state_->mutex);
    const std::string name = State::Normal(path);
    if (state_->Find(name)) return Failed(EEXIST);
    if (int e = state_->ParentError(name)) return Failed(e);
    state_->nodes[name] = std::make_shared<State::Node>(State::Node{true, {}, 1});
    return 0;
}

void MemoryFiles::Put(const std::string& path, std::string_view data) {
    std::string error;
    MakeFolders(State::Parent(State::Normal(path.c_str())), error, *this);
    std::lock_guard lock(state_->mutex);
    auto& node = state_->nodes[State::Normal(path.c_str())];
    if (node && !node->folder) {
        node->data.assign(data);
    } else {
        node = std::make_shared<State::Node>(State::Node{false, std::string(data), 1});
    }
}

std::optional<std::string> MemoryFiles::Get(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    auto node = state_->Find(State::Normal(path.c_str()));
    if (!node || node->folder) return std::nullopt;
    return node->data;
}

std::vector<std::string> MemoryFiles::List(const std::string& folder) const {
    std::lock_guard lock(state_->mutex);
    const std::string name = State::Normal(folder.c_str());
    const std::string prefix = name == "/" ? name : name + "/";
    std::vector<std::string> out;
    for (auto it = state_->nodes.lower_bound(prefix); it != state_->nodes.end() && it->first.rfind(prefix, 0) == 0; ++it) {
        const std::string rest = it->first.substr(prefix.size());
        if (!rest.empty() && rest.find('/') == std::string::npos) out.push_back(rest);
    }
    return out;  // the map keeps them sorted
}

void MemoryFiles::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->Reset();
}

std::size_t MemoryFiles::OpenCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->handles.size();
}

bool MakeFolders(const std::string& folder, std::string& error, FileCalls& files) {
    if (folder.empty()) return true;
    fs::path path = fs::path(folder).lexically_normal();
    fs::path built;
    for (const fs::path& part : path) {
        built /= part;
        if (part.empty()) continue;
        FileInfo info;
        if (files.Stat(built.c_str(), info) == 0) {
            if (info.directory) continue;
            error = built.string() + " is not a folder";
            return false;
        }
        if (files.Mkdir(built.c_str(), 0755) != 0 && errno != EEXIST) {
            error = "cannot make the folder " + built.string() + ": " + ErrnoText();
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

/// The reader of a service without one of its own: the copy as a JSON document.
std::unique_ptr<CloudSave::Copy> ReadDocument(std::string_view text, std::string& why) {
    auto copy = std::make_unique<CloudSave::DocumentCopy>();
    copy->document = CloudSave::Document::parse(text.begin(), text.end(), nullptr,
                                                /*allow_exceptions=*/false);
    if (!copy->document.is_discarded()) return copy;
    why = "the cloud copy is not valid JSON";
    return nullptr;
}

}  // namespace

struct CloudSave::Worker {
    enum class Kind { Initialised, Load, Upload };
    struct Job {
        Kind kind = Kind::Load;
        std::string path;      ///< the cloud copy
        bool mayRead = false;  ///< a load asked for while signed in
        Reader reader = nullptr;
        FileCalls* files = nullptr;  ///< never null once submitted
        Document document;
        bool asText = false;  ///< an upload of `text` rather than of `document`
        std::string text;
    };
    struct Result {
        Kind kind = Kind::Load;
        bool ok = false;
        std::unique_ptr<Copy> copy;
        std::string note;  ///< why it failed
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<Job> jobs;
    std::vector<Result> results;
    uint64_t submitted = 0;
    uint64_t completed = 0;
    bool stop = false;
    bool here = false;  ///< run each job in Submit, on the caller's thread
    std::thread thread;
    /// The text of the last copy loaded: its buffer serves the next load (the thread that runs
    /// the jobs only).
    std::string loadedText;
    static constexpr std::size_t kKeptTextBytes = 1u << 18;

    ~Worker() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }

    void Submit(Job job, FileCalls& files) {
        job.files = &files;
        if (here) {
            Result result = Execute(std::move(job));
            std::lock_guard lock(mutex);
            results.push_back(std::move(result));
            ++submitted;
            ++completed;
            return;
        }
        {
            std::lock_guard lock(mutex);
            // Only the newest document matters: a waiting upload is replaced, not repeated.
            if (job.kind == Kind::Upload && !jobs.empty() && jobs.back().kind == Kind::Upload) {
                jobs.back() = std::move(job);
            } else {
                jobs.push_back(std::move(job));
                ++submitted;
            }
            if (!thread.joinable()) thread = std::thread([this] { Run(); });
        }
        wake.notify_one();
    }

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stop || !jobs.empty(); });
            if (jobs.empty()) return;  // stopping, and every job is done
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            Result result = Execute(std::move(job));
            lock.lock();
            results.push_back(std::move(result));
            ++completed;
            // Told with the lock released, so that the main thread, woken, does not find it
            // still held.
            lock.unlock();
            finished.notify_all();
            lock.lock();
        }
    }

    // Runs on the worker thread: touches only the job and its own buffer, never the service or
    // the log.
    Result Execute(Job job) {
        Result r;
        r.kind = job.kind;
        switch (job.kind) {
            case Kind::Initialised:
                r.ok = true;
                break;
            case Kind::Upload: {
                // Text that is not UTF-8 is written as U+FFFD: an upload never throws here.
                if (!job.asText)
                    job.text = job.document.dump(1, '\t', false, Document::error_handler_t::replace);
                SafeWriteOptions options;
                options.files = job.files;
                SafeWriteResult w = WriteFileSafely(job.path, job.text, options);
                r.ok = w.ok;
                r.note = w.ok ? w.warning : w.error;
                break;
            }
            case Kind::Load: {
                if (!job.mayRead) {
                    r.note = "not signed in";
                    break;
                }
                // A reachable folder without a copy is a new player's cloud: the sign-in
                // worked and there is nothing to merge.
                FileInfo info;
                if (job.files->Stat(job.path.c_str(), info) != 0 && errno == ENOENT &&
                    job.files->Stat(FolderOf(job.path).c_str(), info) == 0 && info.directory) {
                    r.ok = true;
                    break;
                }
                if (!ReadWholeFile(job.path, kMaxCopyBytes, loadedText, r.note, *job.files)) break;
                r.copy = (job.reader ? job.reader : ReadDocument)(loadedText, r.note);
                r.ok = r.copy != nullptr;
                // A save is a few kilobytes: a huge text that came along is not kept.
                if (loadedText.capacity() > kKeptTextBytes) std::string().swap(loadedText);
                break;
            }
        }
        return r;
    }
};

CloudSave::CloudSave() : worker_(std::make_unique<Worker>()) {}
CloudSave::~CloudSave() = default;

CloudSave& CloudSave::Instance() {
    if (CloudSave* run = Installed<CloudSave>::instance) return *run;  // the run's (core::Services)
    static CloudSave instance;
    return instance;
}

void CloudSave::SetFolder(const std::string& folder) {
    chosenFolder_ = folder;
    signedIn_ = false;
    FolderChanged();
}

void CloudSave::SetDefaultFolder(const std::string& folder) {
    if (defaultFolder_ != folder && chosenFolder_.empty()) signedIn_ = false;
    defaultFolder_ = folder;
    FolderChanged();
}

void CloudSave::FolderChanged() {
    copyPath_ = Folder().empty() ? std::string() : (fs::path(Folder()) / kCopyFileName).string();
}

const std::string& CloudSave::Folder() const {
    return chosenFolder_.empty() ? defaultFolder_ : chosenFolder_;
}

void CloudSave::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) signedIn_ = false;
}

bool CloudSave::CheckFolder(std::string& why) const {
    if (!enabled_) {
        why = "the cloud service is switched off";
        return false;
    }
    const std::string& folder = Folder();
    if (folder.empty()) {
        why = "no cloud folder is set";
        return false;
    }
    FileCalls& files = Files();
    std::string error;
    FileInfo info;
    if (!MakeFolders(folder, error, files) || files.Stat(folder.c_str(), info) != 0 || !info.directory) {
        why = "the cloud folder " + folder + " cannot be created";
        return false;
    }
    // Writable is what matters, and only trying tells (permissions, read-only mounts, quotas).
    const std::string probe = (fs::path(folder) / ".signin-probe").string();
    int code = 0;
    if (!WriteNewFile(files, probe, "ok", false, Failure{error, code})) {
        why = "the cloud folder " + folder + " is not writable";
        return false;
    }
    files.Unlink(probe.c_str());
    return true;
}

void CloudSave::QueueLoad(bool mayRead) {
    Worker::Job job;
    job.kind = Worker::Kind::Load;
    job.path = CopyPath();
    job.mayRead = mayRead;
    job.reader = reader_;
    worker_->Submit(std::move(job), Files());
}

void CloudSave::Initialise(bool autoSignIn, bool autoLoad) {
    initialised_ = true;
    Worker::Job job;
    job.kind = Worker::Kind::Initialised;
    worker_->Submit(std::move(job), Files());
    if (autoSignIn) SignIn(autoLoad);
}

bool CloudSave::SignIn(bool autoLoad) {
    std::string why;
    signedIn_ = CheckFolder(why);
    if (!signedIn_) Log::Write("Cloud sign-in failed: " + why);
    if (autoLoad) QueueLoad(signedIn_);
    return signedIn_;
}

bool CloudSave::Upload(Document document) {
    if (!IsSignedIn()) return false;
    Worker::Job job;
    job.kind = Worker::Kind::Upload;
    job.path = CopyPath();
    job.document = std::move(document);
    worker_->Submit(std::move(job), Files());
    return true;
}

bool CloudSave::UploadText(std::string text) {
    if (!IsSignedIn()) return false;
    Worker::Job job;
    job.kind = Worker::Kind::Upload;
    job.path = CopyPath();
    job.asText = true;
    job.text = std::move(text);
    worker_->Submit(std::move(job), Files());
    return true;
}

void CloudSave::RequestLoad() { QueueLoad(IsSignedIn()); }

void CloudSave::Pump() {
    std::vector<Worker::Result> ready;
    {
        std::unique_lock lock(worker_->mutex);
        if (waitInPump_) {
            const uint64_t target = worker_->submitted;
            worker_->finished.wait(lock, [&] { return worker_->completed >= target; });
        }
        ready.swap(worker_->results);
    }
    for (const auto& r : ready) {
        switch (r.kind) {
            case Worker::Kind::Initialised:
                onInitialised();
                break;
            case Worker::Kind::Load:
                if (!r.ok) Log::Debug("Cloud load failed: " + r.note);
                onLoaded(r.ok, r.copy.get());
                break;
            case Worker::Kind::Upload:
                if (!r.ok) Log::Write("Cloud upload failed: " + r.note);
                else if (!r.note.empty()) Log::Write("Cloud upload: " + r.note);
                onUploaded(r.ok);
                break;
        }
    }
}

void CloudSave::SetRunOnCallerThread(bool here) {
    // The thread's last job must be done before this thread may use the loaded text's buffer.
    WaitIdle();
    worker_->here = here;
}

void CloudSave::WaitIdle() {
    std::unique_lock lock(worker_->mutex);
    const uint64_t target = worker_->submitted;
    worker_->finished.wait(lock, [&] { return worker_->completed >= target; });
}

}  // namespace platform
