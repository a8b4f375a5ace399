#include "platform/Services.h"

#include <chrono>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Log.h"

namespace platform {

void Analytics::LogEvent(const std::string& name) {
    if (!enabled_) return;
    events_.push_back(name);
    if (path_.empty()) return;
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    std::ofstream out(path_, std::ios::app);
    if (out) out << nlohmann::json{{"time", now}, {"event", name}}.dump() << "\n";
}

void Vibrator::Vibrate(long milliseconds) {
    pulses_.push_back(milliseconds);
    Pulse(milliseconds);
}

void Browser::OpenURL(const std::string& url) {
    Log::Write("Open page: " + url);
    opened_.push_back(url);
    Open(url);
}

}  // namespace platform
