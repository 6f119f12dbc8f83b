#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/WebRequest/WWW.h"

#include <new>

void AudioModule::SetListenerPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetListenerPause(pause);
}

void AudioModule::SetApplicationPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetApplicationPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    manager->Update();
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

void AudioModule::StopVideoTextures()
{
    BaseVideoTexture::StopVideoTextures();
}

void AudioModule::UpdateVideoTextures()
{
    BaseVideoTexture::UpdateVideoTextures();
}

void AudioModule::PauseVideoTextures()
{
    BaseVideoTexture::PauseVideoTextures();
}

void AudioModule::SuspendVideoTextures()
{
    BaseVideoTexture::SuspendVideoTextures();
}

void AudioModule::ResumeVideoTextures()
{
    BaseVideoTexture::ResumeVideoTextures();
}

MovieTexture* AudioModule::CreateMovieTextureFromWWW(WWW& www)
{
    MovieTexture* texture = new (kMemBaseObject, 16, __FILE__, __LINE__) MovieTexture(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    texture->InitStream(&www);
    return texture;
}

AudioClip* AudioModule::CreateAudioClipFromWWW(WWW& www, bool stream, bool compressed, int audioType)
{
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    clip->EnableLegacyMode();
    clip->Reset();
    if (!clip->InitStream(&www, nullptr, stream, compressed, (FMOD_SOUND_TYPE)audioType))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsFormatSupportedByPlatform(const char* type)
{
    return AudioClip::IsFormatSupportedByPlatform(type ? std::string(type) : std::string());
}

void* AudioModule::GetOrCreateDSPFromCustomFilter(void* filter)
{
    return filter ? static_cast<AudioCustomFilter*>(filter)->GetOrCreateDSP() : nullptr;
}

void* AudioModule::CreateAudioCustomFilter(DizoDadurized* behaviour)
{
    return ORVEL_NEW(AudioCustomFilter, kMemAudio)(behaviour);
}

void AudioModule::DeleteAudioCustomFilter(void* filter)
{
    AudioCustomFilter* custom = static_cast<AudioCustomFilter*>(filter);
    if (!custom)
        return;
    custom->WaitForScriptCallback();
    ORVEL_DELETE(custom, kMemAudio);
}

void* AudioModule::GetDSPFromAudioCustomFilter(void* filter)
{
    return filter ? static_cast<AudioCustomFilter*>(filter)->GetDSP() : nullptr;
}

int AudioModule::SetBypassOnDSP(void* dsp, bool bypass)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    return static_cast<FMOD::DSP*>(dsp)->setBypass(bypass);
}

void AudioModule::AudioManagerAwakeFromLoad(AwakeFromLoadMode mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AwakeFromLoad(mode);
}

void InitializeAudioModule()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemAudio, sizeof(AudioModule), 16);
    SetIAudio(new (memory) AudioModule());
}

void CleanupAudioModule()
{
    IAudio* audio = GetIAudio();
    if (audio)
    {
        audio->~IAudio();
        ORVEL_FREE(kMemAudio, audio);
    }
    SetIAudio(nullptr);
}

void InitializeModule_Audio()
{
    InitializeAudioModule();
}

void CleanupModule_Audio()
{
    CleanupAudioModule();
}
