/*
 * Places its object at the hero's position plus a lead, which the physics step works out from his
 * stick input and LateUpdate reuses, so the point stays with him as he moves.
 */
#include "map/OnMapCameraHelper.h"

#include <nlohmann/json.hpp>

#include "map/PlayerControllerMap.h"
#include "platform/Scene.h"

namespace map {

void OnMapCameraHelper::ReadConfig(const platform::Config& c) {
    c.Read("player", player);
    c.Read("lead", lead);
}

platform::Object* OnMapCameraHelper::Hero() {
    if (!hero_) hero_ = scene().Find(player);
    return hero_.get();
}

void OnMapCameraHelper::FixedUpdate() {
    platform::Object* hero = Hero();
    if (!hero) return;
    const auto* pc = hero->GetComponent<PlayerControllerMap>();
    // The small threshold keeps Normalized away from a vector of zero length.
    const bool moving = pc && !pc->Stoped && pc->moveInput.Length() > 1e-4f;
    ahead = moving ? pc->moveInput.Normalized() * lead : platform::Vec2{};
    object().SetPosition(hero->position() + ahead);
}

void OnMapCameraHelper::LateUpdate() {
    if (platform::Object* hero = Hero()) object().SetPosition(hero->position() + ahead);
}

RPG_REGISTER_COMPONENT(OnMapCameraHelper)

}  // namespace map
