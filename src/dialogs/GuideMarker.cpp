/*
 * Places one bubble over the map object named for the saved `Training` stage, working out its
 * screen position afresh on each LateUpdate. Target() turns the stage into a live object;
 * LateUpdate leaves through Hide() at the first reason not to show, and otherwise moves the bubble
 * and swaps its tail for the arrow. EdgeArrow() picks the glyph from how far the tip was pulled in
 * from its true position.
 */
#include "dialogs/GuideMarker.h"

#include <algorithm>
#include <cmath>

#include "core/SaveStore.h"
#include "dialogs/DialogsManager.h"
#include "platform/Camera.h"
#include "platform/Config.h"
#include "platform/Scene.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Widget.h"

namespace dialogs {

RPG_REGISTER_COMPONENT(GuideMarker)

namespace ui = platform::ui;
using platform::Vec2;

const char* EdgeArrow(float dx, float dy) {
    // Eight sectors of 45 degrees, starting with "right" around the positive x axis; y is down.
    static const char* const kArrows[] = {"\xE2\x96\xB6", "\xE2\x97\xA2", "\xE2\x96\xBC", "\xE2\x97\xA3",
                                          "\xE2\x97\x80", "\xE2\x97\xA4", "\xE2\x96\xB2", "\xE2\x97\xA5"};
    if (dx == 0 && dy == 0) return kArrows[2];
    const float turn = std::atan2(dy, dx) / (2.f * 3.14159265f);  // -0.5 .. 0.5
    // Adding 8 keeps the value positive before the remainder, as upward directions give negative
    // turns: straight down is 0.25, so 10 % 8 = 2; straight up is -0.25, so 6.
    const int sector = static_cast<int>(std::lround(turn * 8.f + 8.f)) % 8;
    return kArrows[sector];
}

void GuideMarker::ReadConfig(const platform::Config& config) {
    config.Read("Targets", Targets);
    config.Read("edge", edge);
    config.Read("lift", lift);
    config.Read("hideNear", hideNear);
}

const ui::WidgetTable* GuideMarker::widgetTable() const {
    using M = GuideMarker;
    static const auto table = ui::WidgetTable::Of<M>({
        {"Marker", &M::Marker},
        {"Tail", &M::Tail, ui::kOptional},
        {"Arrow", &M::Arrow, ui::kOptional},
        {"YieldTo", &M::YieldTo, ui::kOptional},
    });
    return &table;
}

platform::Object* GuideMarker::Target() const {
    const int stage = core::SaveStore::Instance().GetInt("Training");
    // A stage beyond the list marks nothing, so Targets may be shorter than the course.
    if (stage < 0 || static_cast<size_t>(stage) >= Targets.size() || Targets[static_cast<size_t>(stage)].empty()) return nullptr;
    platform::Object* o = scene().Find(Targets[static_cast<size_t>(stage)]);
    return o && !o->destroyed() && o->activeInHierarchy() ? o : nullptr;
}

void GuideMarker::Hide() {
    ui::Show(Marker, false);
    atEdge_ = false;
}

void GuideMarker::LateUpdate() {
    platform::Object* target = Target();
    const DialogsManager* dialogs = DialogsManager::Current();
    platform::Camera* cam = platform::Camera::Main(scene());
    if (!target || !cam || !Marker || (dialogs && dialogs->IsOpen())) return Hide();
    const Vec2 place = target->position();
    if (platform::Object* hero = scene().Find("Hero")) {
        const Vec2 h = hero->position();
        if (std::hypot(h.x - place.x, h.y - place.y) < hideNear) return Hide();
    }
    const Vec2 tip = cam->WorldToScreen(place + Vec2{0, lift});
    const bool off = tip.x < kSeenLeft || tip.x > kSeenRight || tip.y < kSeenTop || tip.y > kSeenBottom;
    // The waiting area lies wholly inside the seen area, so an off-screen tip always moves and
    // `len` below cannot be zero. A tip at (600, 500) waits at (410, 500): d is (190, 0), the
    // glyph points right and stands at (40, 0).
    const Vec2 kept = off ? Vec2{std::clamp(tip.x, kLeft, kRight), std::clamp(tip.y, kTop, kBottom)} : tip;
    if (off && !edge) return Hide();
    // Compares the clamped position, since places far apart on the map can still meet at the edge.
    if (YieldTo && YieldTo->shown && std::hypot(YieldTo->offset.x - kept.x, YieldTo->offset.y - kept.y) < kYieldDistance)
        return Hide();
    Marker->shown = true;
    // The bubble stands on its tip; at the edge it sits a little inside, clear of the border.
    Marker->offset = kept;
    atEdge_ = off;
    ui::Show(Tail, !off);
    ui::Show(Arrow, off);
    if (off && Arrow) {
        const Vec2 d{tip.x - kept.x, tip.y - kept.y};
        Arrow->text = EdgeArrow(d.x, d.y);
        const float len = std::hypot(d.x, d.y);
        // The glyph stands beside the bubble on the side of the place.
        Arrow->offset = Vec2{d.x / len, d.y / len} * 40.f;
    }
}

}  // namespace dialogs
