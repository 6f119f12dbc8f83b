#pragma once

// One capture of the audio kit's channel-group tree for a profiler view: a
// fixed-size record per visible channel group and per playing channel, in the
// order of a depth-first walk (a group before what lies below it), with their
// names in one string table. The audio manager's own groups and every source's
// dry and wet groups are not shown: what lies below them is shown below the
// nearest shown group. Main thread only.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>

/// One record of a capture, 64 bytes. A group record leaves the channel-only
/// fields 0.
struct AudioProfilerInfo
{
    int32_t assetInstanceId;   // the playing clip's instance ID, 0 without a clip
    int32_t objectInstanceId;  // the game object of the source owning the channel
    int32_t assetNameOffset;   // string-table offset of the clip's name (1: "UNKNOWN")
    int32_t objectNameOffset;  // of the owning source's name (1: "UNKNOWN"), or of the group's name
    int32_t parentId;          // uniqueId of the parent record, 0 for the top
    int32_t uniqueId;          // (address & 0x7FFFFFF0) | 1 for a group, | 2 for a channel
    uint32_t flags;            // AudioProfilerInfoFlags
    uint32_t playCount;        // the clip's m_PlayCount
    float distance;            // to the listener, -1 when not 3D
    float volume;
    float audibility;
    float minDist;  // 3D minimum distance, 1000000 when not 3D
    float maxDist;  // 3D maximum distance, 1000000 when not 3D
    float time;     // playback position, seconds
    float duration; // length of the sound, seconds
    float frequency;  // Hz; a group's pitch
};
static_assert(sizeof(AudioProfilerInfo) == 64, "a profiler view reads 64-byte records");
static_assert(offsetof(AudioProfilerInfo, flags) == 24 && offsetof(AudioProfilerInfo, distance) == 32 &&
                  offsetof(AudioProfilerInfo, frequency) == 60,
              "the record's fields sit where a profiler view reads them");

enum AudioProfilerInfoFlags : uint32_t
{
    kAudioProfilerIs3D = 0x1,  // 3D with a 3D pan level above 0: the distance is filled
    kAudioProfilerPaused = 0x4,
    kAudioProfilerMuted = 0x8,
    kAudioProfilerVirtual = 0x10,
    kAudioProfilerOneShot = 0x20,  // the channel instance plays a one-shot
    kAudioProfilerGroup = 0x40,
    kAudioProfilerStream = 0x80,              // the sound's mode: FMOD_CREATESTREAM
    kAudioProfilerCompressedSample = 0x100,   // FMOD_CREATECOMPRESSEDSAMPLE
    kAudioProfilerLoop = 0x200,               // FMOD_LOOP_NORMAL or FMOD_LOOP_BIDI
    kAudioProfilerOpenMemory = 0x400,         // FMOD_OPENMEMORY
    kAudioProfilerOpenMemoryPoint = 0x800,    // FMOD_OPENMEMORY_POINT
    kAudioProfilerOpenUser = 0x1000,          // FMOD_OPENUSER
    kAudioProfilerNonBlocking = 0x2000        // FMOD_NONBLOCKING
};

class AudioProfiler
{
public:
    /// What a walk fills, with the listener the distances are measured from.
    struct CaptureContext
    {
        dynamic_array<AudioProfilerInfo>* infos = nullptr;
        dynamic_array<char>* names = nullptr;
        FMOD_VECTOR listenerPosition = {0.0f, 0.0f, 0.0f};
        FMOD_VECTOR listenerForward = {0.0f, 0.0f, 0.0f};
        FMOD_VECTOR listenerUp = {0.0f, 0.0f, 0.0f};
    };

    /// Replaces both arrays by a capture of this moment. The string table
    /// starts with "" (offset 0) and "UNKNOWN" (offset 1) and is padded with
    /// zeros to a multiple of 4; without an audio system it holds only those.
    static void CaptureFrame(dynamic_array<AudioProfilerInfo>& infos, dynamic_array<char>& names);
    /// Appends the records of group and of everything below it (parentId the
    /// ID of the record above); returns the number of channel records made.
    /// A group whose own queries fail adds nothing, nor does its subtree.
    static int CaptureChannelGroup(FMOD::ChannelGroup* group, CaptureContext& context, int parentId);
};
