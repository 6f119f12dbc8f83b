#pragma once

#include <cstdlib>

/// A test program run outside ctest does not open the developer's sound card
/// or microphone either: the audio kit's null output and no record drivers,
/// unless the caller chose (ctest sets the same, cmake/TestAudioEnvironment.cmake).
inline void PinTestAudioDevices()
{
    setenv("ORVEL_AUDIO_OUTPUT", "nosound", 0);
    setenv("ORVEL_AUDIO_INPUT", "none", 0);
}
