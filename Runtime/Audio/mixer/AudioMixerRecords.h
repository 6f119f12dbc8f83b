#pragma once

// The records of a mixer's runtime memory that the mixer thread shares with
// the main thread: the state of each group's faders and of each effect. The
// main thread writes the targets (gain, wet level, flags, the suspension
// countdown); the effect callbacks on the mixer thread read each target once
// per block and keep their ramp state and meters in the same record. Shared
// words are relaxed atomics: each is a whole value on its own, and no other
// memory is published through them.

#include "Platform/FMOD/FMOD.h"

#include <atomic>
#include <cstdint>

namespace audio
{
namespace mixer
{
/// "No value" in the applied and exposed value arrays: negative infinity.
constexpr uint32_t kUninitializedSnapshotBits = 0xFF800000u;
extern const float UNINITIALIZED_SNAPSHOT;

/// The meters of one output channel (or, in record 8, their maxima).
struct ChannelLevel
{
    float peak;
    float peakHold;
    float meanSquare;
    float meanSquareHold;
    int32_t peakHoldCounter;
    int32_t meanSquareHoldCounter;
};

/// One fader's state: the group's target gain and what the fader measured.
struct ChannelGroupData
{
    enum Flags : uint32_t
    {
        kApplyGain = 1,
        kMetering = 2,
        kMeasureSuspendLevel = 4
    };
    static const int kLevelRecords = 9;
    /// Record of the maxima over the channels.
    static const int kMaximumRecord = 8;

    /// Target linear gain (main thread).
    std::atomic<float> gain;
    /// Gain reached by the ramp (mixer thread).
    float currentGain;
    float rmsCoefficient;
    float peakReleaseFactor;
    float holdFallFactor;
    /// Smoothed square of each frame's largest sample (mixer thread).
    std::atomic<float> suspendLevel;
    int32_t holdSamples;
    /// kApplyGain, kMetering, kMeasureSuspendLevel (main thread).
    std::atomic<uint32_t> flags;
    /// Samples to wait before the mixer may suspend; -1 while suspended.
    std::atomic<int32_t> suspendCountdown;
    ChannelLevel levels[kLevelRecords];

    /// The square root of record c's mean square.
    float GetMeasuredVULevel(int c) const;
    /// The square root of record c's held mean square.
    float GetMeasuredPeakLevel(int c) const;
};

/// One effect's state.
struct EffectMemory
{
    FMOD::DSP* dsp;
    FMOD::DSPConnection* wetConnection;
    FMOD::DSPConnection* dryConnection;
    /// Current wet level as a linear gain (main thread).
    std::atomic<float> wetLevel;
    /// Gain ramp of a send (mixer thread).
    float sendLevel;
    /// The side-chain slot this effect reads or writes, or null.
    float* sideChainBuffer;
    /// Floats in that slot (output channels times the DSP buffer length):
    /// the callbacks never go past it.
    uint32_t sideChainLength;
};
}
}
