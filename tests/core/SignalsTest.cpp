// Signals: who hears what, and handlers that come and go while a signal is being sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/Signals.h"

using core::Signal;

TEST(SignalsTest, HandlersHearInOrderUntilTheirConnectionEnds) {
    Signal<int, int> signal;
    std::vector<std::string> heard;
    auto a = signal.Connect([&](int q, int v) { heard.push_back("a" + std::to_string(q) + ":" + std::to_string(v)); });
    std::optional<Signal<int, int>::Connection> b =
        signal.Connect([&](int q, int) { heard.push_back("b" + std::to_string(q)); });
    signal.Emit(9, 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a9:2", "b9"}));

    b.reset();  // a destroyed listener stops hearing
    a.Disconnect();
    a.Disconnect();  // twice is harmless
    heard.clear();
    signal.Emit(1, 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(signal.size(), 0u);

    // A moved connection keeps its handler; the moved-from one no longer owns it.
    auto c = signal.Connect([&](int, int) { heard.push_back("c"); });
    Signal<int, int>::Connection moved = std::move(c);
    c.Disconnect();
    signal.Emit(0, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"c"}));
    EXPECT_TRUE(moved.connected());
}

TEST(SignalsTest, ChangesWhileSendingTakeEffectSafely) {
    Signal<int> signal;
    std::vector<std::string> heard;
    std::optional<Signal<int>::Connection> victim, late;
    // The first handler destroys the second's owner and connects a third.
    auto first = signal.Connect([&](int) {
        heard.push_back("first");
        victim.reset();
        if (!late) late = signal.Connect([&](int) { heard.push_back("late"); });
    });
    victim = signal.Connect([&](int) { heard.push_back("victim"); });
    signal.Emit(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"first"})) << "a handler gone mid-send is not called";
    heard.clear();
    signal.Emit(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "late"}));

    // A handler may end its own connection while it runs.
    std::optional<Signal<int>::Connection> once;
    once = signal.Connect([&](int) { heard.push_back("once"); once.reset(); });
    heard.clear();
    signal.Emit(3);
    signal.Emit(4);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "once"), 1);
}

TEST(SignalsTest, AConnectionMayOutliveItsSignal) {
    std::optional<Signal<>> signal(std::in_place);
    auto c = signal->Connect([] {});
    signal.reset();
    EXPECT_FALSE(c.connected());
    c.Disconnect();  // nothing left to touch
}
