#pragma once

// AudioSource (class 82): the component that plays sound in a scene. Its
// channels (the main channel of its clip, the one-shots, or a script filter
// played as the main channel) mix through two channel groups of its own: the
// dry group, which takes the channels and a spatializer, and the wet group,
// which carries the game object's filters. Each update turns the transform,
// the settings and four distance curves into 3D parameters of every channel.

#include "Platform/FMOD/FMOD.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Utilities/WeakPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/PPtr.h"

#include <vector>

class AudioClip;
class SoundChannelInstance;
struct OrvelAudioSpatializerData;


class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2
    };
    enum VelocityUpdateMode
    {
        kVelocityUndecided = 0,
        kVelocityFixed = 1,
        kVelocityDynamic = 2
    };

    /// The node of the audio manager's scheduled sources, with the time asked for.
    struct ScheduledNode : ListNode<AudioSource>
    {
        explicit ScheduledNode(AudioSource* source = nullptr) : ListNode<AudioSource>(source) {}
        double time = 0.0;
    };
    /// A channel started by PlayOneShot that has not ended.
    struct OneShot
    {
        OneShot() : node(this) {}
        ListNode<OneShot> node;
        SoundChannel channel;
    };

    AudioSource(MemLabelIdentifier label, ObjectCreationMode mode);
    ~AudioSource() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override {}
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    static void InitializeClass();
    static void CleanupClass() {}

    // Settings.
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetStereoPan(float pan);
    float GetStereoPan() const { return m_Pan; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetSpatialize(bool spatialize);
    bool GetSpatialize() const { return m_Spatialize; }
    void SetRolloffMode(RolloffMode mode) { m_RolloffMode = mode; }
    RolloffMode GetRolloffMode() const { return (RolloffMode)m_RolloffMode; }
    void SetSpatialBlendMix(float blend);
    float GetSpatialBlendMix() const;
    void SetReverbZoneMix(float mix);
    float GetReverbZoneMix() const;
    void SetSpread(float degrees);
    float GetSpread() const;
    void SetBypassEffects(bool bypass);
    bool GetBypassEffects() const { return m_BypassEffects; }
    void SetBypassListenerEffects(bool bypass);
    bool GetBypassListenerEffects() const { return m_BypassListenerEffects; }
    void SetBypassReverbZones(bool bypass);
    bool GetBypassReverbZones() const { return m_BypassReverbZones; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerPause(bool ignore);
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group);
    PPtr<AudioMixerGroup> GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup; }
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;
    void SetCustomRolloffCurve(const AnimationCurve& curve);
    void SetCustomSpatialBlendCurve(const AnimationCurve& curve);
    void SetCustomReverbZoneMixCurve(const AnimationCurve& curve);
    void SetCustomSpreadCurve(const AnimationCurve& curve);
    AnimationCurve& GetCustomRolloffCurve() { return m_RolloffCustomCurve; }
    const AnimationCurve& GetCustomSpatialBlendCurve() const { return m_PanLevelCustomCurve; }
    const AnimationCurve& GetCustomSpreadCurve() const { return m_SpreadCustomCurve; }
    const AnimationCurve& GetCustomReverbZoneMixCurve() const { return m_ReverbZoneMixCustomCurve; }
    /// New curves (label "Audio") owned by the caller.
    AnimationCurve* GetCustomRolloffCurveCopy() const;
    AnimationCurve* GetCustomSpatialBlendCurveCopy() const;
    AnimationCurve* GetCustomReverbZoneMixCurveCopy() const;
    AnimationCurve* GetCustomSpreadCurveCopy() const;
    bool SetSpatializerFloat(int index, float value);
    bool GetSpatializerFloat(int index, float* value);

    /// Pushes every setting to the kit.
    void AssignProps();

    // Groups and filters.
    void CreateFMODGroups();
    void ConfigureFMODGroups();
    /// Appends the game object's filter DSPs in component order; true when
    /// filters is not empty afterwards.
    bool GetFilterComponents(std::vector<FMOD::DSP*>& filters, bool create) const;
    void ApplyFilters();
    void OnAddComponent(Orvel::Component* component);
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    OrvelAudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }

    // Playback.
    /// time 0 now, < 0 a delay of -time seconds, > 0 an absolute DSP time.
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale = 1.0f);
    /// Stops the main channel (with stopOneShots the one-shots too).
    void Stop(bool stopOneShots);
    void Pause();
    void UnPause();
    virtual void UpdatePauseState();
    virtual bool IsPlaying() const;
    bool IsPlayingScripting() const { return IsPlaying(); }
    bool IsPaused() const;
    bool AnyChannelPaused() const;
    void SetScheduledStartTime(double time);
    void SetScheduledEndTime(double time);
    void CorrectScheduledTimeAfterUnpause(uint64_t pausedTicks);
    float GetSecPosition() const;
    void SetSecPosition(float seconds);
    unsigned GetSamplePosition() const;
    void SetSamplePosition(unsigned position);
    void GetOutputData(float* samples, int numSamples, int channelOffset);
    void GetSpectrumData(float* samples, int numSamples, int channelOffset, FMOD_DSP_FFT_WINDOW windowType);
    /// Forgets channel: the main channel (which also leaves the schedule) or a one-shot.
    void UnbindFromChannelInstance(const WeakPtr<SoundChannelInstance>& channel);
    /// Releases every kit resource of the source.
    void Cleanup();

    // 3D.
    float EvaluateAttenuationCurve(float distance) const;
    float CalculateDistanceAttenuation() const;
    static float rolloffCallback(FMOD_CHANNEL* channel, float distance);
    void ForceRolloffCurveEvaluation();
    void CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume);
    virtual void UpdateParameters();
    void UpdateParameters(SoundChannel& channel);
    void Update3DPanParameters(SoundChannel& channel, float distance);
    void UpdateReverbZoneMix(SoundChannel& channel, float distance);
    void UpdateSpatializer();
    void UpdateLowpassFilter(float distance);
    void DoUpdate();

    // Settings, in memory order.
    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_audioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    bool m_Spatialize;
    int m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan;
    int m_RolloffMode;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;
    bool m_IgnoreListenerVolume;
    bool m_IgnoreListenerPause;
    bool m_LoadedFromOldVersion;

    // Playback state.
    SoundChannel m_Channel;
    List<ListNode<OneShot>> m_OneShots;
    FMOD::DSP* m_PlayingDSP;
    bool m_Paused;
    uint64_t m_PauseStartDSPClock;
    bool m_HasScheduledStartDelay;
    bool m_HasScheduledEndDelay;
    uint32_t m_SamplePosition;
    ListNode<AudioSource> m_Node;
    ScheduledNode m_ScheduledNode;

    // Groups and the spatializer.
    FMOD::ChannelGroup* m_dryGroup;
    FMOD::ChannelGroup* m_wetGroup;
    FMOD::DSP* m_SpatializerDSP;
    OrvelAudioSpatializerData* m_SpatializerData;

    int m_VelocityUpdateMode;
    Vector3f m_LastUpdatePosition;

private:
    bool SetCustomCurve(AnimationCurve& stored, const AnimationCurve& curve);
    void FreeOneShot(OneShot* oneShot);
    template<class Function>
    void ForEachChannelInstance(Function function);
};

/// The mixer's side of a source's routing, filled in by the mixer once it
/// exists: the channel group of the source's output mixer group (null until
/// then), and waking a suspended mixer before a source plays.
FMOD::ChannelGroup* GetAudioMixerGroupChannelGroup(PPtr<AudioMixerGroup> group);
void ResumeAudioMixerProcessing(PPtr<AudioMixerGroup> group);

/// What the low-pass filter component (class 169) gives its source.
class IAudioLowPassLevel
{
public:
    virtual ~IAudioLowPassLevel() {}
    virtual AnimationCurve& GetCustomLowpassLevelCurve() = 0;
    virtual void SetCutoffFrequencyInternal(float cutoff) = 0;
};
/// The low-pass filter component of a game object as its level interface, or null.
typedef IAudioLowPassLevel* (*AudioLowPassLevelLookup)(Orvel::GameObject& gameObject);
/// Null restores the built-in lookup (the game object's AudioLowPassFilter).
void SetAudioLowPassLevelLookup(AudioLowPassLevelLookup lookup);
