#pragma once

// What every test program sets up for the process before its tests, and puts
// back before each test: shared by the plain and the runtime-started mains.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Core/Logging/RepeatingLogMessage.h"

/// A test program run outside ctest does not open the developer's sound card
/// or microphone either: the audio kit's null output and no record drivers,
/// unless the caller chose (ctest sets the same, cmake/TestAudioEnvironment.cmake).
inline void PinTestAudioDevices()
{
    setenv("ORVEL_AUDIO_OUTPUT", "nosound", 0);
    setenv("ORVEL_AUDIO_INPUT", "none", 0);
}

/// Messages logged once per process start each test unseen, so that what an
/// earlier test (or the same test run before) logged does not silence it.
class FreshRepeatingLogMessages : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override { ClearRepeatingLogMessageState(); }
};
