// The process's services: a run's engine lives exactly as long as its Services, and a second run
// starts from a fresh engine at normal speed.
#include "core/Services.h"

#include <gtest/gtest.h>

#include "core/GameSpeed.h"
#include "platform/Art.h"
#include "platform/Log.h"

TEST(ServicesTest, ARunsEngineLivesAsLongAsItsServices) {
    platform::Log::SetMuted(true);
    ASSERT_FALSE(platform::Engine::Exists());
    for (int run = 0; run < 2; ++run) {
        uint64_t pictures = 0;
        {
            core::Services services;
            ASSERT_TRUE(platform::Engine::Exists());
            EXPECT_EQ(&platform::Engine::Get(), &services.engine());
            EXPECT_FLOAT_EQ(core::GameSpeed::Get(), 1.f) << "run " << run;
            services.engine().OpenScene("Empty", {{"objects", nlohmann::json::array()}});
            core::GameSpeed::Set(3);
            pictures = platform::Art::Generation();
        }
        EXPECT_FALSE(platform::Engine::Exists()) << "run " << run;
        EXPECT_GT(platform::Art::Generation(), pictures) << "the picture cache goes with the run";
    }
}
