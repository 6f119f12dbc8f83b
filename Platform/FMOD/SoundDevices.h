#pragma once

// The sound devices under the kit's device output and its record drivers:
// which devices open, what they can do, and streams of interleaved float
// frames to and from them. ALSA answers by default (AlsaDevices.cpp); tests
// install a fake through KitTest::UseSoundDevices.

#include "Platform/FMOD/FMOD.h"

namespace kit
{
enum class Direction
{
    Output,
    Input
};

/// One device: the text its stream is opened with, and the name drivers report.
struct DeviceEntry
{
    char id[128];
    char name[256];
};

/// What a device can do: the sample formats it takes (FMOD_CAPS_OUTPUT_FORMAT_*
/// bits), its rate range and its largest channel count.
struct DeviceCaps
{
    FMOD_CAPS caps = FMOD_CAPS_NONE;
    int minRate = 0;
    int maxRate = 0;
    int maxChannels = 0;
};

/// An open stream of a device; each kind of devices derives its own.
struct DeviceStream
{
    virtual ~DeviceStream() {}
};

class SoundDevices
{
public:
    virtual ~SoundDevices() {}
    /// The devices of direction that open now, in order, the system's default
    /// first; at most capacity entries into list; returns how many.
    virtual int List(Direction direction, DeviceEntry* list, int capacity) = 0;
    /// False when id does not open.
    virtual bool Caps(Direction direction, const char* id, DeviceCaps* caps) = 0;
    /// A stream of id at exactly rate and channels, buffering about
    /// periods × periodFrames frames; null when the device refuses.
    virtual DeviceStream* Open(Direction direction, const char* id, int rate, int channels, unsigned periodFrames,
                               unsigned periods) = 0;
    /// Moves up to count frames, waiting at most timeoutMs for room (or for
    /// frames); returns the frames moved, 0 when the wait ran out, or a
    /// negative errno.
    virtual long Write(DeviceStream* stream, const float* frames, unsigned count, int timeoutMs) = 0;
    virtual long Read(DeviceStream* stream, float* frames, unsigned count, int timeoutMs) = 0;
    /// After a negative answer of Write or Read: 0 when the stream goes on (an
    /// underrun or a suspend was recovered), else a negative errno (the device is gone).
    virtual int Recover(DeviceStream* stream, int error) = 0;
    virtual void Close(DeviceStream* stream) = 0;
};

/// Lists the output devices of the devices in use on a thread of its own, once
/// a process: the first listing a system makes afterwards (the drivers its
/// start asks for) takes that list, when those devices are still in use, and
/// every use of the devices before it waits for the thread. Nothing is listed
/// when the configured output is not the device output.
void StartListingOutputDevices();
/// Waits for an early listing under way and forgets it, so that the next
/// StartListingOutputDevices lists again (tests that start more than once a process).
void ForgetEarlyOutputListing();
/// The devices in use: the test interface's when one is installed, else ALSA's.
SoundDevices& CurrentSoundDevices();
/// Installs devices (null: ALSA again).
void SetSoundDevices(SoundDevices* devices);
/// ALSA's error lines: with on they go to the engine's log, else nowhere.
void SetDeviceErrorLines(bool on);
}
