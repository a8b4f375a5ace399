/*
 * Turns the loaded world into one group of markers per zone and switches between those groups
 * while the window is open. Build does its work once and only when there is an OnMapManager, so
 * the methods that show a zone call it again before they use the groups. The slider, the browsing
 * operations and openMiniMap all end in MiniMap_NextLocation, which moves the world, the markers,
 * the camera and the titles to a zone together. openMiniMap records what it switches off, and
 * closeMiniMap reads those records to put it back. LateUpdate keeps the markers in step with the
 * hero, the bands and the zoom.
 */
#include "map/Minimap.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/SaveStore.h"
#include "map/CameraController.h"
#include "map/MapObjects.h"
#include "map/OnMapManager.h"
#include "map/PlayerControllerMap.h"
#include "platform/Camera.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"
#include "platform/TiledMap.h"
#include "platform/ui/Binding.h"

namespace map {

using platform::Object;
using platform::Sprite;
using platform::Vec2;
using platform::ui::Color;

namespace {

// Markers are drawn above everything of the world.
constexpr int kMarkerOrder = 1000;

// `order` is counted from kMarkerOrder and is shared by all markers, not kept per marker: a gate's
// name at 7 ranks above the hero's tag at 6, and his dot at 5 above the town's walls at 2.
Sprite& Shape(Object& o, Sprite::Shape shape, Vec2 size, const char* fill, int order) {
    auto& s = o.AddComponent<Sprite>();
    s.shape = shape;
    s.size = size;
    s.color = Color::FromHex(fill);
    s.order = kMarkerOrder + order;
    return s;
}

}  // namespace

void MiniMap::ReadConfig(const platform::Config& c) {
    c.Read("camera", cameraPath);
    c.Read("zoneLayer", zoneLayer);
    c.Read("fog", fogPath);
    c.Read("townName", townName);
    c.Read("markerScale", markerScale);
    // LateUpdate divides the camera size by this value to scale the markers, so zero or a negative
    // number cannot be used.
    if (markerScale <= 0) c.Fail("markerScale", "expected a camera size above 0");
}

// The table holds member pointers, not widgets, so a single static copy serves any MiniMap object.
const platform::ui::WidgetTable* MiniMap::widgetTable() const {
    using M = MiniMap;
    static const auto table = platform::ui::WidgetTable::Of<M>({
        {"Window", &M::Window},
        {"MiniMapSlider", &M::MiniMapSlider},
        {"ZoneTitle", &M::ZoneTitle, platform::ui::kOptional},
        {"ZoneWhere", &M::ZoneWhere, platform::ui::kOptional},
        {"PrevButton", &M::PrevButton, platform::ui::kOptional},
        {"NextButton", &M::NextButton, platform::ui::kOptional},
        {"ColorCircleMiniMap", &M::ColorCircleMiniMap, platform::ui::kOptional},
        {"ZoneNumberMiniMap", &M::ZoneNumberMiniMap, platform::ui::kOptional},
    });
    return &table;
}

// The previous and next operations pass a zone number that may lie outside the range: from zone 1,
// "PreviousZone" asks for 0 and MiniMap_NextLocation brings it back to 1.
void MiniMap::Awake() {
    RegisterOperation("ShowZone", [this] { ShowZone(); });
    RegisterOperation("PreviousZone", [this] { MiniMap_NextLocation(shownZone_ - 1); });
    RegisterOperation("NextZone", [this] { MiniMap_NextLocation(shownZone_ + 1); });
    RegisterOperation("HeroZone", [this] { MiniMap_NextLocation(HeroZone()); });
}

// When no OnMapManager exists yet this leaves nothing built, and a later ShowZone or openMiniMap
// tries again.
void MiniMap::Start() { Build(); }

// ---------------------------------------------------------------- zones

void MiniMap::ReadAreas() {
    areas_.assign(kMaxZones, Area{});
    // Each limit pair holds the low end in x and the high end in y, so the two pairs are regrouped
    // here into a lower-left and an upper-right corner.
    if (auto* m = OnMapManager::Current()) {
        world_.lo = {m->CameraLimitX.x, m->CameraLimitY.x};
        world_.hi = {m->CameraLimitX.y, m->CameraLimitY.y};
    }
    world_.known = true;
    auto* loader = scene().FindComponent<platform::TiledMapLoader>();
    const platform::TiledMap* tiled = loader ? loader->map() : nullptr;
    const platform::TiledLayer* layer = tiled ? tiled->FindLayer(zoneLayer) : nullptr;
    // The loop below reads one gid per cell by index, so a layer of another length is refused.
    // Every zone then stays unknown and AreaOf answers with the world's limits.
    if (!layer || layer->gids.size() != static_cast<size_t>(tiled->width()) * tiled->height()) return;
    const Vec2 origin = loader->object().position();
    const float cs = tiled->cellSize();
    for (int row = 0; row < tiled->height(); ++row)
        for (int col = 0; col < tiled->width(); ++col) {
            const auto& props = tiled->TileProperties(layer->gids[static_cast<size_t>(row) * tiled->width() + col]);
            // A tile without properties or without a "zone" entry counts as zone 0, which the next
            // check drops along with numbers too large for areas_.
            const int z = props.is_object() ? props.value("zone", 0) : 0;
            if (z < 1 || z >= static_cast<int>(kMaxZones)) continue;
            const Vec2 c = tiled->CellCentre(col, row) + origin;
            Area& a = areas_[static_cast<size_t>(z)];
            // A cell of size 64 centred on (96, 32) covers (64, 0) to (128, 64). A second cell of
            // the zone centred on (160, 32) stretches the area's right edge to 192.
            const Vec2 lo{c.x - cs / 2, c.y - cs / 2}, hi{c.x + cs / 2, c.y + cs / 2};
            // The first cell replaces the default Area, so the default corners never enter the min
            // and max.
            if (!a.known) {
                a = {lo, hi, true};
            } else {
                a.lo = {std::min(a.lo.x, lo.x), std::min(a.lo.y, lo.y)};
                a.hi = {std::max(a.hi.x, hi.x), std::max(a.hi.y, hi.y)};
            }
        }
}

// Never fails: a zone out of range or without cells gets the world's area. The reference points
// into this object and a new ReadAreas changes what it refers to.
const MiniMap::Area& MiniMap::AreaOf(int zone) const {
    if (zone >= 0 && zone < static_cast<int>(areas_.size()) && areas_[static_cast<size_t>(zone)].known)
        return areas_[static_cast<size_t>(zone)];
    return world_;
}

// Entry 0 of Zones is not counted: four entries mean zones 1 to 3. The result stays between 1 and
// 7, which keeps it a valid index into areas_ and the widget arrays.
int MiniMap::lastZone() const {
    auto* m = OnMapManager::Current();
    const int zones = m ? static_cast<int>(m->Zones.size()) - 1 : 0;
    return std::clamp(zones, 1, static_cast<int>(kMaxZones) - 1);
}

// Read from the save on each call, so a changed "Zone" shows at once. A missing or too large
// number is clamped into the existing zones.
int MiniMap::HeroZone() const { return std::clamp(core::SaveStore::Instance().GetInt("Zone"), 1, lastZone()); }

// Climbs from the object through its parents and stops at the nearest one whose name is a zone's
// name. The result is 0 when none matches, and Build then gives the object no marker.
int MiniMap::ZoneOfObject(const Object& o) const {
    auto* m = OnMapManager::Current();
    if (!m) return 0;
    for (const Object* p = &o; p; p = p->parent())
        for (size_t i = 1; i < m->Zones.size(); ++i)
            if (!m->Zones[i].empty() && p->name() == m->Zones[i]) return static_cast<int>(i);
    return 0;
}

CameraController* MiniMap::Follower() const { return camera_ ? camera_->GetComponent<CameraController>() : nullptr; }

// ---------------------------------------------------------------- what the minimap draws

Object& MiniMap::Marker(Object& group, const std::string& name, Vec2 at) {
    // The marker is listed in markers_ so that LateUpdate rescales it. Parts added below it are
    // children and are not listed themselves.
    Object& o = scene().CreateObject(name, &group);
    o.SetPosition(at);
    markers_.push_back(&o);
    return o;
}

void MiniMap::AddBand(Object& group, EnemyOnMap& band) {
    Object& m = Marker(group, band.object().name() + "Icon", band.object().position());
    // The strongest class's token on a dark red disc, the level on a tag below it.
    Sprite& icon = Shape(m, Sprite::Shape::Circle, {34, 34}, "#5A1F22", 2);
    icon.outline = Color::FromHex("#F08A7A");
    icon.outlineWidth = 2;
    Object& tag = scene().CreateObject("Level", &m);
    tag.local().y = -26;
    Sprite& label = Shape(tag, Sprite::Shape::RoundRect, {46, 18}, "#2B2118E6", 3);
    label.radius = 5;
    label.emblemColor = Color::FromHex("#FFE9B0");
    // The band must hold both sprites before ShowMiniMap runs, as that call fills them in.
    band.MainSprite_MiniMap = &icon;
    band.TextMesh_MiniMap = &label;
    band.ShowMiniMap();
    bands_.push_back({&band, &m});
}

void MiniMap::AddTown(Object& group, Vec2 at) {
    // A little house: a roof (a square turned on its corner, its lower half behind the walls),
    // the walls with a door, and the town's name below.
    Object& m = Marker(group, "TownIcon", at);
    Object& halo = scene().CreateObject("Halo", &m);
    Shape(halo, Sprite::Shape::Circle, {58, 58}, "#F6DE8A55", 0);
    Object& roof = scene().CreateObject("Roof", &m);
    roof.local().y = 6;
    // Turned by 45 degrees, the 26-unit square is about 36.8 units across its corners. Centred at
    // 6 it reaches from about -12.4 to 24.4, and the walls, which end at 4, cover its lower part.
    roof.local().rotation = 45;
    Sprite& r = Shape(roof, Sprite::Shape::RoundRect, {26, 26}, "#C8423B", 1);
    r.radius = 3;
    r.outline = Color::FromHex("#5A1F22");
    r.outlineWidth = 1.5f;
    Object& walls = scene().CreateObject("Walls", &m);
    walls.local().y = -6;
    Sprite& w = Shape(walls, Sprite::Shape::Rect, {28, 20}, "#F1E6CF", 2);
    w.outline = Color::FromHex("#6B5A45");
    w.outlineWidth = 1.5f;
    Object& door = scene().CreateObject("Door", &m);
    door.local().y = -10;
    Shape(door, Sprite::Shape::Rect, {7, 12}, "#6B4424", 3);
    if (!townName.empty()) {
        Object& name = scene().CreateObject("Name", &m);
        name.local().y = -30;
        // The tag's width grows with the name: 11 letters give 12 + 7.5 * 11 = 94.5.
        Sprite& n = Shape(name, Sprite::Shape::RoundRect, {12 + 7.5f * static_cast<float>(townName.size()), 17}, "#2B2635E6", 3);
        n.radius = 6;
        n.emblem = townName;
        n.emblemColor = Color::FromHex("#F6DE8A");
    }
}

void MiniMap::AddGate(Object& group, const Object& gate, int toZone) {
    // A gate shows where it leads: a teal stone and the next zone's name.
    auto* m = OnMapManager::Current();
    // Without a manager or with a zone number that has no name, the text stays empty and the gate
    // gets its stone alone.
    const std::string to = m && toZone >= 0 && toZone < static_cast<int>(m->ZoneNames.size())
                               ? m->ZoneNames[static_cast<size_t>(toZone)]
                               : "";
    Object& g = Marker(group, gate.name() + "Icon", gate.position());
    Sprite& stone = Shape(g, Sprite::Shape::Circle, {16, 16}, "#2F8F8A", 0);
    stone.outline = Color::FromHex("#BFF0EA");
    stone.outlineWidth = 2;
    if (to.empty()) return;
    Object& tag = scene().CreateObject("To", &g);
    const std::string text = "To " + to;
    const float width = 12 + 6.5f * static_cast<float>(text.size());
    // Gates stand at a zone's edge: the name goes on the zone's side of the stone.
    const Area& a = AreaOf(ZoneOfObject(gate));
    const Vec2 p = gate.position(), mid = (a.lo + a.hi) * 0.5f;
    // In an area from (0, 0) to (1000, 600), a gate at (980, 300) is 20 from the side and 300 from
    // the top or bottom. The tag therefore moves sideways, to the left, by half its width plus 12.
    // Equal distances choose the vertical placement.
    const float toSide = std::min(p.x - a.lo.x, a.hi.x - p.x), toTopOrBottom = std::min(p.y - a.lo.y, a.hi.y - p.y);
    if (toSide < toTopOrBottom)
        tag.local().x = (p.x < mid.x ? 1.f : -1.f) * (width / 2 + 12);
    else
        tag.local().y = p.y < mid.y ? 17.f : -17.f;
    Sprite& t = Shape(tag, Sprite::Shape::RoundRect, {width, 16}, "#1F3F3CE0", 7);
    t.radius = 5;
    t.emblem = text;
    t.emblemColor = Color::FromHex("#BFF0EA");
}

// The hero's marker hangs under root_ and not under a zone's group, so switching groups leaves it
// alone and ShowHero decides whether it is seen. LateUpdate gives it its position.
void MiniMap::AddHero() {
    PlayerIco_MiniMap = &scene().CreateObject("PlayerIco_MiniMap", root_);
    markers_.push_back(PlayerIco_MiniMap);
    Object& halo = scene().CreateObject("Halo", PlayerIco_MiniMap);
    Shape(halo, Sprite::Shape::Circle, {52, 52}, "#7FD3FF40", 4);
    Sprite& dot = Shape(*PlayerIco_MiniMap, Sprite::Shape::Circle, {30, 30}, "#3C7DD9", 5);
    dot.outline = Color::FromHex("#FFFFFF");
    dot.outlineWidth = 3;
    auto* m = OnMapManager::Current();
    const int look = core::SaveStore::Instance().GetInt("PlayerChaged");
    // A stored look outside the list leaves the plain blue disc.
    if (m && look >= 0 && look < static_cast<int>(m->PlayerSprites.size()))
        dot.emblemPicture = m->PlayerSprites[static_cast<size_t>(look)];
    Object& tag = scene().CreateObject("You", PlayerIco_MiniMap);
    tag.local().y = 26;
    Sprite& t = Shape(tag, Sprite::Shape::RoundRect, {40, 17}, "#3C7DD9", 6);
    t.radius = 6;
    t.emblem = "You";
    t.emblemColor = Color::FromHex("#FFFFFF");
}

void MiniMap::Build() {
    if (built_) return;
    auto* m = OnMapManager::Current();
    if (!m) return;
    // Set only after the manager was found, so a call that came too early does not block a later
    // one.
    built_ = true;
    // Must come before the gates and the town are added, since both are placed by AreaOf.
    ReadAreas();
    camera_ = scene().Find(cameraPath);
    root_ = &scene().CreateObject("MiniMapLayers", &object());
    // One entry more than there are zones: index 0 stays null and the index equals the zone
    // number.
    ZonesMiniMap.assign(static_cast<size_t>(lastZone()) + 1, nullptr);
    for (int z = 1; z <= lastZone(); ++z) {
        Object& g = scene().CreateObject("Zone" + std::to_string(z), root_);
        g.SetActive(false);
        ZonesMiniMap[static_cast<size_t>(z)] = &g;
    }
    for (EnemyOnMap* band : scene().FindComponents<EnemyOnMap>()) {
        const int z = ZoneOfObject(band->object());
        if (z >= 1 && z <= lastZone()) AddBand(*ZonesMiniMap[static_cast<size_t>(z)], *band);
    }
    for (NextZone* gate : scene().FindComponents<NextZone>()) {
        const int z = ZoneOfObject(gate->object());
        if (z >= 1 && z <= lastZone()) AddGate(*ZonesMiniMap[static_cast<size_t>(z)], gate->object(), gate->nextZone);
    }
    // The town stands where a return to town lands.
    const Vec2 town = m->TownDot;
    // The first zone whose area holds the town gets the house, edges included, so on a shared edge
    // the lower number wins.
    for (int z = 1; z <= lastZone(); ++z) {
        const Area& a = AreaOf(z);
        if (a.known && town.x >= a.lo.x && town.x <= a.hi.x && town.y >= a.lo.y && town.y <= a.hi.y) {
            AddTown(*ZonesMiniMap[static_cast<size_t>(z)], town);
            break;
        }
    }
    AddHero();
    root_->SetActive(false);
    if (camera_) camera_->SetActive(false);
}

// ---------------------------------------------------------------- the window

void MiniMap::ShowHero(bool shown) {
    if (PlayerIco_MiniMap) PlayerIco_MiniMap->SetActive(shown);
    auto* m = OnMapManager::Current();
    // The hero's figure goes; his body stays where he stands.
    if (m && m->pc)
        for (auto& child : m->pc->object().children()) child->SetActive(shown);
}

void MiniMap::MarkHeroZone() {
    // The hero's zone is circled in the browser, the others numbered. Worked out from the zone
    // the hero is in now, so a map that moved him home as it opened marks home.
    const int zone = HeroZone();
    // Covers every widget slot, not only the zones up to lastZone.
    for (size_t i = 1; i < kMaxZones; ++i) {
        platform::ui::Show(ColorCircleMiniMap[i], static_cast<int>(i) == zone);
        platform::ui::Show(ZoneNumberMiniMap[i], static_cast<int>(i) != zone);
    }
}

void MiniMap::ShowZone() {
    Build();
    const int zone = HeroZone();
    if (MiniMapSlider) MiniMapSlider->SetValue(static_cast<float>(zone));
    MarkHeroZone();
    // The size check also covers a Build that had no manager, when the list is still empty.
    if (zone < static_cast<int>(ZonesMiniMap.size()) && ZonesMiniMap[static_cast<size_t>(zone)])
        ZonesMiniMap[static_cast<size_t>(zone)]->SetActive(true);
}

void MiniMap::openMiniMap() {
    Build();
    auto* m = OnMapManager::Current();
    // A second opening would find the siblings already hidden and the hero already stopped, and
    // would overwrite the records that closing needs.
    if (!m || open_) return;
    open_ = true;
    // A hero already held (a return to town under way) stays held when the window closes.
    heroWasStopped_ = m->pc && m->pc->Stoped;
    if (m->pc) m->pc->FullStop();
    MarkHeroZone();
    platform::ui::Show(Window, true);
    // The camera draws the zone before the interface, so what the interface shows under the
    // window would show through its square: the window's elder siblings rest while it is open.
    covered_.clear();
    if (Window && Window->parent)
        for (auto& w : Window->parent->children) {
            if (w.get() == Window) break;
            // Only siblings that were shown are recorded, so one hidden before the window opened
            // stays hidden after it closes.
            if (w->shown) covered_.push_back(w.get());
            w->shown = false;
        }
    // The window covers the map: its camera and its fog rest while it is open.
    mainCamera_ = platform::Camera::Main(scene());
    // The pointer is kept so that closing turns on this same camera without searching for it
    // again.
    if (mainCamera_) mainCamera_->SetEnabled(false);
    if (Object* fog = scene().Find(fogPath)) fog->SetActive(false);
    if (root_) root_->SetActive(true);
    if (camera_) camera_->SetActive(true);
    const int zone = HeroZone();
    if (zone < static_cast<int>(ZonesMiniMap.size()) && ZonesMiniMap[static_cast<size_t>(zone)])
        ZonesMiniMap[static_cast<size_t>(zone)]->SetActive(true);
    MiniMap_NextLocation(zone);
}

void MiniMap::SliderMiniMapChange() {
    // A value of 2.9 shows zone 2, and MiniMap_NextLocation then sets the slider to exactly 2.
    if (MiniMapSlider) MiniMap_NextLocation(static_cast<int>(std::trunc(MiniMapSlider->value)));
}

void MiniMap::MiniMap_NextLocation(int zone) {
    Build();
    auto* m = OnMapManager::Current();
    if (!m) return;
    zone = std::clamp(zone, 1, lastZone());
    shownZone_ = zone;
    if (MiniMapSlider) MiniMapSlider->SetValue(static_cast<float>(zone));
    const bool home = zone == HeroZone();
    ShowHero(home);
    // The zone's world (the top bar's name goes with it, behind the window, until it closes).
    m->ShowZone(zone);
    // Leaves at most one group active, the one whose index is the zone.
    for (size_t i = 0; i < ZonesMiniMap.size(); ++i)
        if (ZonesMiniMap[i]) ZonesMiniMap[i]->SetActive(static_cast<int>(i) == zone);
    if (auto* follow = Follower()) {
        const Area& a = AreaOf(zone);
        // The limits change before the focus moves, so the new focus is not requested under the
        // previous zone's limits.
        follow->KeepInside(a.lo, a.hi);
        if (home)
            follow->FocusOnPlayer();
        else
            follow->FocusOn((a.lo + a.hi) * 0.5f);
    }
    // A zone without a name is titled by its number, such as "Zone 3".
    const std::string name = zone < static_cast<int>(m->ZoneNames.size()) ? m->ZoneNames[static_cast<size_t>(zone)] : "";
    platform::ui::SetText(ZoneTitle, name.empty() ? "Zone " + std::to_string(zone) : name);
    platform::ui::SetText(ZoneWhere, home ? "You are here" : "Zone " + std::to_string(zone) + " of " + std::to_string(lastZone()));
    if (PrevButton) PrevButton->interactable = zone > 1;
    if (NextButton) NextButton->interactable = zone < lastZone();
}

void MiniMap::closeMiniMap() {
    auto* m = OnMapManager::Current();
    for (Object* g : ZonesMiniMap)
        if (g) g->SetActive(false);
    // Up to here the work is done even when the window is closed, because MiniMap_NextLocation can
    // switch the world without openMiniMap. The steps after the open_ check undo only what opening
    // did.
    if (m) m->ShowZone(HeroZone());
    ShowHero(true);
    if (!open_) return;
    open_ = false;
    shownZone_ = 0;
    platform::ui::Show(Window, false);
    for (platform::ui::Widget* w : covered_) w->shown = true;
    covered_.clear();
    if (root_) root_->SetActive(false);
    if (camera_) camera_->SetActive(false);
    if (m) {
        if (mainCamera_) mainCamera_->SetEnabled(true);
        mainCamera_ = nullptr;
        if (Object* fog = scene().Find(fogPath)) fog->SetActive(true);
        if (m->pc && !heroWasStopped_) m->pc->Unstoped();
    }
}

void MiniMap::LateUpdate() {
    if (!open_) return;
    auto* m = OnMapManager::Current();
    if (PlayerIco_MiniMap && m && m->pc) PlayerIco_MiniMap->SetPosition(m->pc->object().position());
    // A band the map keeps hidden (the course's orcs before their time) stays off the minimap.
    for (auto& [band, marker] : bands_) {
        // Reads the band's own flag, so hiding one of its parents does not remove the marker.
        const bool on = band->object().activeSelf();
        if (marker->activeSelf() != on) marker->SetActive(on);
        // The label's text can change while the window is open, so the width is worked out each
        // frame: "Lvl 12" has 6 letters and gives 12 + 45 = 57.
        if (band->TextMesh_MiniMap)
            band->TextMesh_MiniMap->size.x = 12.f + 7.5f * static_cast<float>(band->TextMesh_MiniMap->emblem.size());
    }
    // Markers keep their size on the screen whatever the zoom.
    const auto* cam = camera_ ? camera_->GetComponent<platform::Camera>() : nullptr;
    // With a markerScale of 250, a camera size of 500 doubles the markers in world units and 125
    // halves them, which cancels the zoom.
    const float k = cam ? cam->size / markerScale : 1.f;
    for (Object* o : markers_) o->local().scale = k;
}

RPG_REGISTER_COMPONENT(MiniMap)

}  // namespace map
