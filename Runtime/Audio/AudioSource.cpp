/*
 * Plays a clip or a script filter as a main channel, plus overlapping one-shots, and keeps those
 * channels in step with the source's settings and position. Play and PlayOneShot build the channel
 * groups, bind a channel to the source, attach filters and push the settings before the sound
 * starts. Setters store a value and send it to live channels or leave it to UpdateParameters,
 * which Update or FixedUpdate runs. Channels point back through m_BoundSource, so that link is cut
 * before a source lets go of a channel it no longer wants to hear from. Stop ends playback, and
 * Cleanup also releases the groups and DSPs.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectInterface.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioLowPassFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
const int kRigidbodyClassID = 54;
const TransferMetaFlags kPlayOnAwakeFlags = (TransferMetaFlags)0x800;

// Not null at any time: SetAudioLowPassLevelLookup puts the default back when it is given null.
AudioLowPassLevelLookup s_LowPassLookup = &FindAudioLowPassLevel;

float Clamp(float value, float low, float high)
{
    // A NaN fails both comparisons and comes back unchanged; SetPitch filters it out before it
    // gets here.
    return value < low ? low : (value > high ? high : value);
}

void Warn(const char* message, int instanceID)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeWarning, instanceID);
}

void SetSingleKey(AnimationCurve& curve, float value)
{
    // One key at time 0 makes the curve a constant, and the getters for blend, spread and reverb
    // mix read that key back.
    Keyframe key(0.0f, value);
    curve.Assign(&key, &key + 1);
}

/// A curve's first key value, or its value at the normalized distance when it
/// has more than one key and "MaxDistance" is above 0 (the single-key rule).
float EvaluateDistanceCurve(const AnimationCurve& curve, float distance, float maxDistance)
{
    if (curve.GetKeyCount() == 0)
        return 0.0f;
    if (curve.GetKeyCount() == 1 || !(maxDistance > 0.0f))
        return curve.GetKey(0).value;
    // Key times are fractions of the maximum distance: at distance 125 with a maximum of 500 the
    // curve is read at 0.25.
    return curve.Evaluate(distance / maxDistance);
}

bool CurvesEqual(const AnimationCurve& a, const AnimationCurve& b)
{
    // The comparison is exact, without a tolerance, so a tiny change in a key counts as a new
    // curve and gets stored.
    if (a.GetKeyCount() != b.GetKeyCount() || a.GetPreInfinity() != b.GetPreInfinity() || a.GetPostInfinity() != b.GetPostInfinity() ||
        a.m_RotationOrder != b.m_RotationOrder)
        return false;
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        const Keyframe& x = a.GetKey(i);
        const Keyframe& y = b.GetKey(i);
        if (x.time != y.time || x.value != y.value || x.inSlope != y.inSlope || x.outSlope != y.outSlope)
            return false;
    }
    return true;
}

void OnSourceDidAddComponent(void* receiver, int, MessageData& data)
{
    // The cast relies on InitializeClass having registered this handler for the AudioSource class,
    // which makes the receiver an AudioSource.
    static_cast<AudioSource*>(receiver)->OnAddComponent(data.GetData<Orvel::Component>());
}

FMOD::System* FMODSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetFMODSystem() : nullptr;
}

int OutputRate()
{
    // Stays 0 without a kit system; ClockOf then yields just the paused ticks.
    int rate = 0;
    if (FMOD::System* system = FMODSystem())
        FMOD_REPORT(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr),
                    "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    return rate;
}

/// Seconds of manager DSP time to a clock value: the product truncated (and
/// saturated) to unsigned 64 bits, plus the ticks spent paused.
uint64_t ClockOf(double time, int rate, uint64_t pausedTicks)
{
    // For example, 1.5 seconds at 48000 Hz with 4800 paused ticks give 72000 + 4800 = 76800. A
    // negative or NaN time counts as 0 ticks.
    const double product = time * (double)rate;
    uint64_t ticks = 0;
    // As a double this constant is 2 to the power of 64, so every product that passes below it
    // fits the cast.
    if (product >= 18446744073709551615.0)
        ticks = UINT64_MAX;
    else if (product > 0.0)
        ticks = (uint64_t)product;
    // Tests the room left before adding, because the unsigned sum would wrap round.
    return ticks > UINT64_MAX - pausedTicks ? UINT64_MAX : ticks + pausedTicks;
}
}

FMOD::ChannelGroup* GetAudioMixerGroupChannelGroup(PPtr<AudioMixerGroup> group)
{
    // Null at any step, be it the group, its mixer or the channel group, gives null, which
    // ConfigureFMODGroups takes as a cue to use one of the manager's groups.
    AudioMixerGroup* resolved = group;
    AudioMixer* mixer = resolved ? static_cast<AudioMixer*>(resolved->m_AudioMixer) : nullptr;
    return mixer ? mixer->GetFMODChannelGroup(resolved->m_GroupID) : nullptr;
}

void ResumeAudioMixerProcessing(PPtr<AudioMixerGroup> group)
{
    AudioMixerGroup* resolved = group;
    if (AudioMixer* mixer = resolved ? static_cast<AudioMixer*>(resolved->m_AudioMixer) : nullptr)
        mixer->ResumeProcessing();
}

void SetAudioLowPassLevelLookup(AudioLowPassLevelLookup lookup)
{
    s_LowPassLookup = lookup ? lookup : &FindAudioLowPassLevel;
}

AudioSource::AudioSource(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_PlayOnAwake(true)
    , m_Volume(1.0f)
    , m_Pitch(1.0f)
    , m_Loop(false)
    , m_Mute(false)
    , m_Spatialize(false)
    , m_Priority(128)
    , m_DopplerLevel(1.0f)
    , m_MinDistance(1.0f)
    , m_MaxDistance(500.0f)
    , m_Pan(0.0f)
    , m_RolloffMode(kRolloffLogarithmic)
    , m_BypassEffects(false)
    , m_BypassListenerEffects(false)
    , m_BypassReverbZones(false)
    , m_IgnoreListenerVolume(false)
    , m_IgnoreListenerPause(false)
    , m_LoadedFromOldVersion(false)
    , m_PlayingDSP(nullptr)
    , m_Paused(true)
    , m_PauseStartDSPClock(0)
    , m_HasScheduledStartDelay(false)
    , m_HasScheduledEndDelay(false)
    , m_SamplePosition(0)
    , m_Node(this)
    , m_ScheduledNode(this)
    , m_dryGroup(nullptr)
    , m_wetGroup(nullptr)
    , m_SpatializerDSP(nullptr)
    , m_SpatializerData(nullptr)
    , m_VelocityUpdateMode(kVelocityUndecided)
    , m_LastUpdatePosition(0.0f, 0.0f, 0.0f)
{
    // These constants mean fully 3D, no spread and full reverb send. The rolloff curve stays empty
    // until CheckConsistency gives it a line from 1 to 0.
    SetSingleKey(m_PanLevelCustomCurve, 1.0f);
    SetSingleKey(m_SpreadCustomCurve, 0.0f);
    SetSingleKey(m_ReverbZoneMixCustomCurve, 1.0f);
}

AudioSource::~AudioSource()
{
    // Leaves the lists and cuts the back pointers, so a channel that outlives the source cannot
    // reach freed memory. Groups and DSPs are released in Cleanup, which RemoveFromManager runs.
    m_ScheduledNode.RemoveFromList();
    m_Node.RemoveFromList();
    // Unbound before the handle is dropped: dropping it may free the instance, and a bound
    // instance would call back into a source that is being destroyed.
    if (SoundChannelInstance* instance = m_Channel.Get())
        if (instance->m_BoundSource == this)
            instance->m_BoundSource = nullptr;
    m_Channel = SoundChannel();
    // FreeOneShot unlinks the record, so the loop takes the new first entry each time instead of
    // advancing an iterator.
    while (!m_OneShots.empty())
    {
        OneShot* oneShot = m_OneShots.begin()->GetData();
        if (SoundChannelInstance* instance = oneShot->channel.Get())
            if (instance->m_BoundSource == this)
                instance->m_BoundSource = nullptr;
        FreeOneShot(oneShot);
    }
}

void AudioSource::InitializeClass()
{
    // A component added to the game object leads to ApplyFilters, so a new filter joins the chain
    // of a source that already has its groups.
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_AudioSource::kClassID, kDidAddComponent, &OnSourceDidAddComponent,
                                              ClassTraits_Component::kClassID);
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    // The order of the fields, their names and the Align calls after runs of bools are the stored
    // layout. Changing them needs a new version number and a reading path for the old one.
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsReading())
    {
        // CheckConsistency reads this flag later, when the clip can be looked at, to decide
        // whether an old source was 2D.
        if (!transfer.IsCurrentVersion())
            m_LoadedFromOldVersion = true;
        if (transfer.IsOldVersion(1))
        {
            // Before the curves: a logarithmic rolloff from three numbers.
            float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
            transfer.Transfer(m_audioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            // Needs m_Volume, which has been read above, and m_MaxDistance, which this version
            // does not store and which therefore keeps the value it had before reading.
            CreateOpenALRolloff(rolloffFactor, minVolume, maxVolume);
            m_RolloffMode = kRolloffCustom;
            // Data of this version ends here; going on would ask for fields it does not contain.
            return;
        }
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeFlags);
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsReading())
    {
        // Version 2 kept key times in distance units.
        if (transfer.IsOldVersion(2) && m_MaxDistance > 0.0f)
        {
            // Runs after m_MaxDistance has been read, because it divides by it: a key at 250 with
            // a maximum of 500 moves to 0.5.
            const float scale = 1.0f / m_MaxDistance;
            ScaleCurveTime(m_RolloffCustomCurve, scale);
            ScaleCurveTime(m_PanLevelCustomCurve, scale);
            ScaleCurveTime(m_SpreadCustomCurve, scale);
        }
    }
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = m_Priority < 0 ? 0 : (m_Priority > 256 ? 256 : m_Priority);
    m_Pitch = Clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = Clamp(m_DopplerLevel, 0.0f, 5.0f);
    m_MinDistance = m_MinDistance < 0.0f ? 0.0f : m_MinDistance;
    // With a minimum of 0, a maximum of 0 becomes 0.000001, so the divisions by m_MaxDistance have
    // a non-zero divisor.
    m_MaxDistance = m_MaxDistance < m_MinDistance + 0.000001f ? m_MinDistance + 0.000001f : m_MaxDistance;

    // Without keys the custom rolloff becomes full volume at the source, fading to silence at the
    // maximum distance.
    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    else if (m_RolloffCustomCurve.GetKeyCount() == 1)
        m_RolloffCustomCurve.GetKey(0).value = Clamp(m_RolloffCustomCurve.GetKey(0).value, 0.0f, 1.0f);
    // For the remaining curves: the value an empty one gets and the upper limit of a constant one.
    // Curves with two or more keys are left as stored, and the update code clamps what it reads
    // from them.
    struct Single
    {
        AnimationCurve& curve;
        float empty;
        float high;
    };
    // An empty spatial blend curve becomes 0, so a source is 2D after Reset although the
    // constructor starts it at 1.
    const Single singles[] = {{m_PanLevelCustomCurve, 0.0f, 1.0f}, {m_SpreadCustomCurve, 0.0f, 1.0f}, {m_ReverbZoneMixCustomCurve, 1.0f, 1.1f}};
    for (const Single& single : singles)
    {
        if (single.curve.GetKeyCount() == 0)
            SetSingleKey(single.curve, single.empty);
        else if (single.curve.GetKeyCount() == 1)
            single.curve.GetKey(0).value = Clamp(single.curve.GetKey(0).value, 0.0f, single.high);
        // Keys were changed in place through GetKey, which leaves a cached segment out of date.
        single.curve.InvalidateCache();
    }
    m_RolloffCustomCurve.InvalidateCache();

    // An old source whose clip is not marked 3D gets a spatial blend and a reverb zone mix of 0,
    // so it plays in 2D. A blend curve with several keys is left alone.
    if (m_LoadedFromOldVersion && m_PanLevelCustomCurve.GetKeyCount() == 1)
    {
        AudioClip* clip = m_audioClip;
        if (clip && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.GetKey(0).value = 0.0f;
            if (m_ReverbZoneMixCustomCurve.GetKeyCount() > 0)
                m_ReverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
        }
    }
}

void AudioSource::Reset()
{
    Super::Reset();
    m_PlayOnAwake = true;
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Loop = false;
    m_Mute = false;
    m_Spatialize = false;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_BypassEffects = false;
    m_BypassListenerEffects = false;
    m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    // Emptied rather than filled: CheckConsistency below puts in the default for each curve.
    for (AnimationCurve* curve : {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
        curve->Assign(nullptr, nullptr);
    CheckConsistency();
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // An inactive or disabled source has nothing to push; Play sends the settings when it starts a
    // channel.
    if (IsActive() && GetEnabled())
    {
        AssignProps();
        // For these modes the velocity baseline moves to the current position, so the next update
        // does not read the jump from the old position as speed.
        if ((int)mode & 13)
            m_LastUpdatePosition = GetGameObject().GetComponentTransform().GetPosition();
    }
    Super::AwakeFromLoad(mode);
}

// ---------------------------------------------------------------------------
// Settings

template<class Function>
void AudioSource::ForEachChannelInstance(Function function)
{
    // Visits the main channel, then the one-shots, and skips handles whose instance is gone. The
    // function must not stop a channel, as that can free the record the loop stands on.
    if (SoundChannelInstance* instance = m_Channel.Get())
        function(*instance);
    for (auto it = m_OneShots.begin(); it != m_OneShots.end(); ++it)
        if (SoundChannelInstance* instance = it->GetData()->channel.Get())
            function(*instance);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = Clamp(volume, 0.0f, 1.0f);
    float channelVolume = m_Volume;
    // With a spatializer the kit's 3D level is set to 0, so the kit applies no distance rolloff
    // and it is worked into the volume here.
    if (m_SpatializerData)
    {
        const float blend = m_SpatializerData->sourceValues[0];
        // Blends between no attenuation and the full one. Volume 0.8, blend 0.5 and attenuation
        // 0.4 give 0.8 * (1 + 0.5 * -0.6) = 0.56.
        channelVolume *= 1.0f + blend * (CalculateDistanceAttenuation() - 1.0f);
    }
    ForEachChannelInstance([channelVolume](SoundChannelInstance& instance) {
        instance.m_SourceVolume = channelVolume;
        instance.UpdateVolume();
    });
}

void AudioSource::SetPitch(float pitch)
{
    AudioClip* clip = m_audioClip;
    // A refused value leaves both m_Pitch and the live channels as they were.
    if (std::isnan(pitch))
    {
        Warn("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isinf(pitch))
    {
        Warn("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    // Playing backwards is refused only when both the compression format and the load type are
    // non-zero; either one being 0 allows it.
    if (clip && pitch < 0.0f && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0)
    {
        Warn("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which "
             "are stored in an uncompressed format or will be decompressed at load time.",
             GetInstanceID());
        return;
    }
    // A clip with a movie cannot run backwards, so a negative pitch becomes 0 instead of being
    // refused.
    if (clip && clip->GetMovie())
        pitch = Clamp(pitch, 0.0f, 3.0f);
    m_Pitch = pitch;
    ForEachChannelInstance([pitch](SoundChannelInstance& instance) {
        instance.m_Pitch = pitch;
        instance.UpdatePitch();
    });
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = priority < 0 ? 0 : (priority > 256 ? 256 : priority);
    const int value = m_Priority;
    ForEachChannelInstance([value](SoundChannelInstance& instance) { instance.setPriority(value); });
}

void AudioSource::SetMinDistance(float distance)
{
    // The kit takes both distances in one call, so the stored maximum is sent along. It is not
    // raised here when the new minimum exceeds it.
    m_MinDistance = distance > 0.0f ? distance : 0.0f;
    ForEachChannelInstance([this](SoundChannelInstance& instance) { instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // Raised to the minimum when smaller, so the order of the two setters matters: with a minimum
    // of 10, a maximum of 5 is stored as 10.
    m_MaxDistance = distance > m_MinDistance ? distance : m_MinDistance;
    ForEachChannelInstance([this](SoundChannelInstance& instance) { instance.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = Clamp(level, 0.0f, 5.0f);
    const float value = m_DopplerLevel;
    ForEachChannelInstance([value](SoundChannelInstance& instance) { instance.set3DDopplerLevel(value); });
}

void AudioSource::SetStereoPan(float pan)
{
    m_Pan = Clamp(pan, -1.0f, 1.0f);
    // The pan travels through Update3DPanParameters, which sends 0 to the kit and gives the value
    // to the plugin when a spatializer is in use.
    UpdateParameters();
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->SetLoop(loop);
    // A one-shot must come to an end for its record to be freed, so looping stays off whatever the
    // source's setting is.
    for (auto it = m_OneShots.begin(); it != m_OneShots.end(); ++it)
        if (SoundChannelInstance* instance = it->GetData()->channel.Get())
            instance->SetLoop(false);
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannelInstance([mute](SoundChannelInstance& instance) { instance.setMute(mute); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    m_Spatialize = spatialize;
    // Compares with the DSP that exists, not with the old flag, so setting true again retries a
    // spatializer that could not be created.
    if (spatialize != (m_SpatializerDSP != nullptr))
        CreateFMODGroups();
}

void AudioSource::SetSpatialBlendMix(float blend)
{
    // Replaces a custom curve by a constant. No channel is touched here; the next UpdateParameters
    // picks it up.
    SetSingleKey(m_PanLevelCustomCurve, Clamp(blend, 0.0f, 1.0f));
}

float AudioSource::GetSpatialBlendMix() const
{
    // Reads the first key, so for a curve with several keys this is the blend at that key and not
    // at the current distance.
    return m_PanLevelCustomCurve.GetKeyCount() ? m_PanLevelCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetReverbZoneMix(float mix)
{
    // The range above 1 is a boost that UpdateReverbZoneMix turns into a positive room level.
    SetSingleKey(m_ReverbZoneMixCustomCurve, Clamp(mix, 0.0f, 1.1f));
}

float AudioSource::GetReverbZoneMix() const
{
    return m_ReverbZoneMixCustomCurve.GetKeyCount() ? m_ReverbZoneMixCustomCurve.GetKey(0).value : 0.0f;
}

void AudioSource::SetSpread(float degrees)
{
    // Stored as a fraction of the full circle, so 90 degrees become 0.25 and GetSpread returns 90
    // again.
    SetSingleKey(m_SpreadCustomCurve, Clamp(degrees, 0.0f, 360.0f) / 360.0f);
}

float AudioSource::GetSpread() const
{
    return m_SpreadCustomCurve.GetKeyCount() ? m_SpreadCustomCurve.GetKey(0).value * 360.0f : 0.0f;
}

void AudioSource::SetBypassEffects(bool bypass)
{
    m_BypassEffects = bypass;
    // Bypassing is done by routing: ConfigureFMODGroups decides whether the dry group goes through
    // the wet group.
    ConfigureFMODGroups();
}

void AudioSource::SetBypassListenerEffects(bool bypass)
{
    m_BypassListenerEffects = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetBypassReverbZones(bool bypass)
{
    m_BypassReverbZones = bypass;
    ConfigureFMODGroups();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    if (ignore == m_IgnoreListenerVolume)
        return;
    m_IgnoreListenerVolume = ignore;
    ConfigureFMODGroups();
}

void AudioSource::SetIgnoreListenerPause(bool ignore)
{
    if (ignore == m_IgnoreListenerPause)
        return;
    m_IgnoreListenerPause = ignore;
    // The flag decides whether the manager's pause applies to this source, so a change may pause
    // or resume it at once.
    UpdatePauseState();
}

void AudioSource::SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group)
{
    if (group == m_OutputAudioMixerGroup)
        return;
    m_OutputAudioMixerGroup = group;
    ConfigureFMODGroups();
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Assigning the clip that is already set keeps it playing; a different one first stops the
    // main channel and the one-shots.
    if (PPtr<AudioClip>(clip) == m_audioClip)
        return;
    Stop(true);
    m_audioClip = clip;
}

bool AudioSource::SetCustomCurve(AnimationCurve& stored, const AnimationCurve& curve)
{
    // False tells the caller that nothing changed, which saves SetCustomRolloffCurve a forced
    // evaluation.
    if (CurvesEqual(stored, curve))
        return false;
    stored = curve;
    // The last key moves to time 1. A curve that ends at 0 or earlier (or has
    // no keys) has no such scale: it is kept as given.
    const float end = stored.GetRange().second;
    // Keys at 0, 5 and 20 move to 0, 0.25 and 1.
    if (stored.GetKeyCount() > 0 && end > 0.0f && std::isfinite(end))
        ScaleCurveTime(stored, 1.0f / end);
    stored.InvalidateCache();
    return true;
}

void AudioSource::SetCustomRolloffCurve(const AnimationCurve& curve)
{
    // Attenuation is asked for by the kit through rolloffCallback, so it has to be prompted; the
    // other curves are read at the next UpdateParameters.
    if (SetCustomCurve(m_RolloffCustomCurve, curve))
        ForceRolloffCurveEvaluation();
}

void AudioSource::SetCustomSpatialBlendCurve(const AnimationCurve& curve)
{
    SetCustomCurve(m_PanLevelCustomCurve, curve);
}

void AudioSource::SetCustomReverbZoneMixCurve(const AnimationCurve& curve)
{
    SetCustomCurve(m_ReverbZoneMixCustomCurve, curve);
}

void AudioSource::SetCustomSpreadCurve(const AnimationCurve& curve)
{
    SetCustomCurve(m_SpreadCustomCurve, curve);
}

namespace
{
AnimationCurve* CopyCurve(const AnimationCurve& curve)
{
    // The caller owns the copy and must free it under the same memory label. Changes to it do not
    // reach the source.
    AnimationCurve* copy = ORVEL_NEW(AnimationCurve, kMemAudio)();
    *copy = curve;
    return copy;
}
}

AnimationCurve* AudioSource::GetCustomRolloffCurveCopy() const
{
    return CopyCurve(m_RolloffCustomCurve);
}

AnimationCurve* AudioSource::GetCustomSpatialBlendCurveCopy() const
{
    return CopyCurve(m_PanLevelCustomCurve);
}

AnimationCurve* AudioSource::GetCustomReverbZoneMixCurveCopy() const
{
    return CopyCurve(m_ReverbZoneMixCustomCurve);
}

AnimationCurve* AudioSource::GetCustomSpreadCurveCopy() const
{
    return CopyCurve(m_SpreadCustomCurve);
}

bool AudioSource::SetSpatializerFloat(int index, float value)
{
    // False when no spatializer exists or when the kit rejects the index or value.
    return m_SpatializerDSP && m_SpatializerDSP->setParameter(index, value) == FMOD_OK;
}

bool AudioSource::GetSpatializerFloat(int index, float* value)
{
    return m_SpatializerDSP && m_SpatializerDSP->getParameter(index, value, nullptr, 0) == FMOD_OK;
}

void AudioSource::AssignProps()
{
    // Sends every stored setting again through its setter, because a newly made channel knows none
    // of them.
    ConfigureFMODGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // Minimum before maximum, since SetMaxDistance checks against the minimum stored by then.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    m_Pan = Clamp(m_Pan, -1.0f, 1.0f);
    UpdateParameters();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    // Reached with a mismatch when m_Spatialize was changed by loading or Reset and not through
    // its setter.
    if (m_Spatialize != (m_SpatializerDSP != nullptr))
        CreateFMODGroups();
}

// ---------------------------------------------------------------------------
// Groups and filters

void AudioSource::CreateFMODGroups()
{
    // Creates just what is missing, so Play can call it each time and existing groups keep their
    // channels and filters.
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager ? manager->GetFMODSystem() : nullptr;
    if (!system)
        return;
    if (!m_dryGroup)
        FMOD_REPORT(system->createChannelGroup("ASrcDryGroup", &m_dryGroup),
                    "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
    if (!m_wetGroup)
        FMOD_REPORT(system->createChannelGroup("ASrcWetGroup", &m_wetGroup),
                    "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    if (!m_Spatialize)
    {
        // CreateDSP hands out this data together with the DSP, so the pointer is dropped before
        // the DSP is released.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP)
        {
            m_SpatializerDSP->release();
            m_SpatializerDSP = nullptr;
        }
    }
    else if (!m_SpatializerDSP)
    {
        if (AudioEffectInternalDefinition* definition = manager->GetCurrentSpatializerDefinition())
        {
            m_SpatializerDSP = definition->CreateDSP(system, nullptr, nullptr, &m_SpatializerData);
            // Placed on the dry group, which the main channel and the one-shots share, so they
            // pass through it ahead of the filters on the wet group.
            if (m_SpatializerDSP && m_dryGroup)
                m_dryGroup->addDSP(m_SpatializerDSP, nullptr);
        }
        else
            Warn("Failed to initialize spatializer. No plugin has been selected. Please check that the project audio settings and the "
                 "plugin importer settings have been set up correctly.",
                 0);
    }
    ConfigureFMODGroups();
    UpdateParameters();
}

// Routes the sound from the dry group through the wet group to a parent, or from the dry group
// straight to that parent when effects are bypassed. The filters sit on the wet group, so the
// second route leaves them out.
void AudioSource::ConfigureFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!m_dryGroup || !m_wetGroup || !manager)
        return;
    // A mixer group takes precedence. Without one, the two listener flags choose among four
    // manager groups, with or without effects and with or without the listener's volume.
    FMOD::ChannelGroup* newParentGroup = GetAudioMixerGroupChannelGroup(m_OutputAudioMixerGroup);
    if (!newParentGroup)
    {
        if (m_BypassListenerEffects)
            newParentGroup = m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume();
        else
            newParentGroup = m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume();
    }
    FMOD::ChannelGroup* parentGroup = nullptr;
    if (m_BypassEffects)
    {
        // The current parent is checked first, so a group already in place is not attached again.
        FMOD_REPORT(m_dryGroup->getParentGroup(&parentGroup), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parentGroup != newParentGroup)
            FMOD_REPORT(newParentGroup->addGroup(m_dryGroup), "newParentGroup->addGroup(m_dryGroup)");
    }
    else
    {
        FMOD_REPORT(m_dryGroup->getParentGroup(&parentGroup), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parentGroup != m_wetGroup)
            FMOD_REPORT(m_wetGroup->addGroup(m_dryGroup), "m_wetGroup->addGroup(m_dryGroup)");
        // Cleared so that a failed query on the wet group does not compare against the dry group's
        // parent.
        parentGroup = nullptr;
        FMOD_REPORT(m_wetGroup->getParentGroup(&parentGroup), "m_wetGroup->getParentGroup(&parentGroup)");
        if (parentGroup != newParentGroup)
            FMOD_REPORT(newParentGroup->addGroup(m_wetGroup), "newParentGroup->addGroup(m_wetGroup)");
    }
    if (!GetGameObjectPtr())
        return;
    Orvel::GameObject& go = GetGameObject();
    // Routing aside, the DSPs of AudioFilter components are switched off or on to match. Script
    // filters are not of that class and are left to the routing.
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Orvel::Component& component = go.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom(ClassTraits_AudioFilter::kClassID))
            continue;
        if (FMOD::DSP* dsp = static_cast<AudioFilter&>(component).GetDSP())
            dsp->setActive(!m_BypassEffects);
    }
}

bool AudioSource::GetFilterComponents(std::vector<FMOD::DSP*>& filters, bool create) const
{
    if (!GetGameObjectPtr())
        return false;
    CollectFilterDSPs(GetGameObject(), filters, create);
    // A true result guarantees at least one entry, which Play relies on when it takes filters[0].
    return !filters.empty();
}

void AudioSource::ApplyFilters()
{
    if (!m_wetGroup)
        return;
    std::vector<FMOD::DSP*> filters;
    GetFilterComponents(filters, true);
    // Each DSP is taken out and added again, so the chain follows the order of the list even when
    // a filter was added in between.
    for (FMOD::DSP* dsp : filters)
    {
        // This DSP is the sound source of the main channel and would process itself if it also sat
        // in the effect chain.
        if (dsp == m_PlayingDSP)
            continue;
        FMOD_REPORT(dsp->remove(), "dsp->remove()");
        FMOD_REPORT(m_wetGroup->addDSP(dsp, nullptr), "m_wetGroup->addDSP(dsp, 0)");
    }
}

void AudioSource::OnAddComponent(Orvel::Component*)
{
    ApplyFilters();
}

// ---------------------------------------------------------------------------
// Playback

void AudioSource::AddToManager()
{
    // World playing is required, so loading a scene without running it starts no sound.
    if (m_PlayOnAwake && IsWorldPlaying())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    Stop(true);
    Cleanup();
}

// Starts the clip as the main channel or, without a clip, the first filter if it is a script
// filter. A paused main channel is resumed and the time ignored; a running one is stopped and
// started afresh. A new channel is set up completely before the manager gets it for scheduling.
void AudioSource::Play(double time)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled() || !manager->GetFMODSystem())
        return;
    if (!IsAddedToManager())
    {
        Warn("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    // Comes first because the channel is put into m_dryGroup below.
    CreateFMODGroups();
    ResumeAudioMixerProcessing(m_OutputAudioMixerGroup);
    AudioClip* clip = m_audioClip;
    if (clip && clip->GetLoadState() == 0)
        clip->LoadAudioData();

    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        instance->setChannelGroup(m_dryGroup);
        if (instance->m_Paused)
        {
            AssignProps();
            m_Paused = false;
            // Passes the cleared flag on to the channel, which still stays paused while the
            // manager holds the source.
            UpdatePauseState();
            return;
        }
        // Ends just the old main channel; running one-shots go on.
        Stop(false);
    }

    if (clip)
    {
        // When no channel can be had, m_Channel stays empty and the set-up at the end is skipped,
        // so the call has no audible effect.
        m_Channel = clip->AllocateChannel(true, 0);
        if (SoundChannelInstance* instance = m_Channel.Get())
        {
            clip->m_PlayCount.fetch_add(1);
            instance->m_BoundSource = this;
        }
    }
    else
    {
        // A script filter played as the main channel.
        std::vector<FMOD::DSP*> filters;
        if (!GetFilterComponents(filters, true))
            return;
        void* userData = nullptr;
        // A script filter's DSP carries its AudioCustomFilter as user data. Only the first filter
        // is looked at; null there means it cannot act as a sound source.
        filters[0]->getUserData(&userData);
        AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
        if (!filter)
        {
            std::string message = Format(
                "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
                GetGameObjectPtr() ? GetGameObject().GetName() : "");
            Warn(message.c_str(), 0);
            return;
        }
        // One DSP cannot serve the listener and the source at once, so the listener keeps it.
        if (filter->m_Listener)
        {
            Warn("GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated "
                 "separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener at a "
                 "time. In this case it was attached to the AudioListener first, so it remains connected to this.",
                 GetInstanceID());
            return;
        }
        // The filter and the source now refer to each other; Stop cuts both links.
        filter->m_PlayingSource = this;
        m_PlayingDSP = filters[0];
        // Taken out of the effect chain before it is played as a source.
        FMOD_REPORT(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
        FMOD::Channel* fmodChannel = nullptr;
        // Started paused, so no sound is heard before group, filters and settings are in place.
        const FMOD_RESULT result = manager->GetFMODSystem()->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
        if (result == FMOD_ERR_CHANNEL_ALLOC)
        {
            Warn("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
            return;
        }
        if (result != FMOD_OK)
        {
            std::string message = Format("Sound could not be played. FMOD Error: %s", FMODResultText(result));
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return;
        }
        const FMOD_MODE mode = FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_NORMAL;
        FMOD_REPORT(fmodChannel->setMode(mode), "fmodChannel->setMode (mode)");
        const float samplerate = (float)OutputRate();
        // A generated signal has no rate of its own, so the channel runs at the mixer's output
        // rate.
        FMOD_REPORT(fmodChannel->setFrequency(samplerate), "fmodChannel->setFrequency(samplerate)");
        SoundChannelInstance* instance = ORVEL_NEW(SoundChannelInstance, kMemAudio)(SoundHandle(), true);
        m_Channel = instance->GetSoundChannel();
        instance->SetFMODChannel(fmodChannel);
        instance->m_BoundSource = this;
    }

    if (clip && clip->GetMovie())
    {
        if (SoundChannelInstance* instance = m_Channel.Get())
        {
            // Unbound before the stop, so ending this channel does not call back into the source
            // while it is being replaced.
            instance->m_BoundSource = nullptr;
            instance->Stop();
        }
        m_Channel = SoundChannel();
        // A movie's audio plays through a channel the movie player is given.
        SoundHandle handle = clip->CreateSound();
        if (handle.GetInstance())
        {
            m_Channel = handle.CreateChannel(m_Paused);
            if (m_Channel.Get())
                clip->GetMovie()->SetAudioChannel(m_Channel);
        }
    }

    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        instance->setChannelGroup(m_dryGroup);
        // May create DSPs, so it runs before AssignProps, whose ConfigureFMODGroups sets whether
        // they are active.
        ApplyFilters();
        AssignProps();
        m_Paused = false;
        // A script filter's channel plays no sound and has no position.
        if (!m_PlayingDSP)
            instance->SetPositionPCM(m_SamplePosition);
        manager->ScheduleSource(this, time);
    }
}

// Plays the clip on a channel of its own, next to the main channel and earlier one-shots, so
// repeated calls overlap. The record made here lives until its channel ends or the one-shots are
// stopped.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled() || !manager->GetFMODSystem())
        return;
    if (!IsAddedToManager())
    {
        Warn("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    CreateFMODGroups();
    ResumeAudioMixerProcessing(m_OutputAudioMixerGroup);
    if (clip.GetLoadState() == 0)
        clip.LoadAudioData();
    OneShot* oneShot = ORVEL_NEW(OneShot, kMemAudio)();
    oneShot->channel = clip.AllocateChannel(true, 0);
    SoundChannelInstance* instance = oneShot->channel.Get();
    if (!instance)
    {
        // The record is not in the list yet, so it is deleted directly and not through
        // FreeOneShot.
        ORVEL_DELETE(oneShot, kMemAudio);
        return;
    }
    clip.m_PlayCount.fetch_add(1);
    instance->m_Flags |= 1u;
    instance->m_OneShotVolume = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    // Through this link the end of the channel reaches UnbindFromChannelInstance, which frees the
    // record.
    instance->m_BoundSource = this;
    ApplyFilters();
    if (m_dryGroup)
        instance->setChannelGroup(m_dryGroup);
    const Vector3f position = GetGameObject().GetComponentTransform().GetPosition();
    const FMOD_VECTOR fmodPosition = {position.x, position.y, position.z};
    instance->set3DAttributes(&fmodPosition, nullptr);
    // Linked before AssignProps, whose setters walk m_OneShots and would otherwise miss the new
    // channel.
    m_OneShots.push_back(oneShot->node);
    AssignProps();
    UpdateParameters(oneShot->channel);
    manager->AddAudioSource(this);
    // The pause flag belongs to the whole source, so a one-shot also resumes a main channel that
    // Pause had halted.
    m_Paused = false;
    UpdatePauseState();
}

void AudioSource::FreeOneShot(OneShot* oneShot)
{
    // Unlinked before the handle is dropped: that may end the channel and lead to a walk over
    // m_OneShots, which must not meet this record.
    oneShot->node.RemoveFromList();
    oneShot->channel = SoundChannel();
    ORVEL_DELETE(oneShot, kMemAudio);
}

// Ends the main channel in any case and the one-shots on request. The source leaves the manager
// and its filters are detached once no one-shot is left.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStartDelay = false;
    m_HasScheduledEndDelay = false;
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->Stop();
    m_Channel = SoundChannel();
    if (stopOneShots && !m_OneShots.empty())
    {
        // Stopping unbinds and frees the records: stop from a copy.
        std::vector<SoundChannelInstance*> instances;
        for (auto it = m_OneShots.begin(); it != m_OneShots.end(); ++it)
            if (SoundChannelInstance* instance = it->GetData()->channel.Get())
                if (std::find(instances.begin(), instances.end(), instance) == instances.end())
                    instances.push_back(instance);
        // Each stop may end (and free) its instance: hold handles, not pointers.
        std::vector<SoundChannel> channels;
        for (SoundChannelInstance* instance : instances)
            channels.push_back(instance->GetSoundChannel());
        // Get returns null for a channel that ended along with an earlier one in this loop, and
        // such a channel is skipped.
        for (SoundChannel& channel : channels)
            if (SoundChannelInstance* instance = channel.Get())
                instance->Stop();
        // A channel that never reached the kit unbinds only when it is freed.
        while (stopOneShots && !m_OneShots.empty())
        {
            OneShot* oneShot = m_OneShots.begin()->GetData();
            if (SoundChannelInstance* instance = oneShot->channel.Get())
                if (instance->m_BoundSource == this)
                    instance->m_BoundSource = nullptr;
            FreeOneShot(oneShot);
        }
    }
    // A script filter that served as the source is unhooked from the mixer and its back pointer
    // cleared, so it can act as an ordinary filter again.
    if (m_PlayingDSP)
    {
        FMOD_REPORT(m_PlayingDSP->remove(), "m_PlayingDSP->remove()");
        void* userData = nullptr;
        FMOD_REPORT(m_PlayingDSP->getUserData(&userData), "m_PlayingDSP->getUserData((void**)&filter)");
        if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData))
            filter->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // Remaining one-shots still sound through the same filters and still need updates, so both
    // stay until the last one is gone.
    if (m_OneShots.empty())
    {
        std::vector<FMOD::DSP*> filters;
        GetFilterComponents(filters, false);
        for (FMOD::DSP* dsp : filters)
            FMOD_REPORT(dsp->remove(), "dsp->remove()");
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->RemoveAudioSource(this);
    }
}

void AudioSource::Pause()
{
    m_Paused = true;
    UpdatePauseState();
}

void AudioSource::UnPause()
{
    m_Paused = false;
    UpdatePauseState();
}

void AudioSource::UpdatePauseState()
{
    // Combines two reasons to pause, the manager's and the source's own, and sends the result to
    // the channels. Just the manager's pause is timed.
    AudioManager* manager = GetAudioManagerPtr();
    const bool managerPause = manager && manager->ShouldSourcePause(m_IgnoreListenerPause);
    // Holds the clock at which the manager's pause began, with 0 standing for no such pause, so
    // repeated calls during a pause keep the first value.
    if (managerPause && m_PauseStartDSPClock == 0)
        m_PauseStartDSPClock = manager->GetRealDSPTime();
    else if (!managerPause && m_PauseStartDSPClock != 0)
    {
        // The DSP clock runs on during the pause, so scheduled times move by its length: paused at
        // tick 100000 and resumed at 148000, they shift by 48000.
        if (manager && (m_HasScheduledStartDelay || m_HasScheduledEndDelay))
            CorrectScheduledTimeAfterUnpause(manager->GetRealDSPTime() - m_PauseStartDSPClock);
        m_PauseStartDSPClock = 0;
    }
    const bool paused = managerPause || m_Paused;
    ForEachChannelInstance([paused](SoundChannelInstance& instance) {
        instance.m_Paused = paused;
        instance.UpdatePauseState();
    });
}

void AudioSource::CorrectScheduledTimeAfterUnpause(uint64_t pausedTicks)
{
    SoundChannelInstance* instance = m_Channel.Get();
    if (!instance)
        return;
    const FMOD_DELAYTYPE types[] = {FMOD_DELAYTYPE_DSPCLOCK_START, FMOD_DELAYTYPE_DSPCLOCK_END};
    const bool flags[] = {m_HasScheduledStartDelay, m_HasScheduledEndDelay};
    for (int i = 0; i < 2; ++i)
    {
        if (!flags[i])
            continue;
        unsigned hi = 0, lo = 0;
        instance->getDelay(types[i], &hi, &lo);
        // Joined to 64 bits before adding so the carry is kept: a high word of 0 and a low word of
        // 0xFFFFFFF0 plus 32 ticks give 1 and 0x10.
        const uint64_t clock = (((uint64_t)hi << 32) | lo) + pausedTicks;
        instance->setDelay(types[i], (unsigned)(clock >> 32), (unsigned)clock);
    }
}

void AudioSource::SetScheduledStartTime(double time)
{
    SoundChannelInstance* instance = m_Channel.Get();
    AudioManager* manager = GetAudioManagerPtr();
    if (!instance || !manager)
        return;
    // Marks the delay as one that has to be shifted after a manager pause. Without a main channel
    // the call does nothing, so it belongs after Play.
    m_HasScheduledStartDelay = true;
    // The manager's time leaves out pauses while the kit's clock does not, so the paused ticks are
    // added back.
    const uint64_t clock = ClockOf(time, OutputRate(), manager->GetPausedTicks());
    instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(clock >> 32), (unsigned)clock);
}

void AudioSource::SetScheduledEndTime(double time)
{
    SoundChannelInstance* instance = m_Channel.Get();
    AudioManager* manager = GetAudioManagerPtr();
    if (!instance || !manager)
        return;
    m_HasScheduledEndDelay = true;
    const uint64_t clock = ClockOf(time, OutputRate(), manager->GetPausedTicks());
    instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, (unsigned)(clock >> 32), (unsigned)clock);
}

bool AudioSource::IsPlaying() const
{
    // A source that waits for its start time counts as playing, and so does one that has just
    // one-shots left.
    if (m_ScheduledNode.IsInList() && !m_Paused)
        return true;
    if (!m_OneShots.empty() && !m_Paused)
        return true;
    SoundChannelInstance* instance = m_Channel.Get();
    if (!instance)
        return false;
    bool playing = false;
    // The kit answers with an error once the channel has ended or been taken over, which means not
    // playing.
    if (instance->isPlaying(&playing) != FMOD_OK)
        return false;
    if (!m_Paused)
        return true;
    return playing && !instance->m_Paused;
}

bool AudioSource::IsPaused() const
{
    SoundChannelInstance* instance = m_Channel.Get();
    // Looks at the main channel alone. The flag there also covers a pause by the manager, so this
    // can be true without a call to Pause.
    return instance && instance->m_Paused;
}

bool AudioSource::AnyChannelPaused() const
{
    if (SoundChannelInstance* instance = m_Channel.Get())
        if (instance->m_Paused)
            return true;
    // The cast is there to iterate in a const method; the list is read and not changed.
    List<ListNode<OneShot>>& oneShots = const_cast<List<ListNode<OneShot>>&>(m_OneShots);
    for (auto it = oneShots.begin(); it != oneShots.end(); ++it)
        if (SoundChannelInstance* instance = it->GetData()->channel.Get())
            if (instance->m_Paused)
                return true;
    return false;
}

float AudioSource::GetSecPosition() const
{
    AudioClip* clip = m_audioClip;
    if (!clip || clip->GetFrequency() <= 0)
        return 0.0f;
    // Sample position 66150 at 44100 Hz gives 1.5 seconds.
    return (float)GetSamplePosition() / (float)clip->GetFrequency();
}

void AudioSource::SetSecPosition(float seconds)
{
    AudioClip* clip = m_audioClip;
    if (!clip)
    {
        m_SamplePosition = 0;
        return;
    }
    // Computed in double because a float holds whole numbers exactly only up to 16777216, about
    // six minutes at 44100 Hz.
    const double samples = (double)clip->GetFrequency() * (double)seconds;
    // A negative or NaN time becomes sample 0, and one too large for 32 bits the highest value, as
    // casting those directly is undefined.
    SetSamplePosition(samples > 0.0 ? (samples < 4294967295.0 ? (unsigned)samples : 0xFFFFFFFFu) : 0u);
}

unsigned AudioSource::GetSamplePosition() const
{
    // A live channel gives the real position; otherwise the stored one says where the next Play
    // starts.
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        unsigned position = 0;
        instance->GetPositionPCM(&position);
        return position;
    }
    return m_SamplePosition;
}

void AudioSource::SetSamplePosition(unsigned position)
{
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->SetPositionPCM(position);
    // Kept even with a live channel, because Play applies it to the next clip channel.
    m_SamplePosition = position;
}

void AudioSource::GetOutputData(float* samples, int numSamples, int channelOffset)
{
    // Before the first playback there are no groups and the buffer is filled with silence. The tap
    // is on the dry group, ahead of the filters on the wet group.
    if (!m_dryGroup)
    {
        std::memset(samples, 0, sizeof(float) * (size_t)(numSamples > 0 ? numSamples : 0));
        return;
    }
    FMOD_REPORT(m_dryGroup->getWaveData(samples, numSamples, channelOffset), "m_dryGroup->getWaveData (samples, numSamples, channelOffset)");
}

void AudioSource::GetSpectrumData(float* samples, int numSamples, int channelOffset, FMOD_DSP_FFT_WINDOW windowType)
{
    if (!m_dryGroup)
    {
        // Clears the caller's buffer, so it holds no stale values; a negative count clears
        // nothing.
        std::memset(samples, 0, sizeof(float) * (size_t)(numSamples > 0 ? numSamples : 0));
        return;
    }
    FMOD_REPORT(m_dryGroup->getSpectrum(samples, numSamples, channelOffset, windowType),
                "m_dryGroup->getSpectrum (samples, numSamples, channelOffset, windowType)");
}

void AudioSource::UnbindFromChannelInstance(const WeakPtr<SoundChannelInstance>& channel)
{
    // Handles the end of a channel. For the main one the scheduled flags go too, so a later
    // unpause does not shift delays of a channel that is gone.
    if (m_Channel == channel)
    {
        m_Channel = SoundChannel();
        m_HasScheduledStartDelay = false;
        m_HasScheduledEndDelay = false;
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->UnScheduleSource(this);
        return;
    }
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        OneShot* oneShot = it->GetData();
        // Advanced before the record may be freed, since the iterator stands on the record's own
        // node.
        ++it;
        if (oneShot->channel == channel)
            FreeOneShot(oneShot);
    }
}

void AudioSource::Cleanup()
{
    // Playback ends first, so no channel still uses the filters, DSP and groups released below.
    Stop(true);
    if (GetGameObjectPtr())
    {
        Orvel::GameObject& go = GetGameObject();
        // Filters come in two kinds, AudioFilter components and scripts that own an
        // AudioCustomFilter, and both give up their DSPs here.
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Orvel::Component& component = go.GetComponentAtIndex(i);
            if (component.IsDerivedFrom(ClassTraits_AudioFilter::kClassID))
                static_cast<AudioFilter&>(component).Cleanup();
            else if (component.IsDerivedFrom(ClassTraits_DizoDadurized::kClassID))
                if (AudioCustomFilter* filter = AudioCustomFilter::FromBehaviour(static_cast<DizoDadurized&>(component)))
                    filter->Cleanup();
        }
    }
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP)
    {
        m_SpatializerDSP->release();
        m_SpatializerDSP = nullptr;
    }
    if (m_dryGroup)
        FMOD_REPORT(m_dryGroup->release(), "m_dryGroup->release()");
    if (m_wetGroup)
        FMOD_REPORT(m_wetGroup->release(), "m_wetGroup->release()");
    // Set to null whatever the release returned, so the next CreateFMODGroups makes new groups.
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// ---------------------------------------------------------------------------
// 3D

float AudioSource::EvaluateAttenuationCurve(float distance) const
{
    AudioManager* manager = GetAudioManagerPtr();
    const float rolloffScale = manager ? manager->m_RolloffScale : 1.0f;
    float attenuation = 1.0f;
    switch (m_RolloffMode)
    {
        case kRolloffLogarithmic:
        {
            // The scale stretches just the part beyond the minimum: minimum 1, scale 2 and
            // distance 5 give 1 + 2 * 4 = 9 and so 1/9.
            float scaled = distance;
            if (rolloffScale != 1.0f && distance > m_MinDistance)
                scaled = m_MinDistance + rolloffScale * (distance - m_MinDistance);
            // Inside the minimum distance the quotient exceeds 1 and the final clamp makes it full
            // volume. The lower bound keeps a distance of 0 from dividing by zero.
            attenuation = m_MinDistance / (scaled > 0.000001f ? scaled : 0.000001f);
            break;
        }
        case kRolloffLinear:
        {
            const float range = m_MaxDistance - m_MinDistance;
            // With a minimum of 10 and a maximum of 110, distance 60 gives 0.5. An empty range
            // gives full volume instead of a division by zero.
            attenuation = range > 0.0f ? (m_MaxDistance - distance) / range : 1.0f;
            break;
        }
        case kRolloffCustom:
            attenuation = m_MaxDistance > 0.0f && m_RolloffCustomCurve.GetKeyCount() > 0
                              ? m_RolloffCustomCurve.Evaluate(distance / m_MaxDistance)
                              : 1.0f;
            break;
        default:
            break;
    }
    return Clamp(attenuation, 0.0f, 1.0f);
}

namespace
{
float ListenerDistance(const AudioSource& source)
{
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager ? manager->GetAudioListener() : nullptr;
    // Without a listener or a game object the source is treated as being at the listener's
    // position.
    if (!listener || !source.GetGameObjectPtr())
        return 0.0f;
    return Magnitude(source.GetGameObject().GetComponentTransform().GetPosition() - listener->m_LastPosition);
}
}

float AudioSource::CalculateDistanceAttenuation() const
{
    const float distance = ListenerDistance(*this);
    float attenuation = EvaluateAttenuationCurve(distance);
    // The plugin may replace the curve's value. It gets the distance and the attenuation worked
    // out so far, and its output counts only when it returns 0.
    if (m_SpatializerDSP && m_SpatializerData && m_SpatializerData->distanceAttenuationCallback)
    {
        void* state = nullptr;
        if (m_SpatializerDSP->getUserData(&state) == FMOD_OK && state)
        {
            float output = attenuation;
            if (m_SpatializerData->distanceAttenuationCallback(static_cast<OrvelAudioEffectState*>(state), distance, attenuation,
                                                                  &output) == 0)
                attenuation = output;
        }
    }
    return attenuation;
}

float AudioSource::rolloffCallback(FMOD_CHANNEL* channel, float)
{
    // Called by the kit for a channel; the way back to the source leads over the channel's user
    // data. The distance the kit passes is ignored in favour of the source's own, and a channel
    // without a source is not attenuated.
    void* userData = nullptr;
    if (reinterpret_cast<FMOD::Channel*>(channel)->getUserData(&userData) != FMOD_OK || !userData)
        return 1.0f;
    SoundChannelInstance* instance = static_cast<SoundUserDataGeneric*>(userData)->Get<SoundChannelInstance>();
    if (!instance || !instance->m_BoundSource)
        return 1.0f;
    return instance->m_BoundSource->CalculateDistanceAttenuation();
}

void AudioSource::ForceRolloffCurveEvaluation()
{
    // The cone orientation is read and written back unchanged. The write is what prompts the kit
    // to work out the channel's 3D volume again, with the new curve.
    FMOD_VECTOR vec;
    for (auto it = m_OneShots.begin(); it != m_OneShots.end(); ++it)
        if (SoundChannelInstance* instance = it->GetData()->channel.Get())
        {
            FMOD_REPORT(instance->get3DConeOrientation(&vec), "(*it)->channel->get3DConeOrientation (&vec)");
            FMOD_REPORT(instance->set3DConeOrientation(&vec), "(*it)->channel->set3DConeOrientation (&vec)");
        }
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        FMOD_REPORT(instance->get3DConeOrientation(&vec), "m_Channel->get3DConeOrientation (&vec)");
        FMOD_REPORT(instance->set3DConeOrientation(&vec), "m_Channel->set3DConeOrientation (&vec)");
    }
}

void AudioSource::CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    m_RolloffCustomCurve.Assign(nullptr, nullptr);
    auto valueAt = [&](float d) {
        // With volume 1 and factor 1, distance 4 gives 1 / (3 * 1 + 1) = 0.25. Near the source the
        // denominator can reach 0 or less, which counts as no attenuation.
        const float denominator = (d - 1.0f) * rolloffFactor + 1.0f;
        float value = m_Volume * (denominator > 0.0f ? 1.0f / denominator : 1.0f);
        // Limited to the maximum first and the minimum second, so the minimum wins if the two
        // cross.
        value = value > maxVolume ? maxVolume : value;
        return value < minVolume ? minVolume : value;
    };
    m_RolloffCustomCurve.AddKey(Keyframe(0.0f, valueAt(0.0f)));
    if (m_MaxDistance > 0.1f)
    {
        // Distances double from 0.1, which puts the keys closest together near the source, where
        // the curve is steepest. A maximum of 500 gives 13 keys, the last at 409.6.
        for (float d = 0.1f; m_MaxDistance > d; d *= 2.0f)
        {
            Keyframe key(d, valueAt(d));
            // The slopes are one-sided differences over a tenth of the distance, so a kink where a
            // volume limit sets in keeps a different slope on either side.
            key.inSlope = (valueAt(d) - valueAt(d - d / 10.0f)) / (d / 10.0f);
            key.outSlope = (valueAt(d + d / 10.0f) - valueAt(d)) / (d / 10.0f);
            m_RolloffCustomCurve.AddKey(key);
        }
    }
    m_RolloffCustomCurve.AddKey(Keyframe(m_MaxDistance, valueAt(m_MaxDistance)));
    m_RolloffCustomCurve.InvalidateCache();
}

void AudioSource::UpdateParameters()
{
    for (auto it = m_OneShots.begin(); it != m_OneShots.end();)
    {
        OneShot* oneShot = it->GetData();
        // Advanced first, so the loop does not depend on the record still being there after the
        // update.
        ++it;
        if (oneShot->channel.Get())
        {
            SoundChannel channel = oneShot->channel;  // a reference for the update
            UpdateParameters(channel);
        }
    }
    if (m_Channel.Get())
    {
        SoundChannel channel = m_Channel;
        UpdateParameters(channel);
    }
}

void AudioSource::UpdateParameters(SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.Get();
    if (!instance || !GetGameObjectPtr())
        return;
    bool playing = false;
    // Other results are let through; only a handle the kit no longer knows ends the update.
    if (instance->isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
        return;
    const Vector3f position = GetGameObject().GetComponentTransform().GetPosition();
    Vector3f velocity(0.0f, 0.0f, 0.0f);
    Orvel::Component* body = GetGameObject().QueryComponentImplementation(kRigidbodyClassID);
    IPhysics* physics = GetIPhysics();
    // A rigidbody supplies its own velocity. Without one it is the distance moved times the
    // inverse frame time: 0.5 units in 0.02 seconds are 25 units per second.
    if (body && body->GetClassID() == kRigidbodyClassID && physics)
        velocity = physics->GetRigidBodyVelocity(*body);
    else
    {
        TimeManager* time = GetTimeManagerPtr();
        velocity = (position - m_LastUpdatePosition) * (time ? time->GetInvDeltaTime() : 0.0f);
    }
    const FMOD_VECTOR fmodPosition = {position.x, position.y, position.z};
    const FMOD_VECTOR fmodVelocity = {velocity.x, velocity.y, velocity.z};
    instance->set3DAttributes(&fmodPosition, &fmodVelocity);
    const float distance = ListenerDistance(*this);
    UpdateLowpassFilter(distance);
    Update3DPanParameters(channel, distance);
    UpdateReverbZoneMix(channel, distance);
    UpdateSpatializer();
    m_LastUpdatePosition = position;
    // Comes last because, with a spatializer, the volume uses the blend that Update3DPanParameters
    // has just stored and the current distance.
    SetVolume(m_Volume);
}

void AudioSource::Update3DPanParameters(SoundChannel& channel, float distance)
{
    SoundChannelInstance* instance = channel.Get();
    if (!instance)
        return;
    const float spatialBlendLevel = Clamp(EvaluateDistanceCurve(m_PanLevelCustomCurve, distance, m_MaxDistance), 0.0f, 1.0f);
    const float spreadValue = EvaluateDistanceCurve(m_SpreadCustomCurve, distance, m_MaxDistance);
    const float spread = spreadValue < 0.0f ? 0.0f : (spreadValue > 1.0f ? 1.0f : spreadValue);
    const float stereoPan = Clamp(m_Pan, -1.0f, 1.0f);
    // With a spatializer the kit's own panning is neutralized, as the plugin places the sound. The
    // real blend, spread and pan reach it through sourceValues instead.
    if (m_SpatializerDSP)
    {
        FMOD_REPORT(instance->set3DPanLevel(0.0f), "channel->set3DPanLevel (0.0f)");
        FMOD_REPORT(instance->set3DSpread(180.0f), "channel->set3DSpread (180.0f)");
        FMOD_REPORT(instance->setPan(0.0f), "channel->setPan (0.0f)");
    }
    else
    {
        FMOD_REPORT(instance->set3DPanLevel(spatialBlendLevel), "channel->set3DPanLevel (spatialBlendLevel)");
        FMOD_REPORT(instance->set3DSpread(spread * 360.0f), "channel->set3DSpread (spread * 360.0f)");
        FMOD_REPORT(instance->setPan(stereoPan), "channel->setPan (stereoPan)");
    }
    if (m_SpatializerData)
    {
        m_SpatializerData->sourceValues[0] = spatialBlendLevel;
        m_SpatializerData->sourceValues[2] = spread * 360.0f;
        m_SpatializerData->sourceValues[3] = stereoPan;
    }
}

void AudioSource::UpdateReverbZoneMix(SoundChannel& channel, float distance)
{
    SoundChannelInstance* instance = channel.Get();
    if (!instance)
        return;
    const float mix =
        m_BypassReverbZones ? 0.0f : Clamp(EvaluateDistanceCurve(m_ReverbZoneMixCustomCurve, distance, m_MaxDistance), 0.0f, 1.1f);
    FMOD_REVERB_CHANNELPROPERTIES props;
    std::memset(&props, 0, sizeof(props));
    // Read first and written back below, so that just the room level changes and the channel's
    // other reverb settings are kept.
    FMOD_REPORT(instance->getReverbProperties(&props), "channel->getReverbProperties (&props)");
    // The room level is in hundredths of a decibel: a mix of 0.5 gives -602, 1 gives 0, 1.1 gives
    // +1000, and 0 gives -10000, which is silence.
    if (mix > 1.0f)
        props.Room = (int)((mix - 1.0f) * 10000.0f);
    else if (mix > 0.0f)
        props.Room = (int)(2000.0f * std::log10(mix));
    else
        props.Room = -10000;
    FMOD_REPORT(instance->setReverbProperties(&props), "channel->setReverbProperties(&props)");
    if (m_SpatializerData)
        m_SpatializerData->sourceValues[1] = mix;
}

void AudioSource::UpdateSpatializer()
{
    if (!m_SpatializerDSP || !m_SpatializerData || !GetGameObjectPtr())
        return;
    const Matrix4x4f sourceMatrix = GetGameObject().GetComponentTransform().GetLocalToWorldMatrix();
    std::memcpy(m_SpatializerData->sourceMatrix, sourceMatrix.GetPtr(), sizeof(float) * 16);
    AudioManager* manager = GetAudioManagerPtr();
    AudioListener* listener = manager ? manager->GetAudioListener() : nullptr;
    // Without a listener the source's own matrix stands in, so the plugin sees both at the same
    // place.
    const Matrix4x4f& listenerMatrix = listener ? listener->m_ListenerMatrix : sourceMatrix;
    std::memcpy(m_SpatializerData->listenerMatrix, listenerMatrix.GetPtr(), sizeof(float) * 16);
}

void AudioSource::UpdateLowpassFilter(float distance)
{
    if (!s_LowPassLookup || !GetGameObjectPtr())
        return;
    IAudioLowPassLevel* lowpass = s_LowPassLookup(GetGameObject());
    if (!lowpass)
        return;
    const AnimationCurve& curve = lowpass->GetCustomLowpassLevelCurve();
    // An empty curve means the cutoff is not driven by distance and keeps its value.
    if (curve.GetKeyCount() == 0)
        return;
    const float level = Clamp(EvaluateDistanceCurve(curve, distance, m_MaxDistance), 0.0f, 1.0f);
    // Level 0 leaves the filter open at 22000 Hz, 0.5 gives 11005 Hz and 1 closes it to 10 Hz.
    lowpass->SetCutoffFrequencyInternal(22000.0f - 21990.0f * level);
}

void AudioSource::Update()
{
    // The mode is decided at the first update of either kind and then kept. Update and FixedUpdate
    // test for different modes, so one of them does the work and the velocity is measured against
    // a single time step.
    if (m_VelocityUpdateMode == kVelocityUndecided)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == kVelocityDynamic)
        DoUpdate();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUndecided)
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
    if (m_VelocityUpdateMode == kVelocityFixed)
        DoUpdate();
}

void AudioSource::DoUpdate()
{
    // A source that is inactive or disabled sends nothing, even if an update still reaches it.
    if (IsActive() && GetEnabled())
        UpdateParameters();
}

IMPLEMENT_OBJECT_CLASS(AudioSource, AudioSource)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)
