/*
 * Keeps the settings of a reverb effect and pushes them to the kit's DSP. The selected preset
 * decides where the values come from: when it has a row, Update copies that row over the fields
 * before sending, and otherwise it sends the fields as they stand. The loading, resetting and
 * clamping done here touch only the fields, which reach the kit through Update. An edit to a field
 * the row covers therefore lasts only until the next Update, unless the user preset is selected.
 */
#include "Runtime/Audio/AudioReverbFilter.h"

#include "Runtime/Audio/AudioFilterValues.h"
#include "Runtime/Audio/ReverbPresets.h"
#include "Runtime/Objects/ObjectImplement.h"

AudioReverbFilter::AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Type = FMOD_DSP_TYPE_SFXREVERB;
    SetDefaults();
}

AudioReverbFilter::~AudioReverbFilter() {}

// The user preset goes with these values because it has no row; with a preset that has one, the
// next Update would replace most of them. Levels are in millibels, so a reflections level of
// -10000 is -100 dB, in effect silent.
void AudioReverbFilter::SetDefaults()
{
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    m_ReverbPreset = kReverbPresetUser;
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    SetDefaults();
}

template<class TransferFunction>
void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_DryLevel = ClampAudioFilterValue(m_DryLevel, -10000.0f, 0.0f);
    m_Room = ClampAudioFilterValue(m_Room, -10000.0f, 0.0f);
    m_RoomHF = ClampAudioFilterValue(m_RoomHF, -10000.0f, 0.0f);
    m_RoomRolloff = ClampAudioFilterValue(m_RoomRolloff, -10000.0f, 0.0f);
    m_DecayTime = ClampAudioFilterValue(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = ClampAudioFilterValue(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = ClampAudioFilterValue(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = ClampAudioFilterValue(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = ClampAudioFilterValue(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = ClampAudioFilterValue(m_Diffusion, 0.0f, 100.0f);
    m_Density = ClampAudioFilterValue(m_Density, 0.0f, 100.0f);
    m_HFReference = ClampAudioFilterValue(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = ClampAudioFilterValue(m_RoomLF, -10000.0f, 0.0f);
    // The stored range is wider than the kit's own (20 to 1000 Hz).
    m_LFReference = ClampAudioFilterValue(m_LFReference, 20.0f, 10000.0f);
}

// Switching to user settings does not bring back earlier values: after a preset with a row, the
// fields go on holding that row and become the starting point for edits.
void AudioReverbFilter::ChangeProperties()
{
    const FMOD_REVERB_PROPERTIES* row = GetReverbPresetRow(m_ReverbPreset);
    if (!row)
        return;
    m_Room = (float)row->Room;
    m_RoomHF = (float)row->RoomHF;
    m_DecayTime = row->DecayTime;
    m_DecayHFRatio = row->DecayHFRatio;
    m_ReflectionsLevel = (float)row->Reflections;
    m_ReverbLevel = (float)row->Reverb;
    m_ReverbDelay = row->ReverbDelay;
    m_Diffusion = row->Diffusion;
    m_Density = row->Density;
    m_HFReference = row->HFReference;
    m_RoomLF = (float)row->RoomLF;
    m_LFReference = row->LFReference;
}

void AudioReverbFilter::Update()
{
    ChangeProperties();
    // The fields have been refreshed by now, so they match the preset even while there is no DSP.
    if (!m_DSP)
        return;
    // The position in this array is the kit's parameter index, so the order must follow its SFX
    // reverb parameters: 0 is the dry level, 6 the reflections delay and 13 the low-frequency
    // reference.
    const float values[] = {m_DryLevel,        m_Room,        m_RoomHF,    m_DecayTime, m_DecayHFRatio,
                            m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                            m_Density,          m_HFReference, m_RoomLF,    m_LFReference};
    for (int index = 0; index < (int)(sizeof(values) / sizeof(values[0])); ++index)
        m_DSP->setParameter(index, values[index]);
}

// The number is stored without a range check; one that has no row leaves the other fields alone.
void AudioReverbFilter::SetReverbPreset(int preset)
{
    m_ReverbPreset = preset;
    ChangeProperties();
    Update();
}

IMPLEMENT_OBJECT_CLASS(AudioReverbFilter, AudioReverbFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)
