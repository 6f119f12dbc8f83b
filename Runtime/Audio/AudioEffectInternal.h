#pragma once

// Native audio effects inside the player: a definition (a plug-in's record,
// an audio kit built-in type, or the host's own) is wrapped into a kit DSP
// description whose callbacks hand each instance its OrvelAudioEffectState;
// the registry keeps the definitions the loaded plug-ins offer.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Audio/AudioEffectInterface.h"
#include "Runtime/Core/Containers/dynamic_array.h"

struct AudioEffectInstance;

/// One per distinct definition, shared by the definitions and the live
/// instances made from it (counted).
struct AudioEffectInternalDescription
{
    FMOD_DSP_DESCRIPTION fmod;
    OrvelAudioEffectDefinition definition;  // parameters point at the copies below
    OrvelAudioParameterDefinition* parameters;
    FMOD_DSP_PARAMETERDESC* fmodParameters;
    char** descriptions;  // copied description texts, one per parameter
    int referenceCount;
};

/// A registry entry.
class AudioEffectInternalDefinition
{
public:
    /// From a plug-in (or host) record; with trackInstances every live
    /// instance is listed so that destroying the definition releases it.
    AudioEffectInternalDefinition(const OrvelAudioEffectDefinition& definition, bool trackInstances);
    /// Stands for a built-in type of the kit (instances made with
    /// createDSPByType); m_Failed when system cannot make one.
    AudioEffectInternalDefinition(FMOD::System* system, FMOD_DSP_TYPE type);
    /// From a kit description: name and parameters copied, the host's callbacks.
    explicit AudioEffectInternalDefinition(const FMOD_DSP_DESCRIPTION& description);
    ~AudioEffectInternalDefinition();
    AudioEffectInternalDefinition(const AudioEffectInternalDefinition&) = delete;
    AudioEffectInternalDefinition& operator=(const AudioEffectInternalDefinition&) = delete;

    /// A new instance on system, or null on failure. spatializerData (optional)
    /// receives a spatializer's data block.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                         OrvelAudioSpatializerData** spatializerData = nullptr);

    const char* GetName() const { return m_Description ? m_Description->definition.name : ""; }
    const OrvelAudioEffectDefinition* GetDefinition() const { return m_Description ? &m_Description->definition : nullptr; }

    AudioEffectInternalDescription* m_Description = nullptr;
    bool m_Failed = false;
    bool m_Keep = false;
    FMOD_DSP_TYPE m_FMODType = 0;
    bool m_TrackInstances = false;
    AudioEffectInstance* m_Instances = nullptr;  // first live instance, when tracking
};

/// The process callback of the host's "MasterDSP": advances the host block's
/// tick by the block and passes the input through.
int AudioMasterDSPProcessCallback(OrvelAudioEffectState* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                  int outchannels);

/// Gains above 1 are allowed.
extern "C" bool OrvelAudioSupportsPositiveGains();

// ---- the registry ----------------------------------------------------------------------
// Held for the audio manager: it sets the system the entries are made on
// (null: audio disabled) and clears the registry at its clean-up.

void SetAudioEffectSystem(FMOD::System* system);
/// The registry array, with room for 1024 entries reserved on first use.
dynamic_array<AudioEffectInternalDefinition*>& GetAudioEffectInternalDefinitions();
/// Scans the loaded plug-ins and returns the registry; null and 0 when audio
/// is disabled or nothing is registered.
AudioEffectInternalDefinition** GetAudioEffectDefinitions(int& count);
/// The first definition named name (exact), scanning first when no array is given.
AudioEffectInternalDefinition* GetAudioEffectDefinition(const char* name, AudioEffectInternalDefinition** definitions = nullptr,
                                                        int count = 0);
/// Appends every registered spatializer definition, in registry order.
void GetAudioSpatializerDefinitions(dynamic_array<AudioEffectInternalDefinition*>& out);
/// Registers a built-in type of the kit (kept by every scan); null (and the
/// error logged) when the kit cannot make it.
AudioEffectInternalDefinition* RegisterAudioEffectType(FMOD_DSP_TYPE type);
/// Destroys every entry (the audio manager's clean-up).
void CleanupAudioEffectDefinitions();
