#pragma once

namespace core {

/// The sound and vibration settings (store keys `Sounds` and `Vibration`, both on in a fresh
/// store). A toggle is a pair of buttons: entry 0 is shown while the setting is on, entry 1
/// while it is off. The toggles write the key without saving; the next save persists it.
/// `Sounds` rules the engine's audio: off mutes every sound and the tune at once, on brings
/// them back (a value loaded, merged from the cloud or set by a script counts from the next
/// frame). The volume belongs to the computer, not the save: it sits in the settings file.
class Settings {
public:
    /// `Sounds` = not `Sounds`.
    static void ChangeSounds();
    /// `Vibration` = not `Vibration`.
    static void ChangeVibro();

    static bool SoundsOn();
    static bool VibrationOn();

    /// The master volume, 0..1 (the settings file's "volume"; 1 until set).
    static float Volume();
    /// Sets the master volume (clamped), applies it at once and writes the settings file.
    static void SetVolume(float volume);

    /// Which button of a toggle pair is shown for a setting's state: 0 on, 1 off.
    static constexpr int ShownButton(bool on) { return on ? 0 : 1; }
    /// The entry of `SoundBtn` to show now.
    static int SoundBtnShown() { return ShownButton(SoundsOn()); }
    /// The entry of `VibroBtn` to show now.
    static int VibroBtnShown() { return ShownButton(VibrationOn()); }
};

/// Short haptic pulses. Each asks the platform's vibrator for a pulse only while the
/// `Vibration` setting is on and the device has a vibrator; otherwise it does nothing.
class Vibr {
public:
    static void Vibrate_20();   ///< a pawn hits a wall; the avatar's dust puff
    static void Vibrate_30();   ///< an ordinary hit
    static void Vibrate_70();   ///< a special fires
    static void Vibrate_200();  ///< a pawn stack is destroyed
    /// A pulse of `milliseconds`, under the same conditions.
    static void Vibrate(long milliseconds);
};

}  // namespace core
