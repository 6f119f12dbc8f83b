#pragma once

// One playing (or about to play) voice of a sound. Until the kit channel
// exists every parameter set is kept in the ParameterBuffer and applied in a
// fixed order when the channel is attached. The instance destroys itself
// when the kit reports the channel's end; SoundChannel references then read null.

#include "Runtime/Audio/sound/SoundManager.h"

class AudioSource;

/// A weak reference to a channel instance.
class SoundChannel : public WeakPtr<SoundChannelInstance>
{
public:
    using WeakPtr<SoundChannelInstance>::WeakPtr;
    SoundChannel() {}
    SoundChannel(const WeakPtr<SoundChannelInstance>& other) : WeakPtr<SoundChannelInstance>(other) {}

    /// The instance, or null when empty or when it ended.
    SoundChannelInstance* operator->() const;
    /// A new instance playing handle's sound.
    static SoundChannel Create(SoundHandle handle, bool paused);
};

class SoundChannelInstance
{
public:
    static constexpr const char* kUserDataTypeName = "SoundChannelInstance";

    struct ParameterBuffer
    {
        ParameterBuffer();
        void Apply(FMOD::Channel* channel);

        FMOD_VECTOR position, velocity;
        FMOD_VECTOR coneOrientation;
        float insideConeAngle, outsideConeAngle, outsideVolume;
        float dopplerLevel;
        float minDistance, maxDistance;
        float panLevel;
        float spread;
        FMOD_CHANNEL_CALLBACK callback;
        FMOD::ChannelGroup* channelGroup;
        uint32_t delayHi[FMOD_DELAYTYPE_MAX], delayLo[FMOD_DELAYTYPE_MAX];
        float pan;
        uint32_t positionPCM;
        uint32_t positionMS;
        int32_t priority;
        FMOD_REVERB_CHANNELPROPERTIES reverbProperties;
        bool mute;
        bool loop;

        bool positionChanged, velocityChanged, coneOrientationChanged, coneSettingsChanged, dopplerLevelChanged, distanceChanged,
            panLevelChanged, spreadChanged, callbackChanged, channelGroupChanged, delayChanged[FMOD_DELAYTYPE_MAX], panChanged,
            positionPCMChanged, positionMSChanged, priorityChanged, reverbPropertiesChanged, muteChanged, loopChanged;
        bool anyChanged;
    };

    SoundChannelInstance(SoundHandle sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    FMOD_RESULT set3DDopplerLevel(float dopplerlevel);
    FMOD_RESULT set3DMinMaxDistance(float minDist, float maxDist);
    FMOD_RESULT set3DPanLevel(float panlevel);
    FMOD_RESULT set3DSpread(float spread);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT SetLoop(bool loop);
    FMOD_RESULT SetPositionPCM(unsigned int position);
    FMOD_RESULT SetPositionMS(unsigned int position);

    FMOD_RESULT get3DConeOrientation(FMOD_VECTOR* orientation);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT GetPositionPCM(unsigned int* position);
    FMOD_RESULT GetPositionMS(unsigned int* position);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT getCurrentSound(FMOD::Sound** sound);

    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    /// Stops the channel. With a kit channel this may destroy the instance
    /// before it returns: use only SoundChannel references afterwards.
    void Stop();
    void Update();
    static FMOD_RESULT FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1, void* commanddata2);

    SoundChannel GetSoundChannel() const { return SoundChannel(m_WeakData); }
    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    FMOD::Channel* m_FMODChannel;
    SoundHandle m_Sound;
    SoundChannelNode m_SoundChannelNode;
    SoundChannelNode m_PendingNode;
    SoundChannelNode m_ManagerNode;
    float m_SourceVolume;
    float m_OneShotVolume;
    float m_Pitch;
    float m_BaseFrequency;
    bool m_Paused;
    bool m_Stopped;
    AudioSource* m_BoundSource;
    uint32_t m_Flags;  // bit 0: one-shot
    WeakPtr<SoundChannelInstance>::SharedData* m_WeakData;
    /// A start of this pending channel failed and was reported (reported once).
    bool m_StartFailureReported;
};
