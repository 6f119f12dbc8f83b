#pragma once

// AudioReverbZone (class 167): a kit 3D reverb placed at the transform's
// position with an inner and an outer distance. Its properties come from a
// row of the preset table or, with preset 27, from its own fields. The audio
// manager keeps the enabled zones in a registry: it updates each zone every
// frame and releases and re-creates the kit reverbs across a restart.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/LinkedList.h"

class AudioReverbZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    /// Runs Init and joins the manager's registry.
    void AddToManager() override;
    /// Deactivates the kit reverb and leaves the registry.
    void RemoveFromManager() override;
    /// Sends the current position and distances (the properties stay).
    void Update() override;

    /// Creates (once) and activates the kit reverb, routes the master group and sends the values.
    virtual void Init();
    /// Releases the kit reverb.
    virtual void Cleanup();
    /// Sends position, distances and the properties of the current preset.
    void SetFMODValues();
    /// Clamps the distances and every field to its range.
    void VerifyValues();
    /// Applies the current preset: a row's values into the fields; the rolloff factor to 0.
    void ChangeProperties();
    /// What SetFMODValues sends for preset: the row as stored, or the user record from the fields.
    FMOD_REVERB_PROPERTIES GetReverbProperty(int preset) const;

    /// Nothing when preset is the current one; else stores and applies it.
    void SetReverbPreset(int preset);
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    FMOD::Reverb* GetFMODReverb() const { return m_FMODReverb; }

    float m_MinDistance;
    float m_MaxDistance;
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    int m_RoomLF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_LFReference;
    /// Stored and clamped only; never sent to the kit.
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    FMOD::Reverb* m_FMODReverb;
    ListNode<AudioReverbZone> m_Node;

private:
    void SetDefaults();
    void Send3DAttributes();
};
