#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// The instance of a process-wide service that the running game made (core::Services installs
/// its cloud service and its save store for a run), or null. The service's Instance() answers
/// it first, and falls back to one of its own that lives as long as the process (tests, tools).
template <class T>
struct Installed {
    static inline T* instance = nullptr;
};

/// Analytics event sink: appends {"time":..., "event":...} lines to a file in the data folder,
/// only after collection has been enabled. Every event is also kept in memory for tests.
class Analytics {
public:
    void SetFile(const std::string& path) { path_ = path; }
    void EnableCollection(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void LogEvent(const std::string& name);
    const std::vector<std::string>& events() const { return events_; }
    void Clear() { events_.clear(); }

private:
    std::string path_;
    bool enabled_ = false;
    std::vector<std::string> events_;
};

/// The phone's vibrator. The desktop one rumbles a haptic device or game controller when there
/// is one and otherwise does nothing; every request is recorded for tests.
class Vibrator {
public:
    virtual ~Vibrator() = default;
    virtual bool HasVibrator() const { return false; }
    /// Asks for one pulse of the given length in milliseconds.
    void Vibrate(long milliseconds);
    const std::vector<long>& pulses() const { return pulses_; }
    void Clear() { pulses_.clear(); }

protected:
    virtual void Pulse(long) {}

private:
    std::vector<long> pulses_;
};

/// Opens a page in the user's browser. Only addresses that come from the settings are opened;
/// every request is logged and recorded.
class Browser {
public:
    virtual ~Browser() = default;
    void OpenURL(const std::string& url);
    const std::vector<std::string>& opened() const { return opened_; }

protected:
    virtual void Open(const std::string&) {}

private:
    std::vector<std::string> opened_;
};

}  // namespace platform
