/*
 * Walks FMOD's channel-group tree from the master group and turns it into flat records plus one
 * string table that the records point into by offset. CaptureFrame empties both arrays, seeds the
 * table and reads the listener; CaptureChannelGroup then recurses, adding a group's own record,
 * its channels and its child groups in that order. Records are linked by parent ID rather than by
 * pointer, so the result can be read without the tree. A query that fails costs the value, channel
 * or group it belongs to, and the walk goes on. The recursion shares its state through the
 * CaptureContext handed down.
 */
#include "Runtime/Audio/AudioProfiler.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Objects/GameObject.h"

#include <cmath>
#include <cstring>

namespace
{
const char kUnknownName[] = "UNKNOWN";
// Holds only because CaptureFrame appends the empty string first: its single zero takes offset 0,
// so kUnknownName starts at 1.
const int kUnknownNameOffset = 1;
// What a view shows for distances that do not apply.
const float kNoDistance = -1.0f;
const float kNoDistanceBound = 1000000.0f;

/// Appends name with its zero and returns where it starts.
int AppendName(dynamic_array<char>& names, const char* name)
{
    // Taken before anything is appended. Offsets are used because the array may move its storage
    // as it grows. With 9 characters in the table, "Hit" gets offset 9 and the table ends up 13
    // long; a null name still adds its zero.
    const int offset = (int)names.size();
    for (const char* at = name ? name : ""; *at; ++at)
        names.push_back(*at);
    names.push_back('\0');
    return offset;
}

// Builds an ID from the handle's low address bits, with the kind in the cleared low four. The mask
// also clears bit 31, so the result is positive, and a kind of 1 or 2 keeps it from being 0, the
// parent ID of top records. A handle ending in 0x12345678 gives 0x12345671 for a group and
// 0x12345672 for a channel.
int RecordID(const void* handle, int kind)
{
    return (int)(((uint32_t)(uintptr_t)handle & 0x7FFFFFF0u) | (uint32_t)kind);
}

/// Groups of the audio manager and of each source: what they hold is shown
/// under the nearest group a user made (a mixer group) or the listener.
bool IsFoldedGroup(const char* name)
{
    // Compared whole and case-sensitively, so a user's group is folded only if its name is exactly
    // one of these.
    static const char* const kFolded[] = {"ASrcDryGroup", "ASrcWetGroup", "FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    for (const char* folded : kFolded)
        if (std::strcmp(name, folded) == 0)
            return true;
    return false;
}

uint32_t SoundModeFlags(FMOD_MODE mode)
{
    uint32_t flags = 0;
    if (mode & FMOD_CREATESTREAM)
        flags |= kAudioProfilerStream;
    if (mode & FMOD_CREATECOMPRESSEDSAMPLE)
        flags |= kAudioProfilerCompressedSample;
    if (mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI))
        flags |= kAudioProfilerLoop;
    if (mode & FMOD_OPENMEMORY)
        flags |= kAudioProfilerOpenMemory;
    if (mode & FMOD_OPENMEMORY_POINT)
        flags |= kAudioProfilerOpenMemoryPoint;
    if (mode & FMOD_OPENUSER)
        flags |= kAudioProfilerOpenUser;
    if (mode & FMOD_NONBLOCKING)
        flags |= kAudioProfilerNonBlocking;
    return flags;
}

/// The live values of channel into info; false (and the channel is not
/// shown) when one of them cannot be read.
bool ReadChannelState(FMOD::Channel* channel, const AudioProfiler::CaptureContext& context, AudioProfilerInfo& info,
                      SoundUserDataGeneric** userData)
{
    FMOD_MODE mode = 0;
    if (channel->getMode(&mode) != FMOD_OK)
        return false;
    if (mode & FMOD_3D)
    {
        float panLevel = 0.0f;
        if (channel->get3DPanLevel(&panLevel) != FMOD_OK)
            return false;
        // A 3D channel with pan level 0 is heard as 2D, so it keeps the caller's placeholder
        // distances and gets no 3D flag. Otherwise a source at (3, 0, 4) with the listener at the
        // origin gives 5.
        if (panLevel > 0.0f)
        {
            FMOD_VECTOR position;
            if (channel->get3DAttributes(&position, nullptr) != FMOD_OK ||
                channel->get3DMinMaxDistance(&info.minDist, &info.maxDist) != FMOD_OK)
                return false;
            const float dx = position.x - context.listenerPosition.x;
            const float dy = position.y - context.listenerPosition.y;
            const float dz = position.z - context.listenerPosition.z;
            info.distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            info.flags |= kAudioProfilerIs3D;
        }
    }
    bool playing = false, paused = false, isVirtual = false, mute = false;
    void* data = nullptr;
    // Missing user data rejects the channel just as a failed call does, which lets the caller use
    // userData without a null test. On a false return info may be partly filled and must be
    // dropped.
    if (channel->getVolume(&info.volume) != FMOD_OK || channel->getAudibility(&info.audibility) != FMOD_OK ||
        channel->isPlaying(&playing) != FMOD_OK || channel->getPaused(&paused) != FMOD_OK || channel->isVirtual(&isVirtual) != FMOD_OK ||
        channel->getMute(&mute) != FMOD_OK || channel->getUserData(&data) != FMOD_OK || !data)
        return false;
    if (paused)
        info.flags |= kAudioProfilerPaused;
    if (mute)
        info.flags |= kAudioProfilerMuted;
    if (isVirtual)
        info.flags |= kAudioProfilerVirtual;
    *userData = static_cast<SoundUserDataGeneric*>(data);
    return true;
}

/// What the channel plays: position, rate, the sound's mode and length, and
/// for a channel of the sound layer its clip. Each value that cannot be read
/// stays as it was.
void ReadPlayback(FMOD::Channel* channel, bool ofSoundLayer, AudioProfiler::CaptureContext& context, AudioProfilerInfo& info)
{
    unsigned int position = 0;
    if (channel->getPosition(&position, FMOD_TIMEUNIT_MS) == FMOD_OK)
        info.time = (float)position * 0.001f;
    channel->getFrequency(&info.frequency);
    FMOD::Sound* sound = nullptr;
    // Without a sound, the time and frequency read above are kept, while duration, sound flags and
    // clip fields keep the caller's values.
    if (channel->getCurrentSound(&sound) != FMOD_OK || !sound)
        return;
    FMOD_MODE mode = 0;
    if (sound->getMode(&mode) == FMOD_OK)
        info.flags |= SoundModeFlags(mode);
    void* data = nullptr;
    SoundHandle::Instance* instance = nullptr;
    if (sound->getUserData(&data) == FMOD_OK && data)
        instance = static_cast<SoundUserDataGeneric*>(data)->Get<SoundHandle::Instance>();
    unsigned int length = 0;
    if (sound->getLength(&length, FMOD_TIMEUNIT_MS) == FMOD_OK)
        info.duration = (float)length * 0.001f;
    // A channel from elsewhere looks up no clip, so its clip name stays at the unknown offset set
    // by the caller.
    if (SampleClip* clip = ofSoundLayer ? GetParentSampleClipFromInstance(instance) : nullptr)
    {
        info.assetInstanceId = clip->GetInstanceID();
        info.playCount = (uint32_t)clip->m_PlayCount.load();
        info.assetNameOffset = AppendName(*context.names, clip->GetName());
    }
}
}

void AudioProfiler::CaptureFrame(dynamic_array<AudioProfilerInfo>& infos, dynamic_array<char>& names)
{
    infos.clear_dealloc();
    names.clear_dealloc();
    // The order is fixed, as kUnknownNameOffset relies on the empty string coming first. Together
    // the two take 9 bytes, which the padding below extends to 12 when nothing else is added.
    AppendName(names, "");
    AppendName(names, kUnknownName);

    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetFMODSystem() : nullptr;
    FMOD::ChannelGroup* master = nullptr;
    if (system && system->getMasterChannelGroup(&master) == FMOD_OK && master)
    {
        CaptureContext context;
        context.infos = &infos;
        context.names = &names;
        // Without the listener the distances are measured from the origin,
        // which still shows the tree and how far apart the sources are.
        if (system->get3DListenerAttributes(0, &context.listenerPosition, nullptr, &context.listenerForward, &context.listenerUp) != FMOD_OK)
            context.listenerPosition = context.listenerForward = context.listenerUp = FMOD_VECTOR{0.0f, 0.0f, 0.0f};
        CaptureChannelGroup(master, context, 0);
    }
    while (names.size() % 4 != 0)
        names.push_back('\0');
}

// Counts channels only: a group with 2 channels of its own and a child holding 3 returns 5,
// however many group records were added. The null test also covers a child the kit reports as
// null.
int AudioProfiler::CaptureChannelGroup(FMOD::ChannelGroup* group, CaptureContext& context, int parentId)
{
    if (!group || !context.infos || !context.names)
        return 0;
    char name[64] = {};
    float volume = 0.0f, pitch = 0.0f;
    bool mute = false, paused = false;
    if (group->getName(name, sizeof(name)) != FMOD_OK || group->getVolume(&volume) != FMOD_OK || group->getPitch(&pitch) != FMOD_OK ||
        group->getMute(&mute) != FMOD_OK || group->getPaused(&paused) != FMOD_OK)
        return 0;

    // A folded group hands its own parent's ID on, so its channels and child groups attach one
    // level higher. With a source's dry group under a mixer group, the channels name the mixer
    // group as parent.
    int childParentId = parentId;
    if (!IsFoldedGroup(name))
    {
        AudioProfilerInfo info = {};
        info.flags = kAudioProfilerGroup | (mute ? kAudioProfilerMuted : 0u) | (paused ? kAudioProfilerPaused : 0u);
        info.parentId = parentId;
        info.uniqueId = RecordID(group, 1);
        // The kit's master group is where everything reaches the listener.
        info.objectNameOffset = AppendName(*context.names, std::strcmp(name, "FMOD master group") == 0 ? "Audio Listener" : name);
        info.volume = volume;
        info.frequency = pitch;
        context.infos->push_back(info);
        childParentId = info.uniqueId;
    }

    int count = 0;
    int numChannels = 0;
    if (group->getNumChannels(&numChannels) == FMOD_OK)
    {
        for (int i = 0; i < numChannels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            if (group->getChannel(i, &channel) != FMOD_OK || !channel)
                continue;
            AudioProfilerInfo info = {};
            info.assetNameOffset = kUnknownNameOffset;
            info.objectNameOffset = kUnknownNameOffset;
            info.parentId = childParentId;
            info.uniqueId = RecordID(channel, 2);
            info.distance = kNoDistance;
            info.minDist = kNoDistanceBound;
            info.maxDist = kNoDistanceBound;
            SoundUserDataGeneric* userData = nullptr;
            // A channel's names are appended only past this point, so a skipped channel leaves no
            // stray string in the table.
            if (!ReadChannelState(channel, context, info, &userData))
                continue;
            // Only a channel the sound layer made names its clip and owner;
            // any other is shown with both unknown.
            SoundChannelInstance* instance = userData->Get<SoundChannelInstance>();
            AudioSource* owner = instance ? instance->m_BoundSource : nullptr;
            if (instance && (instance->m_Flags & 1u))
                info.flags |= kAudioProfilerOneShot;
            ReadPlayback(channel, instance != nullptr, context, info);
            if (owner)
            {
                Orvel::GameObject* gameObject = owner->GetGameObjectPtr();
                info.objectInstanceId = gameObject ? gameObject->GetInstanceID() : 0;
                info.objectNameOffset = AppendName(*context.names, owner->GetName());
            }
            context.infos->push_back(info);
            ++count;
        }
    }

    int numGroups = 0;
    // Runs even if the channel count could not be read, so such a failure does not hide the groups
    // below.
    if (group->getNumGroups(&numGroups) == FMOD_OK)
    {
        for (int i = 0; i < numGroups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK)
                count += CaptureChannelGroup(child, context, childParentId);
        }
    }
    return count;
}
