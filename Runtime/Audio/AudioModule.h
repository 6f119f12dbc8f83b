#pragma once

// The audio module as the player loop, the pause handling, scene loading,
// downloads and script components reach it (IAudio): every operation forwards
// to the audio manager, the sound layer, the clip and custom-filter classes or
// the kit, or to the video textures. The module's initialisation installs it (InitializeAudioModule);
// tests may install their own with SetIAudio.

#include "Runtime/Settings/ModuleInterfaces.h"

class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    /// The audio manager's update, then the sound manager's (the only per-frame drive of it).
    void Update() override;
    // The video textures' statics.
    void StopVideoTextures() override;
    void UpdateVideoTextures() override;
    void PauseVideoTextures() override;
    void SuspendVideoTextures() override;
    void ResumeVideoTextures() override;
    /// A new movie texture (label BaseObject) streaming from the download.
    MovieTexture* CreateMovieTextureFromWWW(WWW& www) override;
    AudioClip* CreateAudioClipFromWWW(WWW& www, bool stream, bool compressed, int audioType) override;
    bool IsFormatSupportedByPlatform(const char* type) override;
    void* GetOrCreateDSPFromCustomFilter(void* filter) override;
    void* CreateAudioCustomFilter(DizoDadurized* behaviour) override;
    void DeleteAudioCustomFilter(void* filter) override;
    void* GetDSPFromAudioCustomFilter(void* filter) override;
    int SetBypassOnDSP(void* dsp, bool bypass) override;
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) override;
};

/// Creates the module's AudioModule (label Audio, alignment 16) and registers it as IAudio.
void InitializeAudioModule();
/// Frees the registered IAudio under the Audio label and registers null.
void CleanupAudioModule();
