#include "Runtime/Audio/AudioMixerSnapshot.h"

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeGUID.h"

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}

AudioMixerSnapshot::~AudioMixerSnapshot() {}

template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}

void AudioMixerSnapshot::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (mode & kInstantiateOrCreateFromCodeAwakeFromLoad)
        m_SnapshotID.Init();
}

IMPLEMENT_OBJECT_CLASS(AudioMixerSnapshot, AudioMixerSnapshot)
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)
