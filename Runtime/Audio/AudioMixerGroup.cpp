#include "Runtime/Audio/AudioMixerGroup.h"

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeGUID.h"

AudioMixerGroup::AudioMixerGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Children(kMemDynamicArray) {}

AudioMixerGroup::~AudioMixerGroup() {}

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

void AudioMixerGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode & kInstantiateOrCreateFromCodeAwakeFromLoad)
        m_GroupID.Init();
}

void AudioMixerGroup::GetGroupInGUIDListRecursive(const std::vector<OrvelGUID>& guids, dynamic_array<PPtr<AudioMixerGroup>>& out) const
{
    for (const OrvelGUID& guid : guids)
        if (guid == m_GroupID)
            out.push_back(PPtr<AudioMixerGroup>(this));
    for (const PPtr<AudioMixerGroup>& child : m_Children)
        if (AudioMixerGroup* group = child)
            group->GetGroupInGUIDListRecursive(guids, out);
}

IMPLEMENT_OBJECT_CLASS(AudioMixerGroup, AudioMixerGroup)
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)
