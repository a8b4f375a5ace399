/*
 * Draws a small figure out of simple sprite shapes, each on its own child object, and animates it
 * in code. Awake builds the parts once; after that Paint colours them from the chosen look, while
 * LateUpdate sets the place, size, draw order and visibility of every part each frame. Play and
 * Face only store the state and the direction, which the next LateUpdate turns into a pose. Paint
 * and LateUpdate do nothing until the parts are built.
 */
#include "map/HeroFigure.h"

#include <algorithm>
#include <cmath>

#include "core/GameTimer.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Sprite.h"

namespace map {

using platform::Sprite;
using platform::ui::Color;

namespace {

const Color kInk = Color::FromHex("#2A2230");

HeroFigure::Look DefaultLook() {
    return {Color::FromHex("#3C7DD9"), Color::FromHex("#C8423B"), Color::FromHex("#6B4424"),
            Color::FromHex("#F2C9A0"), Color::FromHex("#4A3426")};
}

}  // namespace

void HeroFigure::ReadConfig(const platform::Config& config) {
    config.Read("height", height);
    config.Read("order", order);
    config.Read("look", look);
    std::vector<Look> read;
    const bool given = config.ReadEach("looks", [&read](const platform::Config& l) {
        // Each entry starts from the default look, so a scene may name only the colours it
        // changes.
        Look k = DefaultLook();
        l.Read("tunic", k.tunic);
        l.Read("cape", k.cape);
        l.Read("hair", k.hair);
        l.Read("skin", k.skin);
        l.Read("boots", k.boots);
        read.push_back(k);
    });
    // A given list replaces the old one whole, even when it is empty; Awake then puts the default
    // look in.
    if (given) looks = std::move(read);
}

// Makes one part without placing it: position, size and order come from Place. The outline's width
// is worked out from height here only, so a later change of height resizes the part but not its
// outline.
HeroFigure::Part HeroFigure::Make(const char* name, int shape, Color color, bool outlined) {
    Part p;
    p.object = &object().AddChild(name);
    p.sprite = &p.object->AddComponent<Sprite>();
    p.sprite->shape = static_cast<Sprite::Shape>(shape);
    p.sprite->color = color;
    if (outlined) {
        p.sprite->outline = kInk;
        p.sprite->outlineWidth = height * 0.03f;
    }
    return p;
}

void HeroFigure::Awake() {
    // Paint indexes into looks, so the list must hold at least one entry before it runs.
    if (looks.empty()) looks.push_back(DefaultLook());
    const int circle = static_cast<int>(Sprite::Shape::Circle);
    const int round = static_cast<int>(Sprite::Shape::RoundRect);
    const int rect = static_cast<int>(Sprite::Shape::Rect);
    shadow_ = Make("Shadow", circle, Color{20, 16, 24, 80}, false);
    // Parts made with an empty colour get theirs from Paint.
    legL_ = Make("LegL", round, {}, true);
    legR_ = Make("LegR", round, {}, true);
    cape_ = Make("Cape", round, {}, true);
    body_ = Make("Body", round, {}, true);
    belt_ = Make("Belt", rect, Color::FromHex("#7A5230"), false);
    handL_ = Make("HandL", circle, {}, true);
    handR_ = Make("HandR", circle, {}, true);
    head_ = Make("Head", circle, {}, true);
    hair_ = Make("Hair", circle, {}, true);
    eyeL_ = Make("EyeL", circle, kInk, false);
    eyeR_ = Make("EyeR", circle, kInk, false);
    cheekL_ = Make("CheekL", circle, Color{236, 120, 120, 110}, false);
    cheekR_ = Make("CheekR", circle, Color{236, 120, 120, 110}, false);
    mouth_ = Make("Mouth", circle, Color{120, 60, 60, 220}, false);
    // Must be set before the two calls below, which return early without it; they colour and pose
    // the figure at once rather than leaving unplaced parts until the next update.
    built_ = true;
    Paint();
    LateUpdate();
}

void HeroFigure::SetLook(int index) {
    look = index;
    Paint();
}

void HeroFigure::Paint() {
    if (!built_) return;
    // An index outside the list takes the nearest end: with three looks, 7 gives the last and -1
    // the first.
    const Look& k = looks[static_cast<size_t>(std::clamp(look, 0, static_cast<int>(looks.size()) - 1))];
    legL_.sprite->color = legR_.sprite->color = k.boots;
    cape_.sprite->color = k.cape;
    body_.sprite->color = k.tunic;
    handL_.sprite->color = handR_.sprite->color = k.skin;
    head_.sprite->color = k.skin;
    hair_.sprite->color = k.hair;
}

void HeroFigure::Play(const std::string& s) {
    // Asking for the state already playing must not reset its time, or a caller repeating it every
    // frame would freeze the stride at its start.
    if (s == state) return;
    state = s;
    stateTime_ = 0;
}

void HeroFigure::Face(platform::Vec2 dir, bool toRight) {
    // A zero direction keeps the last facing, so a hero who stops goes on looking the same way.
    if (dir.x == 0 && dir.y == 0) return;
    right = toRight;
    // A tie goes to the side view: (1, 1) gives Side, (1, 2) gives Up. Left or right comes from
    // toRight, not from the sign of dir.x.
    if (std::fabs(dir.x) >= std::fabs(dir.y))
        facing = Facing::Side;
    else
        facing = dir.y > 0 ? Facing::Up : Facing::Down;
}

void HeroFigure::Place(Part& p, float x, float y, float w, float h, int orderOffset, bool shown) {
    p.object->local().x = x;
    p.object->local().y = y;
    p.sprite->size = {w, h};
    // The offsets run from 0 to 9, so the figure takes up ten draw orders starting at its own.
    p.sprite->order = order + orderOffset;
    p.sprite->visible = shown;
}

void HeroFigure::LateUpdate() {
    if (!built_) return;
    const float dt = platform::Engine::Exists() ? platform::Engine::Get().time.deltaTime : 0.f;
    time_ += dt;
    stateTime_ += dt;
    // All measures below are in sixteenths of the height, so the figure scales as a whole: a
    // height of 32 makes u 2.
    const float u = height / 16.f;
    const bool running = state == "RunOnMap";
    const float side = right ? 1.f : -1.f;

    // Running: a quick stride with a bounce; idling: a slow breath. At rest the breath steps
    // with the clock's seconds (four steps a breath), so a still map changes only in the frame
    // the clock's label draws anyway, once a second. (A blink would need a frame of its own
    // to open the eyes again.)
    const float stride = running ? std::sin(stateTime_ * 14.f) : 0.f;
    // The figure's own running time stands in when there is no game clock.
    double idle = time_;
    if (const core::GameTimer* clock = core::GameTimer::Current()) idle = clock->CurTime;
    const int second = static_cast<int>(std::floor(idle));
    static constexpr float kBreath[4] = {0.f, 1.f, 0.f, -1.f};
    // The absolute sine bounces twice per stride, once for each step. The double modulo keeps the
    // index within 0..3 even for negative seconds: -1 gives 3, where a plain % would give -1.
    const float bob = running ? std::fabs(std::sin(stateTime_ * 14.f)) * 0.7f * u : kBreath[((second % 4) + 4) % 4] * 0.22f * u;
    const float eyeH = 1.4f * u;

    Place(shadow_, 0, -7.2f * u, (running ? 8.2f : 9.f) * u, 3.f * u, 0);
    const float feetY = -5.2f * u;
    switch (facing) {
        case Facing::Down:
        case Facing::Up: {
            const bool back = facing == Facing::Up;
            Place(legL_, -1.5f * u, feetY + 0.8f * u * stride, 2.4f * u, 4.2f * u, 1);
            Place(legR_, 1.5f * u, feetY - 0.8f * u * stride, 2.4f * u, 4.2f * u, 1);
            // From behind, the cape at 6 covers body, belt and hands (3 to 5) but stays under head
            // and hair; from the front, at 2, it lies behind the body.
            Place(cape_, 0, -1.0f * u + bob, 7.4f * u, 7.6f * u, back ? 6 : 2);
            Place(body_, 0, -1.4f * u + bob, 6.6f * u, 6.6f * u, 3);
            Place(belt_, 0, -2.7f * u + bob, 6.4f * u, 1.0f * u, 4, !back);
            // The hands swing against the legs on their own side: when the left foot goes up, the
            // left hand goes down.
            Place(handL_, -3.9f * u, -2.0f * u + bob - 0.8f * u * stride, 2.2f * u, 2.2f * u, 5);
            Place(handR_, 3.9f * u, -2.0f * u + bob + 0.8f * u * stride, 2.2f * u, 2.2f * u, 5);
            Place(head_, 0, 4.4f * u + bob, 7.0f * u, 6.6f * u, 7);
            // Seen from behind the hair covers the head; from the front it is a cap over the brow.
            if (back)
                Place(hair_, 0, 4.8f * u + bob, 7.2f * u, 6.6f * u, 8);
            else
                Place(hair_, 0, 6.5f * u + bob, 7.4f * u, 3.8f * u, 8);
            Place(mouth_, 0, 2.3f * u + bob, 1.3f * u, 0.6f * u, 9, !back && !running);
            Place(eyeL_, -1.4f * u, 3.9f * u + bob, 1.1f * u, eyeH, 9, !back);
            Place(eyeR_, 1.4f * u, 3.9f * u + bob, 1.1f * u, eyeH, 9, !back);
            Place(cheekL_, -2.4f * u, 2.7f * u + bob, 1.4f * u, 0.9f * u, 9, !back);
            Place(cheekR_, 2.4f * u, 2.7f * u + bob, 1.4f * u, 0.9f * u, 9, !back);
            break;
        }
        case Facing::Side: {
            // Legs swing forward and back; the cape flows behind.
            Place(legL_, -1.0f * u * stride, feetY + 0.4f * u * std::max(0.f, stride), 2.4f * u, 4.2f * u, 1);
            // Each foot lifts only during its own half of the stride; the other half leaves it on
            // the ground line.
            Place(legR_, 1.0f * u * stride, feetY + 0.4f * u * std::max(0.f, -stride), 2.4f * u, 4.2f * u, 2);
            // The minus puts the cape on the side away from the facing, and running pushes it
            // further out.
            Place(cape_, -side * (2.2f + (running ? 0.7f : 0.f)) * u, -1.0f * u + bob, 3.0f * u, 6.8f * u, 2);
            Place(body_, 0, -1.4f * u + bob, 5.4f * u, 6.6f * u, 3);
            Place(belt_, 0, -2.7f * u + bob, 5.2f * u, 1.0f * u, 4);
            Place(handL_, side * 1.2f * u * stride, -2.1f * u + bob, 2.2f * u, 2.2f * u, 5);
            // In profile one hand, one eye and one cheek are hidden; the front view shows them
            // again because it places every part anew.
            Place(handR_, 0, -2.1f * u + bob, 2.2f * u, 2.2f * u, 0, false);
            Place(head_, side * 0.3f * u, 4.4f * u + bob, 6.6f * u, 6.6f * u, 7);
            Place(hair_, -side * 0.9f * u, 5.9f * u + bob, 6.2f * u, 5.0f * u, 8);
            Place(mouth_, side * 2.2f * u, 2.4f * u + bob, 0.9f * u, 0.5f * u, 9, !running);
            Place(eyeL_, side * 2.0f * u, 3.9f * u + bob, 1.1f * u, eyeH, 9);
            Place(eyeR_, 0, 0, 0, 0, 9, false);
            Place(cheekL_, side * 1.6f * u, 2.7f * u + bob, 1.4f * u, 0.9f * u, 9);
            Place(cheekR_, 0, 0, 0, 0, 9, false);
            break;
        }
    }
}

RPG_REGISTER_COMPONENT(HeroFigure)

}  // namespace map
