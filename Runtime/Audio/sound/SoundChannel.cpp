/*
 * Puts a stable object in front of a kit channel that may not exist yet. Setters store their value
 * in a ParameterBuffer and either flag it as pending or pass it straight on; SetFMODChannel
 * attaches the kit channel and flushes what is pending, then sets volume, pitch and pause state.
 * Seeks the kit is not ready for stay flagged and are retried by Update. Once a kit channel is
 * attached, its end callback deletes the instance, whose destructor unbinds the source and leaves
 * the lists. The instance's methods carry a main-thread check, since the state has no lock.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"

#include <cstring>

namespace
{
// A macro, so that __PRETTY_FUNCTION__ names the method that was called.
#define CHANNEL_CHECK() AUDIO_MAINTHREAD_CHECK(__PRETTY_FUNCTION__)

// The minimum is settled first because the maximum is then held against it: (-1, -5) becomes (0,
// 0) and (5, 2) becomes (5, 5). A NaN fails the comparisons and falls to the lower bound too.
void ClampDistances(float& minDist, float& maxDist)
{
    minDist = minDist > 0.0f ? minDist : 0.0f;
    maxDist = maxDist > minDist ? maxDist : minDist;
}

// The comparisons are arranged so that a NaN ends up as low rather than reaching the kit.
float ClampFloat(float value, float low, float high)
{
    if (value > high)
        return high;
    return value > low ? value : low;
}

FMOD_MODE LoopMode(bool loop)
{
    return loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
}
}

// ---- SoundChannel -------------------------------------------------------------

SoundChannelInstance* SoundChannel::operator->() const
{
    AUDIO_MAINTHREAD_CHECK("SoundChannelInstance *SoundChannel::operator->() const");
    return Get();
}

// The new instance has no kit channel, so its setters only buffer until SetFMODChannel is called.
SoundChannel SoundChannel::Create(SoundHandle handle, bool paused)
{
    SoundChannelInstance* instance = ORVEL_NEW(SoundChannelInstance, kMemAudio)(handle, paused);
    return instance->GetSoundChannel();
}

// ---- ParameterBuffer ----------------------------------------------------------

SoundChannelInstance::ParameterBuffer::ParameterBuffer()
{
    // All flags start cleared, and the zeros are also what the getters answer before anything was
    // set. This relies on the members being plain data; one with a constructor of its own must not
    // be added.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

// Sends the pending settings to a newly attached channel. Each flag is dropped before its call, so
// a setting goes out once, whatever the kit answers; a failure is reported and the remaining
// settings still follow.
void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // Spares the walk through the flags when nothing is pending. Whoever sets a flag must
    // therefore set anyChanged as well, or the value never leaves the buffer here.
    if (!anyChanged)
        return;
    anyChanged = false;
    if (muteChanged)
    {
        muteChanged = false;
        FMOD_REPORT(channel->setMute(mute), "channel->setMute(mute)");
    }
    if (callbackChanged)
    {
        callbackChanged = false;
        FMOD_REPORT(channel->setCallback(callback), "channel->setCallback(callback)");
    }
    if (loopChanged)
    {
        loopChanged = false;
        channel->setMode(LoopMode(loop));
    }
    // The position setters clear each other's flag, so at most one of this block and the next one
    // runs.
    if (positionPCMChanged)
    {
        positionPCMChanged = false;
        FMOD_REPORT(channel->setPosition(positionPCM, FMOD_TIMEUNIT_PCM), "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    }
    if (positionMSChanged)
    {
        positionMSChanged = false;
        FMOD_REPORT(channel->setPosition(positionMS, FMOD_TIMEUNIT_MS), "channel->setPosition(position_ms, FMOD_TIMEUNIT_MS)");
    }
    if (channelGroupChanged)
    {
        channelGroupChanged = false;
        FMOD_REPORT(channel->setChannelGroup(channelGroup), "channel->setChannelGroup(group)");
    }
    if (priorityChanged)
    {
        priorityChanged = false;
        FMOD_REPORT(channel->setPriority(priority), "channel->setPriority(priority)");
    }
    if (reverbPropertiesChanged)
    {
        reverbPropertiesChanged = false;
        FMOD_REPORT(channel->setReverbProperties(&reverbProperties), "channel->setReverbProperties(&reverbproperties)");
    }
    // Indexed by delay type; entry 0 can be null because the loop below starts at
    // FMOD_DELAYTYPE_DSPCLOCK_START.
    static const char* const kDelayTexts[FMOD_DELAYTYPE_MAX] = {
        nullptr,
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])"};
    // Type 0 stays in the buffer and is never applied.
    for (int type = FMOD_DELAYTYPE_DSPCLOCK_START; type < FMOD_DELAYTYPE_MAX; ++type)
    {
        if (!delayChanged[type])
            continue;
        delayChanged[type] = false;
        FMOD_REPORT(channel->setDelay((FMOD_DELAYTYPE)type, delayHi[type], delayLo[type]), kDelayTexts[type]);
    }
    if (panChanged)
    {
        panChanged = false;
        FMOD_REPORT(channel->setPan(pan), "channel->setPan(pan)");
    }
    // The kit takes position and velocity in one call, so both flags fall together; a velocity
    // that was never set goes out as zero.
    if (positionChanged)
    {
        positionChanged = false;
        velocityChanged = false;
        FMOD_REPORT(channel->set3DAttributes(&position, &velocity), "channel->set3DAttributes(&pos, &vel)");
    }
    if (coneOrientationChanged)
    {
        coneOrientationChanged = false;
        FMOD_REPORT(channel->set3DConeOrientation(&coneOrientation), "channel->set3DConeOrientation(&orientation)");
    }
    if (coneSettingsChanged)
    {
        coneSettingsChanged = false;
        FMOD_REPORT(channel->set3DConeSettings(insideConeAngle, outsideConeAngle, outsideVolume),
                    "channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
    }
    if (dopplerLevelChanged)
    {
        dopplerLevelChanged = false;
        FMOD_REPORT(channel->set3DDopplerLevel(dopplerLevel), "channel->set3DDopplerLevel(dopplerlevel)");
    }
    if (distanceChanged)
    {
        distanceChanged = false;
        // Limited on copies: the buffer keeps the distances as the caller gave them.
        float minDist = minDistance, maxDist = maxDistance;
        ClampDistances(minDist, maxDist);
        FMOD_REPORT(channel->set3DMinMaxDistance(minDist, maxDist), "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    if (panLevelChanged)
    {
        panLevelChanged = false;
        // The setters buffer this level and the spread unlimited, so the limits have to be applied
        // again here.
        FMOD_REPORT(channel->set3DPanLevel(ClampFloat(panLevel, 0.0f, 1.0f)), "channel->set3DPanLevel(panlevel)");
    }
    if (spreadChanged)
    {
        spreadChanged = false;
        FMOD_REPORT(channel->set3DSpread(ClampFloat(spread, 0.0f, 360.0f)), "channel->set3DSpread(spread)");
    }
}

// ---- SoundChannelInstance -------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(SoundHandle sound, bool paused)
    : m_FMODChannel(nullptr)
    , m_Sound(sound)
    , m_SoundChannelNode(this)
    , m_PendingNode(this)
    , m_ManagerNode(this)
    , m_SourceVolume(1.0f)
    , m_OneShotVolume(1.0f)
    , m_Pitch(1.0f)
    , m_BaseFrequency(1.0f)
    , m_Paused(paused)
    , m_Stopped(false)
    , m_BoundSource(nullptr)
    , m_Flags(0)
    , m_WeakData(WeakPtr<SoundChannelInstance>::SharedData::Create(this, kMemAudio))
    , m_StartFailureReported(false)
{
    // The address of m_UserData is what the kit channel later carries, and through it the end
    // callback finds this instance.
    m_UserData.Set(this);
    CHANNEL_CHECK();
    // Without a manager the instance is simply in no list; the destructor's RemoveFromList calls
    // are made either way.
    if (SoundManager* manager = GetSoundManager())
        manager->m_Channels.push_back(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    CHANNEL_CHECK();
    if (AudioSource* source = m_BoundSource)
    {
        // Cleared before the call, so that anything running inside the unbinding already sees no
        // bound source.
        m_BoundSource = nullptr;
        source->UnbindFromChannelInstance(GetSoundChannel());
    }
    // The nodes are members of this object; left in a list, they would become links into freed
    // memory.
    m_SoundChannelNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // Comes after the unbinding, which still passes on a SoundChannel for this instance.
    WeakPtr<SoundChannelInstance>::SharedData::OwnerDestroyed(m_WeakData);
    m_Sound.Release();
}

// A setter's common part: without a kit channel the value stays buffered
// (pending); with one the flag clears and the kit gets the value now.
#define CHANNEL_FORWARD(flag, call, text)         \
    do                                            \
    {                                             \
        if (!m_FMODChannel)                       \
        {                                         \
            m_Buffer.flag = true;                 \
            m_Buffer.anyChanged = true;           \
            return FMOD_OK;                       \
        }                                         \
        m_Buffer.flag = false;                    \
        const FMOD_RESULT result = (call);        \
        FMOD_REPORT(result, text);                \
        return result;                            \
    } while (0)

// Either pointer may be null, which leaves that half unchanged. The kit wants both halves in one
// call and there are two flags, so CHANNEL_FORWARD does not fit here.
FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    CHANNEL_CHECK();
    if (pos)
        m_Buffer.position = *pos;
    if (vel)
        m_Buffer.velocity = *vel;
    if (!m_FMODChannel)
    {
        // Or-ing keeps a flag from an earlier call: a position set first stays pending when the
        // next call brings only a velocity.
        m_Buffer.positionChanged |= pos != nullptr;
        m_Buffer.velocityChanged |= vel != nullptr;
        m_Buffer.anyChanged = true;
        return FMOD_OK;
    }
    // The value goes to the kit right below, so an older pending one must not be sent again by a
    // later flush.
    if (pos)
        m_Buffer.positionChanged = false;
    if (vel)
        m_Buffer.velocityChanged = false;
    const FMOD_RESULT result = m_FMODChannel->set3DAttributes(pos, vel);
    FMOD_REPORT(result, "m_FMODChannel->set3DAttributes(pos, vel)");
    return result;
}

FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR* orientation)
{
    CHANNEL_CHECK();
    // Nothing to store or send; a null is accepted as a call without effect.
    if (!orientation)
        return FMOD_OK;
    // Copied, so the caller's vector need not live until the flush.
    m_Buffer.coneOrientation = *orientation;
    // Both branches of the macro return, so it has to be the last statement, and the value must
    // already be in the buffer when it runs.
    CHANNEL_FORWARD(coneOrientationChanged, m_FMODChannel->set3DConeOrientation(orientation),
                    "m_FMODChannel->set3DConeOrientation(orientation)");
}

FMOD_RESULT SoundChannelInstance::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    CHANNEL_CHECK();
    m_Buffer.insideConeAngle = insideconeangle;
    m_Buffer.outsideConeAngle = outsideconeangle;
    m_Buffer.outsideVolume = outsidevolume;
    CHANNEL_FORWARD(coneSettingsChanged, m_FMODChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume),
                    "m_FMODChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
}

FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    CHANNEL_CHECK();
    m_Buffer.dopplerLevel = dopplerlevel;
    CHANNEL_FORWARD(dopplerLevelChanged, m_FMODChannel->set3DDopplerLevel(dopplerlevel), "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    CHANNEL_CHECK();
    // The buffer gets the raw pair and only the live channel the limited one: for (5, 2) the
    // buffer holds 5 and 2, the kit gets 5 and 5. Apply repeats the limiting for buffered values.
    m_Buffer.minDistance = minDist;
    m_Buffer.maxDistance = maxDist;
    ClampDistances(minDist, maxDist);
    CHANNEL_FORWARD(distanceChanged, m_FMODChannel->set3DMinMaxDistance(minDist, maxDist), "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

FMOD_RESULT SoundChannelInstance::set3DPanLevel(float panlevel)
{
    CHANNEL_CHECK();
    m_Buffer.panLevel = panlevel;
    // After the store on purpose: 1.5 stays 1.5 in the buffer and reaches the kit as 1.
    panlevel = ClampFloat(panlevel, 0.0f, 1.0f);
    CHANNEL_FORWARD(panLevelChanged, m_FMODChannel->set3DPanLevel(panlevel), "m_FMODChannel->set3DPanLevel(panlevel)");
}

FMOD_RESULT SoundChannelInstance::set3DSpread(float spread)
{
    CHANNEL_CHECK();
    m_Buffer.spread = spread;
    // Same order as for the pan level: 400 is buffered as it is and sent as 360.
    spread = ClampFloat(spread, 0.0f, 360.0f);
    CHANNEL_FORWARD(spreadChanged, m_FMODChannel->set3DSpread(spread), "m_FMODChannel->set3DSpread(spread)");
}

FMOD_RESULT SoundChannelInstance::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    CHANNEL_CHECK();
    m_Buffer.callback = callback;
    CHANNEL_FORWARD(callbackChanged, m_FMODChannel->setCallback(callback), "m_FMODChannel->setCallback(callback)");
}

FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    CHANNEL_CHECK();
    m_Buffer.channelGroup = group;
    CHANNEL_FORWARD(channelGroupChanged, m_FMODChannel->setChannelGroup(group), "m_FMODChannel->setChannelGroup(group)");
}

FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    CHANNEL_CHECK();
    // The type is a subscript into the delay arrays, so one outside them must not get past this
    // line. With a kit channel the kit judges it; without one it is an invalid parameter.
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return m_FMODChannel ? m_FMODChannel->setDelay(delaytype, delayhi, delaylo) : FMOD_ERR_INVALID_PARAM;
    m_Buffer.delayHi[delaytype] = delayhi;
    m_Buffer.delayLo[delaytype] = delaylo;
    // The pending flag is kept per type, so a start delay and an end delay can wait side by side.
    CHANNEL_FORWARD(delayChanged[delaytype], m_FMODChannel->setDelay(delaytype, delayhi, delaylo), "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

FMOD_RESULT SoundChannelInstance::setMute(bool mute)
{
    CHANNEL_CHECK();
    m_Buffer.mute = mute;
    CHANNEL_FORWARD(muteChanged, m_FMODChannel->setMute(mute), "m_FMODChannel->setMute(mute)");
}

FMOD_RESULT SoundChannelInstance::setPan(float pan)
{
    CHANNEL_CHECK();
    m_Buffer.pan = pan;
    CHANNEL_FORWARD(panChanged, m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)");
}

FMOD_RESULT SoundChannelInstance::setPriority(int priority)
{
    CHANNEL_CHECK();
    m_Buffer.priority = priority;
    CHANNEL_FORWARD(priorityChanged, m_FMODChannel->setPriority(priority), "m_FMODChannel->setPriority(priority)");
}

FMOD_RESULT SoundChannelInstance::setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    CHANNEL_CHECK();
    // Null changes nothing and counts as success, as for the cone orientation.
    if (!reverbproperties)
        return FMOD_OK;
    m_Buffer.reverbProperties = *reverbproperties;
    CHANNEL_FORWARD(reverbPropertiesChanged, m_FMODChannel->setReverbProperties(reverbproperties),
                    "m_FMODChannel->setReverbProperties(reverbproperties)");
}

FMOD_RESULT SoundChannelInstance::SetLoop(bool loop)
{
    CHANNEL_CHECK();
    m_Buffer.loop = loop;
    CHANNEL_FORWARD(loopChanged, m_FMODChannel->setMode(LoopMode(loop)), "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

// Does not use CHANNEL_FORWARD, because a kit channel that exists may still refuse to seek. A
// missing channel is treated like FMOD_ERR_NOTREADY, and both leave the position pending for Apply
// or Update. The caller gets FMOD_OK in each case; other errors are only reported.
FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int position)
{
    CHANNEL_CHECK();
    m_Buffer.positionPCM = position;
    // The latest request wins: a seek in milliseconds that is still waiting would otherwise be
    // carried out after this one and move the channel away again.
    m_Buffer.positionMSChanged = false;
    m_Buffer.positionPCMChanged = false;
    const FMOD_RESULT result = m_FMODChannel ? m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_PCM) : FMOD_ERR_NOTREADY;
    if (result == FMOD_ERR_NOTREADY)
    {
        m_Buffer.positionPCMChanged = true;
        m_Buffer.anyChanged = true;
    }
    else
        FMOD_REPORT(result, "result");
    return FMOD_OK;
}

// The counterpart in milliseconds: it drops a waiting sample position and is flagged itself when
// the kit is not ready.
FMOD_RESULT SoundChannelInstance::SetPositionMS(unsigned int position)
{
    CHANNEL_CHECK();
    m_Buffer.positionMS = position;
    m_Buffer.positionPCMChanged = false;
    m_Buffer.positionMSChanged = false;
    const FMOD_RESULT result = m_FMODChannel ? m_FMODChannel->setPosition(position, FMOD_TIMEUNIT_MS) : FMOD_ERR_NOTREADY;
    if (result == FMOD_ERR_NOTREADY)
    {
        m_Buffer.positionMSChanged = true;
        m_Buffer.anyChanged = true;
    }
    else
        FMOD_REPORT(result, "result");
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR* orientation)
{
    CHANNEL_CHECK();
    // The buffered value is written first and is the whole answer without a kit channel; with one,
    // the kit is asked as well.
    if (orientation)
        *orientation = m_Buffer.coneOrientation;
    if (!m_FMODChannel)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->get3DConeOrientation(orientation);
    FMOD_REPORT(result, "m_FMODChannel->get3DConeOrientation(orientation)");
    return result;
}

FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* reverbproperties)
{
    CHANNEL_CHECK();
    if (reverbproperties)
        *reverbproperties = m_Buffer.reverbProperties;
    if (!m_FMODChannel)
        return FMOD_OK;
    const FMOD_RESULT result = m_FMODChannel->getReverbProperties(reverbproperties);
    FMOD_REPORT(result, "m_FMODChannel->getReverbProperties(reverbproperties)");
    return result;
}

// Answers from the buffer even when a kit channel is attached. That works because setDelay stores
// each valid type there before it forwards it.
FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    CHANNEL_CHECK();
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi)
        *delayhi = m_Buffer.delayHi[delaytype];
    if (delaylo)
        *delaylo = m_Buffer.delayLo[delaytype];
    return FMOD_OK;
}

FMOD_RESULT SoundChannelInstance::GetPositionPCM(unsigned int* position)
{
    CHANNEL_CHECK();
    // Before a kit channel exists, the answer is the position last asked for; afterwards it is the
    // kit's own.
    if (!m_FMODChannel)
    {
        if (position)
            *position = m_Buffer.positionPCM;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->getPosition(position, FMOD_TIMEUNIT_PCM);
    FMOD_REPORT(result, "m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    return result;
}

FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int* position)
{
    CHANNEL_CHECK();
    if (!m_FMODChannel)
    {
        if (position)
            *position = m_Buffer.positionMS;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->getPosition(position, FMOD_TIMEUNIT_MS);
    FMOD_REPORT(result, "m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS)");
    return result;
}

FMOD_RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    CHANNEL_CHECK();
    // An instance still waiting for its kit channel counts as not playing, so false does not mean
    // that the sound has ended.
    if (!m_FMODChannel)
    {
        if (playing)
            *playing = false;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->isPlaying(playing);
    FMOD_REPORT(result, "m_FMODChannel->isPlaying(playing)");
    return result;
}

FMOD_RESULT SoundChannelInstance::getCurrentSound(FMOD::Sound** sound)
{
    CHANNEL_CHECK();
    // Without a kit channel there is no sound yet (as isPlaying answers false).
    if (!m_FMODChannel)
    {
        if (sound)
            *sound = nullptr;
        return FMOD_OK;
    }
    const FMOD_RESULT result = m_FMODChannel->getCurrentSound(sound);
    FMOD_REPORT(result, "m_FMODChannel->getCurrentSound(sound)");
    return result;
}

// Attaches a kit channel, or detaches with null, after which the setters buffer again. The steps
// are in order: the user data goes in before the callback that reads it, and the base frequency is
// fetched before ApplyBufferedParameters, whose UpdatePitch multiplies by it.
void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    CHANNEL_CHECK();
    m_FMODChannel = fmodchannel;
    if (!fmodchannel)
        return;
    FMOD_REPORT(fmodchannel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    FMOD_REPORT(fmodchannel->setCallback(FMODChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)");
    FMOD_REPORT(fmodchannel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

// The pause state goes last, so a channel handed over paused begins to sound only when its volume,
// pitch and buffered settings are in place.
void SoundChannelInstance::ApplyBufferedParameters()
{
    CHANNEL_CHECK();
    if (!m_FMODChannel)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

void SoundChannelInstance::UpdateVolume()
{
    CHANNEL_CHECK();
    if (!m_FMODChannel)
        return;
    // Bit 0 of m_Flags brings in the one-shot volume: 0.5 and 0.5 then give 0.25, and without the
    // bit the source volume of 0.5 stands alone.
    const float mixVolume = (m_Flags & 1u) ? m_SourceVolume * m_OneShotVolume : m_SourceVolume;
    FMOD_REPORT(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    CHANNEL_CHECK();
    if (!m_FMODChannel)
        return;
    // Pitch is a factor on the frequency read when the channel was attached: 1.5 on 44100 Hz sets
    // 66150 Hz. Starting from that base each time keeps repeated changes from piling up.
    FMOD_REPORT(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency), "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    CHANNEL_CHECK();
    if (!m_FMODChannel)
        return;
    FMOD_REPORT(m_FMODChannel->setPaused(m_Paused), "m_FMODChannel->setPaused(paused)");
}

// Handles two states: an instance still in the pending list is cut from its source and marked as
// stopped, and an attached kit channel is stopped. With neither, nothing happens.
void SoundChannelInstance::Stop()
{
    CHANNEL_CHECK();
    if (m_PendingNode.IsInList())
    {
        // A pending instance may have no kit channel, hence no end callback that would lead to the
        // destructor's unbinding, so the source is released here.
        if (AudioSource* source = m_BoundSource)
        {
            m_BoundSource = nullptr;
            source->UnbindFromChannelInstance(GetSoundChannel());
        }
        // Only a mark: this method neither frees the instance nor takes it out of the pending
        // list.
        m_Stopped = true;
    }
    if (FMOD::Channel* channel = m_FMODChannel)
    {
        // The end callback may free this instance inside stop: nothing of it
        // is touched afterwards.
        FMOD_REPORT(channel->stop(), "m_FMODChannel->stop()");
    }
}

// Retries a seek the kit was not ready for. The flag falls only on FMOD_OK, so the attempt is
// repeated with every call until it succeeds or a newer seek replaces it; failures are not
// reported, as they are expected while the kit is not ready.
void SoundChannelInstance::Update()
{
    CHANNEL_CHECK();
    if (!m_FMODChannel)
        return;
    if (m_Buffer.positionPCMChanged && m_FMODChannel->setPosition(m_Buffer.positionPCM, FMOD_TIMEUNIT_PCM) == FMOD_OK)
        m_Buffer.positionPCMChanged = false;
    if (m_Buffer.positionMSChanged && m_FMODChannel->setPosition(m_Buffer.positionMS, FMOD_TIMEUNIT_MS) == FMOD_OK)
        m_Buffer.positionMSChanged = false;
}

// Called by the kit for each kind of channel event, but only the end of the channel matters here.
// This is where an attached instance is freed, so pointers to it must not be kept across a call
// that can end the channel.
FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    AUDIO_MAINTHREAD_CHECK("FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE, void*, void*)");
    FMOD::Channel* fmodchannel = reinterpret_cast<FMOD::Channel*>(channel);
    SoundUserDataGeneric* userData = nullptr;
    FMOD_REPORT(fmodchannel->getUserData((void**)&userData), "fmodchannel->getUserData ((void**)&userData)");
    // Null user data means the channel no longer belongs to an instance, for example because an
    // earlier end already cleared it.
    if (!userData || type != FMOD_CHANNEL_CALLBACKTYPE_END)
        return FMOD_OK;
    SoundChannelInstance* owner = userData->Get<SoundChannelInstance>();
    if (!owner)
        return FMOD_OK;
    // The user data points into the owner, so it has to be cleared before the delete; a later
    // event would otherwise read freed memory.
    FMOD_REPORT(fmodchannel->setUserData(NULL), "fmodchannel->setUserData(NULL)");
    // The destructor does the rest: it unbinds the source, leaves the lists and releases the
    // sound. Nothing may use owner after this line.
    ORVEL_DELETE(owner, kMemAudio);
    return FMOD_OK;
}
