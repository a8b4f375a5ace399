#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/ui/Binding.h"

namespace platform {
class Config;
class Scene;
}  // namespace platform
namespace platform::ui {
class Widget;
}

namespace town {

/// One tab of a tabbed window: its button, label, extra icon, background and page.
struct TabParts {
    platform::ui::Widget* button = nullptr;
    platform::ui::Widget* label = nullptr;
    platform::ui::Widget* icon = nullptr;
    platform::ui::Widget* back = nullptr;
    platform::ui::Widget* window = nullptr;
};

/// A tab strip's configuration. How tabs look at rest ([0]) and chosen ([1]): "TabColor" (the
/// background; the town's brown and gold when a window gives fewer than two) and "TabHeight" (the
/// button's height; 130 and 170 when it gives fewer). "TabOpens": per tab, an operation called
/// each time the tab is chosen, before its page shows ("" or no entry: none; an operation the
/// scene lacks is skipped).
struct TabConfig {
    std::vector<platform::Color> color;
    std::vector<float> height;
    std::vector<std::string> opens;
};
TabConfig ReadTabConfig(const platform::Config& config);

/// Puts a tab at rest (low, no label or icon, page hidden, colour 0) or chooses it (tall,
/// label, icon and page shown, colour 1).
void SetTabChosen(const TabParts& tab, bool chosen, const TabConfig& looks);
/// Chooses a tab: its opening operation, then SetTabChosen.
void ChooseTabParts(platform::Scene& scene, const TabParts& tab, size_t k, const TabConfig& config);

/// The tabs of a window whose component derives from TabStrip<N>: N buttons with their labels,
/// icons, backgrounds and pages, bound from the scene file's "widgets" under the names TabButton,
/// TabLabel, TabIcon, TabBack and TabWindow (see TabbedWidgetTable). One tab is up at a time.
///
/// Scene file, beside the component's own keys: "TabColor": [rest, chosen], "TabHeight": [rest,
/// chosen], "TabOpens": ["", "Type.Operation", ...] (see TabConfig).
template <size_t N>
class TabStrip {
public:
    using Widget = platform::ui::Widget;
    static constexpr int kTabs = static_cast<int>(N);

    TabConfig TabSetup;
    std::array<Widget*, N> TabButton{}, TabLabel{}, TabIcon{}, TabBack{}, TabWindow{};

    void ReadTabs(const platform::Config& config) { TabSetup = ReadTabConfig(config); }
    TabParts Tab(size_t k) const { return {TabButton[k], TabLabel[k], TabIcon[k], TabBack[k], TabWindow[k]}; }
    /// Every tab at rest, no page shown.
    void RestTabs() const {
        for (size_t k = 0; k < N; ++k) SetTabChosen(Tab(k), false, TabSetup);
    }
    /// Raises tab k (the others stay as they are): its opening operation first, then its looks and
    /// page. False for a tab the window does not have.
    bool ChooseTab(platform::Scene& scene, int k) const {
        if (k < 0 || k >= kTabs) return false;
        ChooseTabParts(scene, Tab(static_cast<size_t>(k)), static_cast<size_t>(k), TabSetup);
        return true;
    }
};

/// The widget table of a tabbed component T (derived from TabStrip): the five tab lists, then
/// the component's own fields, given as platform::ui::WidgetField<T>{...}.
template <class T, class... Fields>
platform::ui::WidgetTable TabbedWidgetTable(Fields&&... own) {
    using F = platform::ui::WidgetField<T>;
    using List = std::array<platform::ui::Widget*, static_cast<size_t>(T::kTabs)> T::*;
    return platform::ui::WidgetTable::Of<T>({
        F{"TabButton", List{&T::TabButton}},
        F{"TabLabel", List{&T::TabLabel}},
        F{"TabIcon", List{&T::TabIcon}},
        F{"TabBack", List{&T::TabBack}},
        F{"TabWindow", List{&T::TabWindow}},
        F(std::forward<Fields>(own))...,
    });
}

}  // namespace town
