// The process's services: a run's engine, store and cloud service live exactly as long as its
// Services, a second run starts from a fresh engine at normal speed, and nothing the run asked
// for is still under way once it has ended.
#include "core/Services.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TempFiles.h"
#include "core/GameSpeed.h"
#include "core/SaveStore.h"
#include "platform/CloudSave.h"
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

TEST(ServicesTest, ARunsStoreAndCloudAreItsOwnAndFinishTheirWorkBeforeItEnds) {
    platform::Log::SetMuted(true);
    testfiles::TempFolder saves, cloudFolder;
    core::SaveStore& processStore = core::SaveStore::Instance();
    platform::CloudSave& processCloud = platform::CloudSave::Instance();
    std::string copyPath;
    {
        core::Services services;
        EXPECT_EQ(&core::SaveStore::Instance(), &services.store());
        EXPECT_EQ(&platform::CloudSave::Instance(), &services.cloud());
        EXPECT_NE(&services.store(), &processStore);
        services.cloud().SetFolder(cloudFolder.str());
        ASSERT_TRUE(services.cloud().SignIn(false));
        ASSERT_TRUE(services.store().Open(saves.str()));
        services.store().SetInt("Coins", 424242);
        services.store().Save();  // written and uploaded on the services' own threads
        copyPath = services.cloud().CopyPath();
    }
    // Both copies are complete the moment the run's services are gone.
    EXPECT_NE(testfiles::ReadFile(saves.path / core::SaveStore::kFileName).find("424242"), std::string::npos);
    EXPECT_NE(testfiles::ReadFile(copyPath).find("424242"), std::string::npos);
    EXPECT_EQ(&core::SaveStore::Instance(), &processStore) << "outside a run: the process's own store";
    EXPECT_EQ(&platform::CloudSave::Instance(), &processCloud);
}
