// The sound and vibration toggles and the vibrator pulses behind them.
#include <gtest/gtest.h>

#include "core/SaveStore.h"
#include "core/Settings.h"
#include "platform/Engine.h"

using core::SaveStore;
using core::Settings;
using core::Vibr;

namespace {

/// A device that has a vibrator; the base class records every pulse asked of it.
class RealVibrator : public platform::Vibrator {
public:
    bool HasVibrator() const override { return true; }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { SaveStore::Instance().ResetToDefaults(); }
    void TearDown() override { SaveStore::Instance().ResetToDefaults(); }
    void FireAllPulses() {
        Vibr::Vibrate_20();
        Vibr::Vibrate_30();
        Vibr::Vibrate_70();
        Vibr::Vibrate_200();
    }
    platform::Engine engine;
};

}  // namespace

TEST_F(SettingsTest, FreshStoreHasBothOnAndTogglesShowTheMatchingButton) {
    EXPECT_TRUE(Settings::SoundsOn());
    EXPECT_TRUE(Settings::VibrationOn());
    EXPECT_EQ(Settings::SoundBtnShown(), 0);
    EXPECT_EQ(Settings::VibroBtnShown(), 0);

    Settings::ChangeSounds();
    EXPECT_FALSE(SaveStore::Instance().GetBool("Sounds"));
    EXPECT_EQ(Settings::SoundBtnShown(), 1);
    EXPECT_TRUE(Settings::VibrationOn()) << "each toggle changes only its own key";

    Settings::ChangeVibro();
    Settings::ChangeSounds();
    EXPECT_FALSE(SaveStore::Instance().GetBool("Vibration"));
    EXPECT_EQ(Settings::VibroBtnShown(), 1);
    EXPECT_EQ(Settings::SoundBtnShown(), 0);
}

TEST_F(SettingsTest, PulsesHaveTheirLengthsOnlyWhileVibrationIsOn) {
    engine.vibrator = std::make_unique<RealVibrator>();
    FireAllPulses();
    EXPECT_EQ(engine.vibrator->pulses(), (std::vector<long>{20, 30, 70, 200}));

    engine.vibrator->Clear();
    Settings::ChangeVibro();
    FireAllPulses();
    EXPECT_TRUE(engine.vibrator->pulses().empty());

    // Switching it back on takes effect at the next event.
    Settings::ChangeVibro();
    Vibr::Vibrate_70();
    EXPECT_EQ(engine.vibrator->pulses(), (std::vector<long>{70}));
}

TEST_F(SettingsTest, NoDeviceMeansNoPulseAndNoFailure) {
    // The plain platform vibrator stands for a phone without one.
    FireAllPulses();
    EXPECT_TRUE(engine.vibrator->pulses().empty());
    engine.vibrator.reset();
    EXPECT_NO_THROW(FireAllPulses());
}
