#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace core {

/// A list of handlers that a piece of the game announces something to, without knowing who
/// listens. Handlers run in the order they connected. A handler connected while a signal is
/// being sent hears the next one; a handler disconnected while it is being sent (say, its
/// object was destroyed by an earlier handler) is not called any more.
template <class... Args>
class Signal {
    struct Slot {
        uint64_t id;
        std::shared_ptr<std::function<void(Args...)>> fn;
    };
    struct State {
        uint64_t nextId = 1;
        std::vector<Slot> slots;
    };

public:
    /// Keeps a handler connected while it lives: destroying (or Disconnect()ing) it disconnects.
    /// Safe to outlive the signal.
    class Connection {
    public:
        Connection() = default;
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        Connection(Connection&& o) noexcept : state_(std::move(o.state_)), id_(std::exchange(o.id_, 0)) {}
        Connection& operator=(Connection&& o) noexcept {
            if (this != &o) {
                Disconnect();
                state_ = std::move(o.state_);
                id_ = std::exchange(o.id_, 0);
            }
            return *this;
        }
        ~Connection() { Disconnect(); }

        void Disconnect() {
            if (auto s = state_.lock())
                std::erase_if(s->slots, [this](const Slot& slot) { return slot.id == id_; });
            state_.reset();
            id_ = 0;
        }
        bool connected() const {
            auto s = state_.lock();
            if (!s) return false;
            for (const auto& slot : s->slots)
                if (slot.id == id_) return true;
            return false;
        }

    private:
        friend class Signal;
        Connection(std::weak_ptr<State> state, uint64_t id) : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        uint64_t id_ = 0;
    };

    [[nodiscard]] Connection Connect(std::function<void(Args...)> handler) {
        const uint64_t id = state_->nextId++;
        state_->slots.push_back({id, std::make_shared<std::function<void(Args...)>>(std::move(handler))});
        return Connection(state_, id);
    }

    void Emit(Args... args) const {
        // Handlers may connect and disconnect while this runs: walk a copy, and skip any handler
        // that has gone from the list meanwhile.
        const std::vector<Slot> slots = state_->slots;
        for (const auto& slot : slots) {
            const bool still = std::any_of(state_->slots.begin(), state_->slots.end(),
                                           [&](const Slot& s) { return s.id == slot.id; });
            if (still && *slot.fn) (*slot.fn)(args...);
        }
    }

    size_t size() const { return state_->slots.size(); }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// What the game's shared rules announce to whichever scene is listening.
struct Signals {
    /// Progress was reported on a quest (quest id, amount reported), after the store holds it.
    /// The world map listens to raise the quest board's alert.
    static Signal<int, int>& QuestProgress() {
        static Signal<int, int> signal;
        return signal;
    }
};

}  // namespace core
