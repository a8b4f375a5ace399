#pragma once
#include <string>
#include <vector>

#include "platform/Object.h"

namespace platform::ui {
class Widget;
}

namespace dialogs {

/// The edge glyph that points from the screen's edge towards a place off the screen: one of
/// eight arrows by the direction (dx right, dy down, in screen units).
const char* EdgeArrow(float dx, float dy);

/// A marker over a place of the map that the training course wants the hero to find: a bubble
/// that stands over the place while it is on the screen and waits at the screen's edge,
/// pointing the way, while it is not. Which place depends on the course's stage (key
/// `Training`); the marker hides while a dialog is open, once the hero stands at the place (its
/// own prompt speaks then), and when the place is not on the map.
///
/// Scene file: {"type": "GuideMarker", "Targets": ["", "StarterPawns", "Guide", ...],
/// "edge": true, "lift": 44, "hideNear": 28,
/// "widgets": {"Marker": ..., "Tail": ..., "Arrow": ..., "YieldTo": ...}}.
class GuideMarker : public platform::Component {
public:
    using Widget = platform::ui::Widget;

    std::vector<std::string> Targets;  ///< the place's object by stage (0..10); "" marks nothing
    bool edge = true;       ///< off the screen: wait at its edge (else hide)
    float lift = 44;        ///< world units from the place's origin up to the bubble's tip
    float hideNear = 28;    ///< world units: the hero this near the place hides the marker (its prompt is up)

    Widget* Marker = nullptr;  ///< the bubble, placed by its bottom tip
    Widget* Tail = nullptr;    ///< (optional) the tail under the bubble, shown over the place
    Widget* Arrow = nullptr;   ///< (optional) the edge glyph, shown at the screen's edge
    /// (optional) Another marker that has the say: this one hides when the two would overlap.
    Widget* YieldTo = nullptr;
    static constexpr float kYieldDistance = 72;  ///< screen units between the two tips

    /// Screen area where the bubble's tip counts as on the screen (layout units, y down).
    static constexpr float kSeenLeft = 20, kSeenRight = 520, kSeenTop = 170, kSeenBottom = 940;
    /// Where the bubble waits at the edge: clear of the top bar, the buttons and the stick.
    static constexpr float kLeft = 72, kRight = 410, kTop = 300, kBottom = 700;

    void ReadConfig(const platform::Config& config) override;
    const platform::ui::WidgetTable* widgetTable() const override;
    void LateUpdate() override;

    /// The place marked in the current stage, or null.
    platform::Object* Target() const;
    /// Whether the bubble waits at the screen's edge right now.
    bool AtEdge() const { return atEdge_; }

private:
    void Hide();
    bool atEdge_ = false;
};

}  // namespace dialogs
