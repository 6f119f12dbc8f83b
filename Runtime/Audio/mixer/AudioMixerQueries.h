#pragma once

// What the mixer asset asks of its runtime besides the update: snapshots and
// exposed parameters by name, groups and effects by GUID, group names and
// paths, mute routing, meters, effect buffers and the output of the master.

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <string>
#include <vector>

namespace audio
{
namespace mixer
{
const uint32_t kMixerNotFound = 0xFFFFFFFFu;

/// Levels and held levels in decibels: channels 0 to 7, then their maximum.
struct VUInfo
{
    float level[9];
    float peak[9];
};

/// The first snapshot whose name hash is the CRC-32 of name, or kMixerNotFound.
uint32_t GetSnapshotIndex(const AudioMixerConstant& constant, const char* name);
bool ValidateSnapshotIndex(const AudioMixerConstant& constant, int index);
/// The first exposed parameter named name, or kMixerNotFound.
uint32_t GetExposedPropertyIndex(const AudioMixerConstant& constant, const char* name);
/// All override values out or in; false (nothing copied) unless count is the exposed count.
bool CopyExposedParameterValues(const AudioMixerConstant& constant, const AudioMixerMemory& memory, float* values, uint32_t count);
bool SetExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory, const float* values, uint32_t count);
void ClearExposedParameterValues(const AudioMixerConstant& constant, AudioMixerMemory& memory);

uint32_t FindGroupIndex(const AudioMixerConstant& constant, const OrvelGUID& guid);
uint32_t FindEffectIndex(const AudioMixerConstant& constant, const OrvelGUID& guid);
/// The group's name inside the constant, or "".
const char* GetGroupNameFromGUID(const AudioMixerConstant& constant, const OrvelGUID& guid);
/// "/Master/Music" for Music below Master, or "".
std::string GetGroupPathFromGUID(const AudioMixerConstant& constant, const OrvelGUID& guid);
/// The GUIDs of the groups whose path contains text (all for ""), tree order.
void GetGroupGUIDsContainingSubString(const AudioMixerConstant& constant, const char* text, std::vector<OrvelGUID>& out);

/// Records the group's resulting mute state and tells its kit and plug-in effects.
void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t group, bool muted);
/// The group's channel group, "MuteGroup" while it is muted, null for an unknown GUID.
FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& guid);
/// Hangs the master channel group under output.
void AssignOutputGroup(AudioMixerMemory& memory, FMOD::ChannelGroup* output);

/// The group's meters in decibels; the speaker count, or 0 for an unknown GUID.
int GetGroupVUInfo(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& guid, bool fader, VUInfo& out,
                   int speakerCount);
/// An effect's named float buffer through its definition's callback; false when any part is missing.
bool GetFloatBuffer(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& effect, const char* name,
                    float* buffer, int count);
float GetCPUUsage(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const OrvelGUID& effect);
}
}
