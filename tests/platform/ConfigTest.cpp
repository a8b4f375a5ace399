// The checked configuration reader: colours, named texts and lists of entries, each refused with
// the key it came from when it is of the wrong kind.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Config.h"

using nlohmann::json;
using platform::Color;
using platform::Config;

namespace {

// The message a read throws, or "" when it succeeds.
std::string Fault(const json& entry, const std::function<void(const Config&)>& read) {
    try {
        // Built inside the try, so a fault raised by the constructor is returned in the same way
        // as one from the read.
        Config c(entry);
        read(c);
        return "";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

}  // namespace

TEST(Config, ColoursAreReadStrictlySoATypoDoesNotTurnWhite) {
    Color one;
    std::vector<Color> many;
    EXPECT_EQ(Fault({{"c", "#11223344"}}, [&](const Config& c) { c.Read("c", one); }), "");
    // Eight digits are red, green, blue and alpha in that order.
    EXPECT_EQ(one, (Color{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Fault({{"c", {"#102030", "#FFFFFF"}}}, [&](const Config& c) { c.Read("c", many); }), "");
    // Six digits leave alpha at 255, and "#FFFFFF" equals a default Color, which is why an
    // unreadable colour must be refused and not left at its default.
    EXPECT_EQ(many, (std::vector<Color>{{0x10, 0x20, 0x30, 255}, {}}));

    // Five digits, letters that are not hexadecimal, a colour's name and a plain number.
    const struct {
        json value;
        const char* fault;
    } bad[] = {
        {"#12345", "key 'c': expected a colour"},   {"#GG0000", "key 'c': expected a colour"},
        {"red", "key 'c': expected a colour"},      {7, "key 'c': expected a colour"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.value.dump());
        one = Color{1, 2, 3, 4};
        EXPECT_NE(Fault({{"c", b.value}}, [&](const Config& c) { c.Read("c", one); }).find(b.fault), std::string::npos);
        // One good entry does not save the list: the bad one behind it is still reported under the
        // list's key.
        EXPECT_NE(Fault({{"c", {"#000000", b.value}}}, [&](const Config& c) { c.Read("c", many); }).find("key 'c'"),
                  std::string::npos);
    }
}

TEST(Config, NamedTextsAndEntriesNameTheOuterAndTheInnerKey) {
    std::map<std::string, std::string> named;
    EXPECT_EQ(Fault({{"w", {{"Clock", "Top/Clock"}}}}, [&](const Config& c) { c.Read("w", named); }), "");
    EXPECT_EQ(named.at("Clock"), "Top/Clock");
    // The inner value must be text, so a number is refused, with the outer key in the message.
    EXPECT_NE(Fault({{"w", {{"Clock", 3}}}}, [&](const Config& c) { c.Read("w", named); }).find("key 'w'"), std::string::npos);

    // A list of entries: each is read through its own checked reader.
    std::vector<int> sizes;
    // Passes on the result of ReadEach, which tells whether the key was there at all.
    auto readList = [&](const Config& c) {
        return c.ReadEach("looks", [&](const Config& e) { sizes.push_back(e.Get("size", 1)); });
    };
    EXPECT_EQ(Fault({{"looks", {{{"size", 2}}, json::object()}}}, [&](const Config& c) { EXPECT_TRUE(readList(c)); }), "");
    // The empty entry takes the default 1 given to Get. This is checked before the faulty reads
    // below, which run the same callback and may add to sizes.
    EXPECT_EQ(sizes, (std::vector<int>{2, 1}));
    // A missing list is no fault: ReadEach returns false and the callback does not run.
    EXPECT_EQ(Fault(json::object(), [&](const Config& c) { EXPECT_FALSE(readList(c)); }), "");
    // The callback asks for "size" and gets its default, yet the misspelt key is still found, with
    // the outer key named before the inner one.
    EXPECT_EQ(Fault({{"looks", {{{"sise", 2}}}}}, readList), "key 'looks': key 'sise': unknown");
    EXPECT_EQ(Fault({{"looks", {{{"size", "big"}}}}}, readList), "key 'looks': key 'size': expected a whole number, got \"big\"");
    EXPECT_NE(Fault({{"looks", {3}}}, readList).find("key 'looks': expected entries"), std::string::npos);

    // Named entries get their names.
    std::vector<std::string> names;
    // A callback with two parameters also receives the key under which the entry stands, here
    // ShowForge.
    auto readNamed = [&](const Config& c) {
        c.ReadEach("windows", [&](const std::string& name, const Config& e) { names.push_back(name + "=" + e.Get<std::string>("window", "")); });
    };
    EXPECT_EQ(Fault({{"windows", {{"ShowForge", {{"window", "Forge"}}}}}}, readNamed), "");
    EXPECT_EQ(names, (std::vector<std::string>{"ShowForge=Forge"}));
    EXPECT_EQ(Fault({{"windows", {{"ShowForge", {{"windwo", "Forge"}}}}}}, readNamed), "key 'windows': key 'windwo': unknown");
}
