/*
 * Times dust to the hero's run and animates it by hand. Update looks the hero up by name, counts
 * how long the run state has lasted and calls createDust for the footfalls that have come due;
 * createDust adds a record to puffs_. The same Update then ages, swells and fades those records. A
 * record holds a handle rather than the object, so records whose handle has gone empty are dropped
 * before the rest are touched.
 */
#include "map/PlayerDustHelper.h"

#include <algorithm>

#include "core/Settings.h"
#include "map/Deactivator.h"
#include "map/HeroFigure.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/Sprite.h"

namespace map {

void PlayerDustHelper::ReadConfig(const platform::Config& c) {
    c.ReadTemplate("dust", dust);
    c.Read("Player", Player);
    c.Read("firstStep", firstStep);
    c.Read("stepTime", stepTime);
    c.Read("grow", grow);
    // With a step of 0 or less, nextStep_ would never pass running_ and the loop in Update would
    // not end.
    if (stepTime <= 0) c.Fail("stepTime", "expected a time between footfalls above 0");
    if (firstStep < 0) c.Fail("firstStep", "expected a time of 0 or more");
}

void PlayerDustHelper::Awake() { RegisterOperation("createDust", [this] { createDust(); }); }

void PlayerDustHelper::createDust() {
    core::Vibr::Vibrate_20();  // only when vibration is on
    platform::Object* hero = scene().Find(Player);
    if (!hero || !scene().HasTemplate(dust)) return;
    platform::Object& puff = scene().Instantiate(dust);
    puff.SetPosition(hero->position());
    puff.local().rotation = 0;
    Puff p;
    p.object = &puff;
    // The fade follows the Deactivator's own time, so the puff runs out of alpha about when it is
    // taken; without a positive time it keeps the 0.5 s default.
    if (auto* d = puff.GetComponent<Deactivator>(); d && d->timeDestroy > 0) p.life = d->timeDestroy;
    if (auto* s = puff.GetComponentInChildren<platform::Sprite>()) p.alpha = s->color.a / 255.f;
    puffs_.push_back(p);
}

void PlayerDustHelper::Update() {
    const float dt = platform::Engine::Get().time.deltaTime;
    // The footfalls of the run: the figure is the hero's animator.
    platform::Object* hero = scene().Find(Player);
    const HeroFigure* figure = hero ? hero->GetComponentInChildren<HeroFigure>() : nullptr;
    if (figure && figure->state == "RunOnMap" && hero->activeInHierarchy()) {
        if (running_ == 0) nextStep_ = firstStep;
        running_ += dt;
        // A loop, so a long frame drops no footfall: with 0.22 and 0.45, a first frame of 1 s
        // makes the puffs due at 0.22 and 0.67.
        while (running_ >= nextStep_) {
            createDust();
            nextStep_ += stepTime;
        }
    } else {
        running_ = 0;
    }
    // Each puff swells and fades until its Deactivator takes it.
    puffs_.erase(std::remove_if(puffs_.begin(), puffs_.end(), [](const Puff& p) { return !p.object; }), puffs_.end());
    for (Puff& p : puffs_) {
        p.age += dt;
        const float t = std::clamp(p.age / p.life, 0.f, 1.f);
        // With grow 1.8, a puff halfway through its life is drawn at 1 + 0.8 * 0.5 = 1.4 times its
        // size.
        p.object->local().scale = 1.f + (grow - 1.f) * t;
        if (auto* s = p.object->GetComponentInChildren<platform::Sprite>())
            s->color.a = static_cast<uint8_t>(std::clamp(p.alpha * (1.f - t) * 255.f, 0.f, 255.f));
    }
}

RPG_REGISTER_COMPONENT(PlayerDustHelper)

}  // namespace map
