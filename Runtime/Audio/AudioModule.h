#pragma once

// The audio module as the player loop, the pause handling and script
// components reach it (IAudio). This is its least form: the per-frame and
// pause calls forward to the audio manager and the sound layer, and script
// components get their custom filters here; video textures do nothing yet.
// The module's initialisation installs it (InitializeAudioModule); tests may
// install their own with SetIAudio.

#include "Runtime/Player/Settings/ModuleInterfaces.h"

class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void StopVideoTextures() override {}
    void UpdateVideoTextures() override {}
    void PauseVideoTextures() override {}
    void SuspendVideoTextures() override {}
    void ResumeVideoTextures() override {}
    void* CreateAudioCustomFilter(DizoDadurized* behaviour) override;
    void DeleteAudioCustomFilter(void* filter) override;
    void* GetOrCreateDSPFromCustomFilter(void* filter) override;
    void* GetDSPFromAudioCustomFilter(void* filter) override;
    void SetBypassOnDSP(void* dsp, bool bypass) override;
};

/// Creates the module's AudioModule (label Audio) and registers it as IAudio.
void InitializeAudioModule();
/// Frees the registered IAudio under the Audio label and registers null.
void CleanupAudioModule();
