#include "Runtime/Audio/AudioMixerConstant.h"

#include <cstring>

#include "Runtime/Core/Hash/CRC32.h"

namespace audio
{
namespace mixer
{
namespace
{
template<class T>
void FreeArray(kinetra::OffsetPtr<T>& data, kinetra::memory::Allocator& allocator)
{
    if (!data.IsNull())
        allocator.Deallocate(data.Get());
    data = nullptr;
}
}

const char* GetNameBufferEntry(const kinetra::OffsetPtr<char>& buffer, uint32_t length, uint32_t index)
{
    if (buffer.IsNull())
        return nullptr;
    const char* text = buffer.Get();
    uint32_t position = 0;
    for (uint32_t entry = 0; entry < index; ++entry)
    {
        const void* end = position < length ? std::memchr(text + position, 0, length - position) : nullptr;
        if (end == nullptr)
            return nullptr;
        position = (uint32_t)(static_cast<const char*>(end) - text) + 1;
    }
    if (position >= length || std::memchr(text + position, 0, length - position) == nullptr)
        return nullptr;
    return text + position;
}

const char* GetGroupName(const AudioMixerConstant& constant, uint32_t index)
{
    return GetNameBufferEntry(constant.groupNameBuffer, constant.groupNameBufferLength, index);
}

const char* GetSnapshotName(const AudioMixerConstant& constant, uint32_t index)
{
    return GetNameBufferEntry(constant.snapshotNameBuffer, constant.snapshotNameBufferLength, index);
}

const char* GetPluginEffectName(const AudioMixerConstant& constant, int32_t effectType)
{
    if (effectType < 1000)
        return nullptr;
    return GetNameBufferEntry(constant.pluginEffectNameBuffer, constant.pluginEffectNameBufferLength,
                              (uint32_t)(effectType - 1000));
}

uint32_t GetMixerNameHash(const char* name)
{
    return CRCDone(CRCFeed(CRCBegin(), name, name != nullptr ? std::strlen(name) : 0));
}

void FreeEffectArrays(AudioMixerConstant& constant, uint32_t from, uint32_t to, kinetra::memory::Allocator& allocator)
{
    if (constant.effects.IsNull())
        return;
    for (uint32_t i = from; i < to; ++i)
        FreeArray(constant.effects[i].parameterIndices, allocator);
}

void FreeSnapshotArrays(AudioMixerConstant& constant, uint32_t from, uint32_t to, kinetra::memory::Allocator& allocator)
{
    if (constant.snapshots.IsNull())
        return;
    for (uint32_t i = from; i < to; ++i)
    {
        SnapshotConstant& snapshot = constant.snapshots[i];
        FreeArray(snapshot.values, allocator);
        FreeArray(snapshot.transitionTypes, allocator);
        FreeArray(snapshot.transitionIndices, allocator);
    }
}

void FreeAudioMixerConstantArrays(AudioMixerConstant& constant, kinetra::memory::Allocator& allocator)
{
    FreeEffectArrays(constant, 0, constant.numEffects, allocator);
    FreeSnapshotArrays(constant, 0, constant.numSnapshots, allocator);
    FreeArray(constant.groups, allocator);
    FreeArray(constant.groupGUIDs, allocator);
    FreeArray(constant.effects, allocator);
    FreeArray(constant.effectGUIDs, allocator);
    FreeArray(constant.snapshots, allocator);
    FreeArray(constant.snapshotGUIDs, allocator);
    FreeArray(constant.groupNameBuffer, allocator);
    FreeArray(constant.snapshotNameBuffer, allocator);
    FreeArray(constant.pluginEffectNameBuffer, allocator);
    FreeArray(constant.exposedParameterNames, allocator);
    FreeArray(constant.exposedParameterIndices, allocator);
}

void DestroyAudioMixerConstant(AudioMixerConstant* constant, kinetra::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    FreeAudioMixerConstantArrays(*constant, allocator);
    constant->~AudioMixerConstant();
    allocator.Deallocate(constant);
}
}
}
