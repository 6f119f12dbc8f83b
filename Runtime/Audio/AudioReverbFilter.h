#pragma once

// AudioReverbFilter (class 164): the kit's SFX reverb in the filter chain of
// one source or of the listener. Its values come from a row of the preset
// table (copied in on every update) or, with preset 27, from its own fields;
// the dry level and the reflections delay are always its own.

#include "Runtime/Audio/AudioFilter.h"

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter, AudioFilter)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioReverbFilter() override;

    void Reset() override;
    void CheckConsistency() override;
    /// Copies the preset row (when one is selected) and sends the 14 parameters.
    void Update() override;

    /// Stores preset, copies its row when it has one and updates.
    void SetReverbPreset(int preset);
    int GetReverbPreset() const { return m_ReverbPreset; }
    /// Copies the current preset's row into the fields (nothing for user settings).
    void ChangeProperties();

    float m_DryLevel;
    float m_Room;
    float m_RoomHF;
    /// Stored and clamped only; the kit's reverb has no rolloff.
    float m_RoomRolloff;
    float m_DecayTime;
    float m_DecayHFRatio;
    float m_ReflectionsLevel;
    float m_ReflectionsDelay;
    float m_ReverbLevel;
    float m_ReverbDelay;
    float m_Diffusion;
    float m_Density;
    float m_HFReference;
    float m_RoomLF;
    float m_LFReference;
    int m_ReverbPreset;

private:
    void SetDefaults();
};
