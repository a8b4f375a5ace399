#include "platform/Services.h"

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace platform {

namespace {
/// The records are for tests and debugging; a long session keeps only the newest ones.
template <class T>
void Keep(std::vector<T>& records, T value) {
    constexpr size_t kMax = 4096;
    // Room for all of them is taken once the records are in use, so a long session's memory
    // stays flat rather than growing in steps until the bound.
    if (records.size() == 64) records.reserve(kMax);
    if (records.size() >= kMax) records.erase(records.begin(), records.begin() + kMax / 2);
    records.push_back(std::move(value));
}
}  // namespace

void Analytics::LogEvent(const std::string& name) {
    if (!enabled_) return;
    Keep(events_, name);
    if (path_.empty()) return;
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::ofstream out(path_, std::ios::app);
    if (out) out << nlohmann::json{{"time", now}, {"event", name}}.dump() << "\n";
}

void Vibrator::Vibrate(long milliseconds) {
    Keep(pulses_, milliseconds);
    Pulse(milliseconds);
}

void Browser::OpenURL(const std::string& url) {
    Log::Write("Open page: " + url);
    Keep(opened_, url);
    Open(url);
}

}  // namespace platform
