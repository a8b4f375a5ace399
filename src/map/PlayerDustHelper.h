#pragma once
#include <string>
#include <vector>

#include "platform/Config.h"
#include "platform/Handle.h"
#include "platform/Object.h"

namespace map {

/// Little puffs of dust behind the walking hero. The hero's run has its footfalls: while his
/// figure plays "RunOnMap", a puff comes at each one (`firstStep` seconds into the run, then
/// every `stepTime`), through "createDust": a short buzz when vibration is on and one copy of the
/// `dust` template where the hero stands, unturned. The copy removes itself (its Deactivator);
/// until then it swells and fades.
///
/// Scene file: {"type": "PlayerDustHelper", "dust": "DustPuff", "Player": "Hero",
/// "firstStep": 0.22, "stepTime": 0.45, "grow": 1.8}
class PlayerDustHelper : public platform::Component {
public:
    void ReadConfig(const platform::Config& config) override;
    void Awake() override;
    void Update() override;

    /// One dust puff where the hero stands.
    void createDust();

    std::string dust = "DustPuff";
    std::string Player = "Hero";
    float firstStep = 0.22f;
    float stepTime = 0.45f;
    /// How much a puff grows over its life.
    float grow = 1.8f;

private:
    struct Puff {
        platform::Handle<platform::Object> object;
        float age = 0, life = 0.5f, alpha = 1;
    };
    std::vector<Puff> puffs_;
    float running_ = 0;
    float nextStep_ = 0;
};

}  // namespace map
