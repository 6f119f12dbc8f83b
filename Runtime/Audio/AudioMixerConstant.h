#pragma once

// The compiled form of an audio mixer: its groups, effects, snapshots and
// exposed parameters reduced to index tables, GUID tables, flat name buffers
// and value arrays. Every array is a relative pointer with a count, taken from
// the allocator the transfer carries as its user data; arrays that describe
// the same items share one count.

#include <cstdint>

#include "Runtime/Animation/kinetra/OffsetPtr.h"
#include "Runtime/Core/Hash/OrvelGUID.h"
#include "Runtime/Serialize/TransferFunctions/SerializeGUID.h"

namespace audio
{
namespace mixer
{
/// An array that shares its count with the array read before it. The stored
/// counts of the two are equal in valid data; when they differ the shared
/// count becomes the smaller, so that neither array is indexed past its end.
template<class T, class TransferFunction>
void TransferSharedCountArray(TransferFunction& transfer, const char* name, uint32_t& sharedCount, kinetra::OffsetPtr<T>& data)
{
    uint32_t count = sharedCount;
    kinetra::OffsetPtrArrayTransfer<T> array(data, count, kinetra::GetTransferAllocator(transfer));
    transfer.Transfer(array, name);
    if constexpr (TransferFunction::IsReading())
    {
        if (count < sharedCount)
            sharedCount = count;
    }
}

template<class T, class TransferFunction>
void TransferArray(TransferFunction& transfer, const char* name, uint32_t& count, kinetra::OffsetPtr<T>& data)
{
    kinetra::OffsetPtrArrayTransfer<T> array(data, count, kinetra::GetTransferAllocator(transfer));
    transfer.Transfer(array, name);
}

struct GroupConstant
{
    int32_t parentConstantIndex;
    uint32_t volumeIndex;
    uint32_t pitchIndex;
    bool mute;
    bool solo;
    bool bypassEffects;

    GroupConstant() : parentConstantIndex(-1), volumeIndex(0), pitchIndex(0), mute(false), solo(false), bypassEffects(false) {}

    static const char* GetTypeString() { return "GroupConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(volumeIndex, "volumeIndex");
        transfer.Transfer(pitchIndex, "pitchIndex");
        transfer.Transfer(mute, "mute");
        transfer.Transfer(solo, "solo");
        transfer.Transfer(bypassEffects, "bypassEffects");
        transfer.Align();
    }
};

struct EffectConstant
{
    int32_t type;
    uint32_t groupConstantIndex;
    uint32_t sendTargetEffectIndex;
    uint32_t wetMixLevelIndex;
    uint32_t prevEffectIndex;
    bool bypass;
    uint32_t numParameters;
    kinetra::OffsetPtr<uint32_t> parameterIndices;

    EffectConstant()
        : type(-1), groupConstantIndex(0xFFFFFFFFu), sendTargetEffectIndex(0xFFFFFFFFu), wetMixLevelIndex(0xFFFFFFFFu),
          prevEffectIndex(0xFFFFFFFFu), bypass(false), numParameters(0) {}

    static const char* GetTypeString() { return "EffectConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(bypass, "bypass");
        transfer.Align();
        TransferArray(transfer, "parameterIndices", numParameters, parameterIndices);
    }
};

struct SnapshotConstant
{
    uint32_t nameHash;
    uint32_t numValues;
    kinetra::OffsetPtr<float> values;
    uint32_t numTransitions;
    kinetra::OffsetPtr<uint32_t> transitionTypes;
    kinetra::OffsetPtr<uint32_t> transitionIndices;

    SnapshotConstant() : nameHash(0), numValues(0), numTransitions(0) {}

    static const char* GetTypeString() { return "SnapshotConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameHash, "nameHash");
        TransferArray(transfer, "values", numValues, values);
        TransferArray(transfer, "transitionTypes", numTransitions, transitionTypes);
        TransferSharedCountArray(transfer, "transitionIndices", numTransitions, transitionIndices);
    }
};

struct AudioMixerConstant;
/// Frees the arrays of effects [from, to) of the constant's effect array.
void FreeEffectArrays(AudioMixerConstant& constant, uint32_t from, uint32_t to, kinetra::memory::Allocator& allocator);
/// Frees the arrays of snapshots [from, to) of the constant's snapshot array.
void FreeSnapshotArrays(AudioMixerConstant& constant, uint32_t from, uint32_t to, kinetra::memory::Allocator& allocator);

struct AudioMixerConstant
{
    uint32_t numGroups;
    kinetra::OffsetPtr<GroupConstant> groups;
    kinetra::OffsetPtr<OrvelGUID> groupGUIDs;
    uint32_t numEffects;
    kinetra::OffsetPtr<EffectConstant> effects;
    kinetra::OffsetPtr<OrvelGUID> effectGUIDs;
    uint32_t numSideChainBuffers;
    uint32_t numSnapshots;
    kinetra::OffsetPtr<SnapshotConstant> snapshots;
    kinetra::OffsetPtr<OrvelGUID> snapshotGUIDs;
    uint32_t groupNameBufferLength;
    kinetra::OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferLength;
    kinetra::OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferLength;
    kinetra::OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t numExposedParameters;
    kinetra::OffsetPtr<uint32_t> exposedParameterNames;
    kinetra::OffsetPtr<uint32_t> exposedParameterIndices;

    AudioMixerConstant()
        : numGroups(0), numEffects(0), numSideChainBuffers(0), numSnapshots(0), groupNameBufferLength(0),
          snapshotNameBufferLength(0), pluginEffectNameBufferLength(0), numExposedParameters(0) {}

    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferArray(transfer, "groups", numGroups, groups);
        TransferSharedCountArray(transfer, "groupGUIDs", numGroups, groupGUIDs);
        TransferArray(transfer, "effects", numEffects, effects);
        const uint32_t effectsRead = numEffects;
        TransferSharedCountArray(transfer, "effectGUIDs", numEffects, effectGUIDs);
        transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
        TransferArray(transfer, "snapshots", numSnapshots, snapshots);
        const uint32_t snapshotsRead = numSnapshots;
        TransferSharedCountArray(transfer, "snapshotGUIDs", numSnapshots, snapshotGUIDs);
        if constexpr (TransferFunction::IsReading())
        {
            // Records past a shorter GUID array are no longer counted, so
            // destroying the constant would not reach the arrays they read.
            if (kinetra::memory::Allocator* allocator = kinetra::GetTransferAllocator(transfer))
            {
                FreeEffectArrays(*this, numEffects, effectsRead, *allocator);
                FreeSnapshotArrays(*this, numSnapshots, snapshotsRead, *allocator);
            }
        }
        TransferArray(transfer, "groupNameBuffer", groupNameBufferLength, groupNameBuffer);
        transfer.Align();
        TransferArray(transfer, "snapshotNameBuffer", snapshotNameBufferLength, snapshotNameBuffer);
        transfer.Align();
        TransferArray(transfer, "pluginEffectNameBuffer", pluginEffectNameBufferLength, pluginEffectNameBuffer);
        transfer.Align();
        TransferArray(transfer, "exposedParameterNames", numExposedParameters, exposedParameterNames);
        TransferSharedCountArray(transfer, "exposedParameterIndices", numExposedParameters, exposedParameterIndices);
    }
};

/// Entry index of a name buffer of length bytes: the text after index
/// zero-terminated names; null when the buffer holds fewer entries (or the
/// entry has no terminating zero inside the buffer).
const char* GetNameBufferEntry(const kinetra::OffsetPtr<char>& buffer, uint32_t length, uint32_t index);
const char* GetGroupName(const AudioMixerConstant& constant, uint32_t index);
const char* GetSnapshotName(const AudioMixerConstant& constant, uint32_t index);
/// The name of the plug-in effect of effect type (1000 + k: entry k); null for other types.
const char* GetPluginEffectName(const AudioMixerConstant& constant, int32_t effectType);

/// The hash of a mixer name: the CRC-32 of its bytes without the terminating zero.
uint32_t GetMixerNameHash(const char* name);

/// Frees every array that reading took from allocator (the constant's
/// pointers are left null).
void FreeAudioMixerConstantArrays(AudioMixerConstant& constant, kinetra::memory::Allocator& allocator);
/// Frees every array that reading took from allocator, then the constant itself.
void DestroyAudioMixerConstant(AudioMixerConstant* constant, kinetra::memory::Allocator& allocator);
}
}
