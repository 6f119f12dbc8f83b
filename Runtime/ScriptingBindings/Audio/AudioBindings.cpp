// The internal calls of the audio classes: thin forwards to the audio
// manager, the sources, clips, listener, reverb zones and filters, with the
// argument checks, the deprecated members that only warn and the behaviour
// without a running audio system. Table: Runtime/Audio/AudioBindings.inc.

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Platform/FMOD/FMOD.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/Audio/AudioChorusFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDistortionFilter.h"
#include "Runtime/Audio/AudioEchoFilter.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioHighPassFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioReverbFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"

namespace
{
typedef ScriptingObjectWithIntPtrField<AnimationCurve> ManagedCurve;

/// The instance ID of the object behind a wrapper for a log context: 0 for null or destroyed.
template<class T>
int ContextOf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<T>(self).GetInstanceIDFromNativeObject();
}

/// The running kit system, null without one (or without an audio manager).
FMOD::System* RunningSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetFMODSystem() : nullptr;
}

bool AudioDisabledByProject()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && manager->IsAudioDisabled();
}

void LogWarning(const char* message, int context = 0)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, context);
}

void LogError(const char* message, int context = 0)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, context);
}

/// The key count of a managed curve's native curve; 0 for a null curve or one without a native curve.
int CurveKeyCount(MonoObject* curve)
{
    AnimationCurve* native = ManagedCurve(curve).GetPtr();
    return native ? native->GetKeyCount() : 0;
}

/// A new managed AnimationCurve owning the copy (freed here when there is none).
MonoObject* ManagedCurveOwning(AnimationCurve* copy)
{
    if (!copy)
        return nullptr;
    // The managed curve frees its native curve with delete.
    AnimationCurve* owned = new AnimationCurve(std::move(*copy));
    ORVEL_DELETE(copy, kMemAudio);
    MonoObject* curve = scripting_object_new(GetCoreScriptingClasses().animationCurve);
    ManagedCurve(curve).SetPtr(owned);
    return curve;
}

/// The deprecated setters of one configuration field: warn, read, replace, apply.
void SetConfigurationField(int AudioConfigurationScripting::*field, int value, const char* deprecation, const char* failure)
{
    LogWarning(deprecation);
    AudioManager& manager = GetAudioManager();
    AudioConfigurationScripting config = manager.GetConfiguration();
    config.*field = value;
    if (!manager.SetConfiguration(config))
        LogWarning(failure);
}

// OrvelEngine.AudioSettings

int AudioSettings_Get_Custom_PropDriverCapabilities()
{
    return GetAudioManager().GetSpeakerModeCaps();
}

int AudioSettings_Get_Custom_PropSpeakerMode()
{
    return GetAudioManager().m_DefaultSpeakerMode;
}

void AudioSettings_Set_Custom_PropSpeakerMode(int value)
{
    SetConfigurationField(&AudioConfigurationScripting::speakerMode, value,
                          "Setting AudioSettings.speakerMode is deprecated and has been replaced by audio project settings and the "
                          "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                          "Setting AudioSettings.speakerMode failed");
}

double AudioSettings_Get_Custom_PropDspTime()
{
    return GetAudioManager().GetDSPTime();
}

int AudioSettings_Get_Custom_PropOutputSampleRate()
{
    FMOD::System* system = RunningSystem();
    if (!system)
    {
        if (AudioDisabledByProject())
            LogError("Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project "
                     "settings.");
        return 0;
    }
    int rate = 0;
    if (system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
        return 0;
    return rate;
}

void AudioSettings_Set_Custom_PropOutputSampleRate(int value)
{
    SetConfigurationField(&AudioConfigurationScripting::sampleRate, value,
                          "Setting AudioSettings.outputSampleRate is deprecated and has been replaced by audio project settings and the "
                          "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                          "Setting AudioSettings.outputSampleRate failed");
}

void AudioSettings_CUSTOM_GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    FMOD::System* system = RunningSystem();
    if (!system)
    {
        if (AudioDisabledByProject())
            LogError("Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project "
                     "settings.");
        return;
    }
    const FMOD_RESULT result = system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers);
    if (result != FMOD_OK)
        ReportFMODError(result, "artifacts/generated/common/modules/Audio/AudioBindings.gen", 129,
                        "system->getDSPBufferSize((unsigned int*)bufferLength, numBuffers)");
}

void AudioSettings_CUSTOM_SetDSPBufferSize(int bufferLength, int)
{
    SetConfigurationField(&AudioConfigurationScripting::dspBufferSize, bufferLength,
                          "SetDSPBufferSize is deprecated and has been replaced by audio project settings and the "
                          "AudioSettings.GetConfiguration/AudioSettings.Reset API.",
                          "SetDSPBufferSize failed");
}

void AudioSettings_CUSTOM_INTERNAL_CALL_GetConfiguration(AudioConfigurationScripting* value)
{
    if (value)
        *value = GetAudioManager().GetConfiguration();
}

bool AudioSettings_CUSTOM_INTERNAL_CALL_Reset(const AudioConfigurationScripting* config)
{
    return config && GetAudioManager().SetConfiguration(*config);
}

// OrvelEngine.AudioClip

float AudioClip_Get_Custom_PropLength(MonoObject* self) { return Self<AudioClip>(self).GetLengthSec(); }
int AudioClip_Get_Custom_PropSamples(MonoObject* self) { return Self<AudioClip>(self).GetSampleCount(); }
int AudioClip_Get_Custom_PropChannels(MonoObject* self) { return Self<AudioClip>(self).GetChannelCount(); }
int AudioClip_Get_Custom_PropFrequency(MonoObject* self) { return Self<AudioClip>(self).GetFrequency(); }
bool AudioClip_Get_Custom_PropIsReadyToPlay(MonoObject* self) { return Self<AudioClip>(self).ReadyToPlay(); }
int AudioClip_Get_Custom_PropLoadType(MonoObject* self) { return Self<AudioClip>(self).m_LoadType; }
bool AudioClip_Get_Custom_PropPreloadAudioData(MonoObject* self) { return Self<AudioClip>(self).GetPreloadAudioData(); }
bool AudioClip_Get_Custom_PropLoadInBackground(MonoObject* self) { return Self<AudioClip>(self).m_LoadInBackground; }
bool AudioClip_CUSTOM_LoadAudioData(MonoObject* self) { return Self<AudioClip>(self).LoadAudioData(); }
bool AudioClip_CUSTOM_UnloadAudioData(MonoObject* self) { return Self<AudioClip>(self).UnloadAudioData(); }

/// Scripts see 0 not loaded, 1 loading, 2 loaded, 3 failed.
int AudioClip_Get_Custom_PropLoadState(MonoObject* self)
{
    AudioClip& clip = Self<AudioClip>(self);
    if (clip.GetLegacyData())
        return clip.ReadyToPlay() ? 2 : 0;
    switch (clip.GetLoadState())
    {
        case SoundHandle::kLoading:
        case SoundHandle::kLoadingSubSound: return 1;
        case SoundHandle::kLoaded: return 2;
        case SoundHandle::kFailed: return 3;
        default: return 0;
    }
}

bool AudioClip_CUSTOM_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = Self<AudioClip>(self);
    const int channels = clip.GetChannelCount();
    if (channels < 1)
    {
        LogError(Format("AudioClip.GetData failed; AudioClip %s contains no data", clip.GetName()).c_str(), clip.GetInstanceID());
        return false;
    }
    ScriptingArrayView<float> view(data);
    return clip.GetData(view.data, view.length / (unsigned)channels, (unsigned)offsetSamples);
}

bool AudioClip_CUSTOM_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip& clip = Self<AudioClip>(self);
    const int channels = clip.GetChannelCount();
    if (channels < 1)
    {
        LogError(Format("AudioClip.SetData failed; AudioClip %s contains no data", clip.GetName()).c_str(), clip.GetInstanceID());
        return false;
    }
    if (offsetSamples < 0 || offsetSamples >= clip.GetSampleCount())
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
    ScriptingArrayView<float> view(data);
    if (view.length == 0)
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid data");
    return clip.SetData(view.data, view.length / (unsigned)channels, (unsigned)offsetSamples);
}

MonoObject* AudioClip_CUSTOM_Construct_Internal()
{
    Object* clip = Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    return Scripting::ScriptingWrapperFor(clip);
}

void AudioClip_CUSTOM_Init_Internal(MonoObject* clip, ICallString name, int lengthSamples, int channels, int frequency,
                                    unsigned char stream)
{
    Self<AudioClip>(clip).CreateUserSound(name.AsUTF8(), (unsigned)lengthSamples, (short)channels, (unsigned)frequency, stream != 0);
}

// OrvelEngine.AudioListener

float AudioListener_Get_Custom_PropVolume() { return GetAudioManager().GetVolume(); }
void AudioListener_Set_Custom_PropVolume(float value) { GetAudioManager().SetVolume(value); }
bool AudioListener_Get_Custom_PropPause() { return GetAudioManager().GetListenerPause(); }
void AudioListener_Set_Custom_PropPause(unsigned char value) { GetAudioManager().SetListenerPause(value != 0); }
int AudioListener_Get_Custom_PropVelocityUpdateMode(MonoObject* self) { return Self<AudioListener>(self).m_UpdateMode; }
void AudioListener_Set_Custom_PropVelocityUpdateMode(MonoObject* self, int value) { Self<AudioListener>(self).m_UpdateMode = value; }

/// The master channel group and its output channel count for the listener's
/// data calls; null (after the disabled message) without a running system.
/// A channel outside the output raises the argument exception.
FMOD::ChannelGroup* ListenerDataGroup(int channel, const char* disabledMessage, const char* channelMessage)
{
    FMOD::System* system = RunningSystem();
    if (!system)
    {
        if (AudioDisabledByProject())
            LogError(disabledMessage);
        return nullptr;
    }
    FMOD::ChannelGroup* master = nullptr;
    if (system->getMasterChannelGroup(&master) != FMOD_OK || !master)
        return nullptr;
    int outputChannels = 0;
    const FMOD_RESULT result = system->getSoftwareFormat(nullptr, nullptr, &outputChannels, nullptr, nullptr, nullptr);
    if (channel < 0 || result != FMOD_OK || channel >= outputChannels)
        Scripting::RaiseArgumentException("%s", channelMessage);
    return master;
}

void AudioListener_CUSTOM_GetOutputDataHelper(MonoArray* samples, int channel)
{
    FMOD::ChannelGroup* master =
        ListenerDataGroup(channel,
                          "Audio system is disabled, so AudioSettings.GetOutputData cannot be called. Please check the audio project "
                          "settings.",
                          "AudioListener.GetOutputDataHelper failed; invalid channel");
    ScriptingArrayView<float> view(samples);
    if (master && view.data)
        master->getWaveData(view.data, (int)view.length, channel);
}

void AudioListener_CUSTOM_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    FMOD::ChannelGroup* master =
        ListenerDataGroup(channel,
                          "Audio system is disabled, so AudioSettings.GetSpectrumData cannot be called. Please check the audio project "
                          "settings.",
                          "AudioListener.GetSpectrumDataHelper failed; invalid channel");
    ScriptingArrayView<float> view(samples);
    if (master && view.data)
        master->getSpectrum(view.data, (int)view.length, channel, (FMOD_DSP_FFT_WINDOW)window);
}

// OrvelEngine.AudioSource

#define ORVEL_SOURCE_PROPERTY(Prop, Type, Get, Set)                                                            \
    Type AudioSource_Get_Custom_Prop##Prop(MonoObject* self) { return Self<AudioSource>(self).Get(); }         \
    void AudioSource_Set_Custom_Prop##Prop(MonoObject* self, Type value) { Self<AudioSource>(self).Set(value); }
#define ORVEL_SOURCE_BOOL_PROPERTY(Prop, Get, Set)                                                             \
    bool AudioSource_Get_Custom_Prop##Prop(MonoObject* self) { return Self<AudioSource>(self).Get(); }         \
    void AudioSource_Set_Custom_Prop##Prop(MonoObject* self, unsigned char value) { Self<AudioSource>(self).Set(value != 0); }

ORVEL_SOURCE_PROPERTY(Volume, float, GetVolume, SetVolume)
ORVEL_SOURCE_PROPERTY(Time, float, GetSecPosition, SetSecPosition)
ORVEL_SOURCE_PROPERTY(PanStereo, float, GetStereoPan, SetStereoPan)
ORVEL_SOURCE_PROPERTY(SpatialBlend, float, GetSpatialBlendMix, SetSpatialBlendMix)
ORVEL_SOURCE_PROPERTY(ReverbZoneMix, float, GetReverbZoneMix, SetReverbZoneMix)
ORVEL_SOURCE_PROPERTY(DopplerLevel, float, GetDopplerLevel, SetDopplerLevel)
ORVEL_SOURCE_PROPERTY(Spread, float, GetSpread, SetSpread)
ORVEL_SOURCE_PROPERTY(Priority, int, GetPriority, SetPriority)
ORVEL_SOURCE_PROPERTY(MinDistance, float, GetMinDistance, SetMinDistance)
ORVEL_SOURCE_PROPERTY(MaxDistance, float, GetMaxDistance, SetMaxDistance)
ORVEL_SOURCE_BOOL_PROPERTY(Loop, GetLoop, SetLoop)
ORVEL_SOURCE_BOOL_PROPERTY(IgnoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
ORVEL_SOURCE_BOOL_PROPERTY(PlayOnAwake, GetPlayOnAwake, SetPlayOnAwake)
ORVEL_SOURCE_BOOL_PROPERTY(IgnoreListenerPause, GetIgnoreListenerPause, SetIgnoreListenerPause)
ORVEL_SOURCE_BOOL_PROPERTY(Spatialize, GetSpatialize, SetSpatialize)
ORVEL_SOURCE_BOOL_PROPERTY(BypassEffects, GetBypassEffects, SetBypassEffects)
ORVEL_SOURCE_BOOL_PROPERTY(BypassListenerEffects, GetBypassListenerEffects, SetBypassListenerEffects)
ORVEL_SOURCE_BOOL_PROPERTY(BypassReverbZones, GetBypassReverbZones, SetBypassReverbZones)
ORVEL_SOURCE_BOOL_PROPERTY(Mute, GetMute, SetMute)
#undef ORVEL_SOURCE_BOOL_PROPERTY
#undef ORVEL_SOURCE_PROPERTY

float AudioSource_Get_Custom_PropPitch(MonoObject* self)
{
    return Self<AudioSource>(self).GetPitch();
}

/// The value is checked before the source: an infinite or NaN pitch only warns.
void AudioSource_Set_Custom_PropPitch(MonoObject* self, float value)
{
    if (std::isinf(value))
    {
        LogWarning("Attempt to set pitch to infinite value from script ignored!", ContextOf<AudioSource>(self));
        return;
    }
    if (std::isnan(value))
    {
        LogWarning("Attempt to set pitch to NaN value from script ignored!", ContextOf<AudioSource>(self));
        return;
    }
    Self<AudioSource>(self).SetPitch(value);
}

int AudioSource_Get_Custom_PropTimeSamples(MonoObject* self) { return (int)Self<AudioSource>(self).GetSamplePosition(); }
void AudioSource_Set_Custom_PropTimeSamples(MonoObject* self, int value) { Self<AudioSource>(self).SetSamplePosition((unsigned)value); }

MonoObject* AudioSource_Get_Custom_PropClip(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self<AudioSource>(self).GetAudioClip());
}

void AudioSource_Set_Custom_PropClip(MonoObject* self, MonoObject* value)
{
    AudioSource& source = Self<AudioSource>(self);
    source.SetAudioClip(ReadOnlyScriptingObjectOfType<AudioClip>(value).GetPtr());
}

MonoObject* AudioSource_Get_Custom_PropOutputAudioMixerGroup(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self<AudioSource>(self).GetOutputAudioMixerGroup());
}

void AudioSource_Set_Custom_PropOutputAudioMixerGroup(MonoObject* self, MonoObject* value)
{
    AudioSource& source = Self<AudioSource>(self);
    source.SetOutputAudioMixerGroup(
        PPtrForInstanceID<AudioMixerGroup>(ReadOnlyScriptingObjectOfType<AudioMixerGroup>(value).GetInstanceIDFromNativeObject()));
}

/// The legacy delay is a sample count at 44100 Hz; it warns before the source is looked at.
void AudioSource_CUSTOM_Play(MonoObject* self, uint64_t delay)
{
    if (delay != 0)
        LogWarning("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                   ContextOf<AudioSource>(self));
    Self<AudioSource>(self).Play(-(double)delay / 44100.0);
}

void AudioSource_CUSTOM_PlayDelayed(MonoObject* self, float delay)
{
    Self<AudioSource>(self).Play(delay < 0.0f ? 0.0 : -(double)delay);
}

void AudioSource_CUSTOM_PlayScheduled(MonoObject* self, double time)
{
    Self<AudioSource>(self).Play(time > 0.0 ? time : 0.0);
}

void AudioSource_CUSTOM_SetScheduledStartTime(MonoObject* self, double time) { Self<AudioSource>(self).SetScheduledStartTime(time); }
void AudioSource_CUSTOM_SetScheduledEndTime(MonoObject* self, double time) { Self<AudioSource>(self).SetScheduledEndTime(time); }
void AudioSource_CUSTOM_Stop(MonoObject* self) { Self<AudioSource>(self).Stop(true); }
void AudioSource_CUSTOM_INTERNAL_CALL_Pause(MonoObject* self) { Self<AudioSource>(self).Pause(); }
void AudioSource_CUSTOM_INTERNAL_CALL_UnPause(MonoObject* self) { Self<AudioSource>(self).UnPause(); }
bool AudioSource_Get_Custom_PropIsPlaying(MonoObject* self) { return Self<AudioSource>(self).IsPlayingScripting(); }

void AudioSource_CUSTOM_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    AudioSource& source = Self<AudioSource>(self);
    AudioClip* native = ReadOnlyScriptingObjectOfType<AudioClip>(clip).GetPtr();
    if (!native)
        return;
    source.PlayOneShot(*native, volumeScale);
}

int AudioSource_Get_Custom_PropVelocityUpdateMode(MonoObject* self) { return Self<AudioSource>(self).m_VelocityUpdateMode; }
void AudioSource_Set_Custom_PropVelocityUpdateMode(MonoObject* self, int value) { Self<AudioSource>(self).m_VelocityUpdateMode = value; }
int AudioSource_Get_Custom_PropRolloffMode(MonoObject* self) { return (int)Self<AudioSource>(self).GetRolloffMode(); }
void AudioSource_Set_Custom_PropRolloffMode(MonoObject* self, int value)
{
    Self<AudioSource>(self).SetRolloffMode((AudioSource::RolloffMode)value);
}

/// The curve's keys are checked first, then the type, then the source.
void AudioSource_CUSTOM_SetCustomCurve(MonoObject* self, int type, MonoObject* curve)
{
    if (CurveKeyCount(curve) == 0)
    {
        LogError("AudioSource.SetCustomCurve must be passed an AnimationCurve with at least 1 element.", ContextOf<AudioSource>(self));
        return;
    }
    if (type < 0 || type > 3)
    {
        LogError("Unknown AudioSourceCurveType passed to AudioSource.SetCustomCurve.", ContextOf<AudioSource>(self));
        return;
    }
    AudioSource& source = Self<AudioSource>(self);
    const AnimationCurve& native = *ManagedCurve(curve).GetPtr();
    switch (type)
    {
        case 0: source.SetCustomRolloffCurve(native); break;
        case 1: source.SetCustomSpatialBlendCurve(native); break;
        case 2: source.SetCustomReverbZoneMixCurve(native); break;
        default: source.SetCustomSpreadCurve(native); break;
    }
}

MonoObject* AudioSource_CUSTOM_GetCustomCurve(MonoObject* self, int type)
{
    if (type < 0 || type > 3)
    {
        LogError("Unknown AudioSourceCurveType passed to AudioSource.GetCustomCurve.", ContextOf<AudioSource>(self));
        return nullptr;
    }
    AudioSource& source = Self<AudioSource>(self);
    switch (type)
    {
        case 0: return ManagedCurveOwning(source.GetCustomRolloffCurveCopy());
        case 1: return ManagedCurveOwning(source.GetCustomSpatialBlendCurveCopy());
        case 2: return ManagedCurveOwning(source.GetCustomReverbZoneMixCurveCopy());
        default: return ManagedCurveOwning(source.GetCustomSpreadCurveCopy());
    }
}

void AudioSource_CUSTOM_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int channel)
{
    AudioSource& source = Self<AudioSource>(self);
    ScriptingArrayView<float> view(samples);
    if (view.data)
        source.GetOutputData(view.data, (int)view.length, channel);
}

void AudioSource_CUSTOM_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int channel, int window)
{
    AudioSource& source = Self<AudioSource>(self);
    ScriptingArrayView<float> view(samples);
    if (view.data)
        source.GetSpectrumData(view.data, (int)view.length, channel, (FMOD_DSP_FFT_WINDOW)window);
}

// The removed members: each only reports itself; the source is not looked at.
#define ORVEL_REMOVED_SOURCE_PROPERTY(Prop, Message)                  \
    float AudioSource_Get_Custom_Prop##Prop(MonoObject*)              \
    {                                                                 \
        LogError(Message);                                            \
        return 0.0f;                                                  \
    }                                                                 \
    void AudioSource_Set_Custom_Prop##Prop(MonoObject*, float) { LogError(Message); }
ORVEL_REMOVED_SOURCE_PROPERTY(MinVolume, "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.")
ORVEL_REMOVED_SOURCE_PROPERTY(MaxVolume, "maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.")
ORVEL_REMOVED_SOURCE_PROPERTY(RolloffFactor, "rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.")
#undef ORVEL_REMOVED_SOURCE_PROPERTY

bool AudioSource_CUSTOM_SetSpatializerFloat(MonoObject* self, int index, float value)
{
    return Self<AudioSource>(self).SetSpatializerFloat(index, value);
}

bool AudioSource_CUSTOM_GetSpatializerFloat(MonoObject* self, int index, float* value)
{
    return Self<AudioSource>(self).GetSpatializerFloat(index, value);
}

// OrvelEngine.AudioReverbZone: field setters are clamped and applied.

void ApplyZone(AudioReverbZone& zone)
{
    zone.VerifyValues();
    zone.SetFMODValues();
}

float AudioReverbZone_Get_Custom_PropMinDistance(MonoObject* self) { return Self<AudioReverbZone>(self).GetMinDistance(); }
void AudioReverbZone_Set_Custom_PropMinDistance(MonoObject* self, float value) { Self<AudioReverbZone>(self).SetMinDistance(value); }
float AudioReverbZone_Get_Custom_PropMaxDistance(MonoObject* self) { return Self<AudioReverbZone>(self).GetMaxDistance(); }
void AudioReverbZone_Set_Custom_PropMaxDistance(MonoObject* self, float value) { Self<AudioReverbZone>(self).SetMaxDistance(value); }
int AudioReverbZone_Get_Custom_PropReverbPreset(MonoObject* self) { return Self<AudioReverbZone>(self).GetReverbPreset(); }
void AudioReverbZone_Set_Custom_PropReverbPreset(MonoObject* self, int value) { Self<AudioReverbZone>(self).SetReverbPreset(value); }

#define ORVEL_ZONE_FIELD(Prop, Type, Field)                                                            \
    Type AudioReverbZone_Get_Custom_Prop##Prop(MonoObject* self) { return Self<AudioReverbZone>(self).Field; } \
    void AudioReverbZone_Set_Custom_Prop##Prop(MonoObject* self, Type value)                          \
    {                                                                                                  \
        AudioReverbZone& zone = Self<AudioReverbZone>(self);                                           \
        zone.Field = value;                                                                            \
        ApplyZone(zone);                                                                               \
    }
ORVEL_ZONE_FIELD(Room, int, m_Room)
ORVEL_ZONE_FIELD(RoomHF, int, m_RoomHF)
ORVEL_ZONE_FIELD(RoomLF, int, m_RoomLF)
ORVEL_ZONE_FIELD(DecayTime, float, m_DecayTime)
ORVEL_ZONE_FIELD(DecayHFRatio, float, m_DecayHFRatio)
ORVEL_ZONE_FIELD(Reflections, int, m_Reflections)
ORVEL_ZONE_FIELD(Reverb, int, m_Reverb)
ORVEL_ZONE_FIELD(ReflectionsDelay, float, m_ReflectionsDelay)
ORVEL_ZONE_FIELD(ReverbDelay, float, m_ReverbDelay)
ORVEL_ZONE_FIELD(HFReference, float, m_HFReference)
ORVEL_ZONE_FIELD(LFReference, float, m_LFReference)
ORVEL_ZONE_FIELD(RoomRolloffFactor, float, m_RoomRolloffFactor)
ORVEL_ZONE_FIELD(Diffusion, float, m_Diffusion)
ORVEL_ZONE_FIELD(Density, float, m_Density)
#undef ORVEL_ZONE_FIELD

// The filters: every field setter applies the settings to the filter's effect.

#define ORVEL_FILTER_FIELD(Class, Prop, Field)                                                  \
    float Class##_Get_Custom_Prop##Prop(MonoObject* self) { return Self<Class>(self).Field; }   \
    void Class##_Set_Custom_Prop##Prop(MonoObject* self, float value)                            \
    {                                                                                            \
        Class& filter = Self<Class>(self);                                                       \
        filter.Field = value;                                                                    \
        filter.Update();                                                                         \
    }

float AudioLowPassFilter_Get_Custom_PropCutoffFrequency(MonoObject* self) { return Self<AudioLowPassFilter>(self).GetCutoffFrequency(); }
void AudioLowPassFilter_Set_Custom_PropCutoffFrequency(MonoObject* self, float value)
{
    Self<AudioLowPassFilter>(self).SetCutoffFrequency(value);
}
ORVEL_FILTER_FIELD(AudioLowPassFilter, LowpassResonanceQ, m_LowpassResonanceQ)

MonoObject* AudioLowPassFilter_Get_Custom_PropCustomCutoffCurve(MonoObject* self)
{
    return ManagedCurveOwning(Self<AudioLowPassFilter>(self).GetCustomLowpassLevelCurveCopy());
}

/// The curve's keys are checked before the filter.
void AudioLowPassFilter_Set_Custom_PropCustomCutoffCurve(MonoObject* self, MonoObject* curve)
{
    if (CurveKeyCount(curve) == 0)
    {
        LogError("AudioLowPassFilter.customCutoffCurve must be passed an AnimationCurve with at least 1 element.",
                 ContextOf<AudioLowPassFilter>(self));
        return;
    }
    Self<AudioLowPassFilter>(self).SetCustomLowpassLevelCurve(*ManagedCurve(curve).GetPtr());
}

ORVEL_FILTER_FIELD(AudioHighPassFilter, CutoffFrequency, m_CutoffFrequency)
ORVEL_FILTER_FIELD(AudioHighPassFilter, HighpassResonanceQ, m_HighpassResonanceQ)
ORVEL_FILTER_FIELD(AudioDistortionFilter, DistortionLevel, m_DistortionLevel)

float AudioEchoFilter_Get_Custom_PropDelay(MonoObject* self) { return (float)Self<AudioEchoFilter>(self).m_Delay; }

/// The delay is whole milliseconds: truncated toward zero; negative and NaN
/// values are 0, values beyond the type the largest delay.
void AudioEchoFilter_Set_Custom_PropDelay(MonoObject* self, float value)
{
    AudioEchoFilter& filter = Self<AudioEchoFilter>(self);
    if (!(value > 0.0f))
        filter.m_Delay = 0;
    else if (value >= 4294967296.0f)
        filter.m_Delay = UINT_MAX;
    else
        filter.m_Delay = (unsigned int)value;
    filter.Update();
}
ORVEL_FILTER_FIELD(AudioEchoFilter, DecayRatio, m_DecayRatio)
ORVEL_FILTER_FIELD(AudioEchoFilter, DryMix, m_DryMix)
ORVEL_FILTER_FIELD(AudioEchoFilter, WetMix, m_WetMix)

ORVEL_FILTER_FIELD(AudioChorusFilter, DryMix, m_DryMix)
ORVEL_FILTER_FIELD(AudioChorusFilter, WetMix1, m_WetMix1)
ORVEL_FILTER_FIELD(AudioChorusFilter, WetMix2, m_WetMix2)
ORVEL_FILTER_FIELD(AudioChorusFilter, WetMix3, m_WetMix3)
ORVEL_FILTER_FIELD(AudioChorusFilter, Delay, m_Delay)
ORVEL_FILTER_FIELD(AudioChorusFilter, Rate, m_Rate)
ORVEL_FILTER_FIELD(AudioChorusFilter, Depth, m_Depth)
/// The chorus has no feedback any more: it reads 0, and neither side looks at the filter.
float AudioChorusFilter_Get_Custom_PropFeedback(MonoObject*) { return 0.0f; }
void AudioChorusFilter_Set_Custom_PropFeedback(MonoObject*, float) {}

int AudioReverbFilter_Get_Custom_PropReverbPreset(MonoObject* self) { return Self<AudioReverbFilter>(self).m_ReverbPreset; }
void AudioReverbFilter_Set_Custom_PropReverbPreset(MonoObject* self, int value) { Self<AudioReverbFilter>(self).SetReverbPreset(value); }
ORVEL_FILTER_FIELD(AudioReverbFilter, DryLevel, m_DryLevel)
ORVEL_FILTER_FIELD(AudioReverbFilter, Room, m_Room)
ORVEL_FILTER_FIELD(AudioReverbFilter, RoomHF, m_RoomHF)
ORVEL_FILTER_FIELD(AudioReverbFilter, RoomRolloff, m_RoomRolloff)
ORVEL_FILTER_FIELD(AudioReverbFilter, DecayTime, m_DecayTime)
ORVEL_FILTER_FIELD(AudioReverbFilter, DecayHFRatio, m_DecayHFRatio)
ORVEL_FILTER_FIELD(AudioReverbFilter, ReflectionsLevel, m_ReflectionsLevel)
ORVEL_FILTER_FIELD(AudioReverbFilter, ReflectionsDelay, m_ReflectionsDelay)
ORVEL_FILTER_FIELD(AudioReverbFilter, ReverbLevel, m_ReverbLevel)
ORVEL_FILTER_FIELD(AudioReverbFilter, ReverbDelay, m_ReverbDelay)
ORVEL_FILTER_FIELD(AudioReverbFilter, Diffusion, m_Diffusion)
ORVEL_FILTER_FIELD(AudioReverbFilter, Density, m_Density)
ORVEL_FILTER_FIELD(AudioReverbFilter, HfReference, m_HFReference)
ORVEL_FILTER_FIELD(AudioReverbFilter, RoomLF, m_RoomLF)
ORVEL_FILTER_FIELD(AudioReverbFilter, LfReference, m_LFReference)
#undef ORVEL_FILTER_FIELD

// OrvelEngine.Microphone: devices are named; the manager works with indices.

int MicrophoneDevice(ICallString deviceName)
{
    return GetAudioManager().GetMicrophoneDeviceIDFromName(deviceName.IsNull() ? std::string() : deviceName.AsUTF8());
}

MonoObject* Microphone_CUSTOM_Start(ICallString deviceName, unsigned char loop, int lengthSec, int frequency)
{
    const int device = MicrophoneDevice(deviceName);
    const int clip = GetAudioManager().StartRecord(device, loop != 0, lengthSec, frequency);
    return clip != 0 ? Scripting::GetScriptingWrapperForInstanceID(clip) : nullptr;
}

void Microphone_CUSTOM_End(ICallString deviceName)
{
    GetAudioManager().EndRecord(MicrophoneDevice(deviceName));
}

MonoArray* Microphone_Get_Custom_PropDevices()
{
    const std::vector<std::string> names = GetAudioManager().GetRecordDevices();
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)names.size());
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, scripting_string_new(names[i].c_str()));
    return array;
}

bool Microphone_CUSTOM_IsRecording(ICallString deviceName)
{
    return GetAudioManager().IsRecording(MicrophoneDevice(deviceName));
}

int Microphone_CUSTOM_GetPosition(ICallString deviceName)
{
    return (int)GetAudioManager().GetRecordPosition(MicrophoneDevice(deviceName));
}

void Microphone_CUSTOM_GetDeviceCaps(ICallString deviceName, int* minFreq, int* maxFreq)
{
    GetAudioManager().GetDeviceCaps(MicrophoneDevice(deviceName), minFreq, maxFreq);
}
}

#define ORVEL_ICALL_GROUP Audio
#define ORVEL_ICALL_TABLE "Runtime/Audio/AudioBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportAudioBindings()
{
    RegisterInternalCallTable(s_Audio_IcallNames, s_Audio_IcallFuncs, kAudio_IcallCount);
}

static_assert(kAudio_IcallCount == 213, "the audio classes' internal calls");
