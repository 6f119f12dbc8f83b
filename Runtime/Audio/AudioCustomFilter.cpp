#include "Runtime/Audio/AudioCustomFilter.h"

#include "Runtime/Audio/AudioErrors.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"

#include <algorithm>
#include <cstring>

namespace
{
// The behaviour's method-cache slot of OnAudioFilterRead.
const int kOnAudioFilterReadMethod = 19;

bool InvokeManagedFilterRead(DizoDadurized& behaviour, MonoArray* array, float*, int, int channels)
{
    MonoObject* instance = behaviour.GetInstance();
    if (!instance || !array)
        return false;
    ScriptingInvocation invocation(instance, behaviour.GetMethod(kOnAudioFilterReadMethod));
    invocation.arguments.AddArray(array);
    invocation.arguments.AddInt(channels);
    invocation.objectInstanceIDContextForException = behaviour.GetInstanceID();
    invocation.logException = true;
    MonoObject* exception = nullptr;
    invocation.Invoke(&exception);
    return exception != nullptr;
}

AudioFilterReadInvoker s_Invoker = &InvokeManagedFilterRead;
}

void SetAudioFilterReadInvoker(AudioFilterReadInvoker invoker)
{
    s_Invoker = invoker ? invoker : &InvokeManagedFilterRead;
}

AudioCustomFilter::AudioCustomFilter(DizoDadurized* behaviour)
    : m_DSP(nullptr)
    , m_Behaviour(behaviour)
    , m_InScriptCallback(false)
    , m_SavedBypassState(false)
    , m_PlayingSource(nullptr)
    , m_Listener(nullptr)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled() || !manager->GetFMODSystem() || m_DSP)
        return;
    manager->GetScriptBufferManager();  // made here on the main thread, not on the mixer thread
    FMOD_DSP_DESCRIPTION dspdesc;
    std::memset(&dspdesc, 0, sizeof(dspdesc));
    dspdesc.read = &AudioCustomFilter::readCallback;
    dspdesc.userdata = this;
    FMOD_REPORT(manager->GetFMODSystem()->createDSP(&dspdesc, &m_DSP), "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)");
    if (m_DSP)
        m_DSP->setBypass(true);
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (!m_DSP)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (!m_DSP)
        return;
    if (AudioSource* source = m_PlayingSource)
        source->Stop(true);
    m_PlayingSource = nullptr;
    FMOD_REPORT(m_DSP->release(), "m_DSP->release()");
    m_DSP = nullptr;
}

void AudioCustomFilter::WaitForScriptCallback()
{
    while (m_InScriptCallback.load())
        Thread::Sleep(0.01);
}

AudioCustomFilter* AudioCustomFilter::FromBehaviour(DizoDadurized& behaviour)
{
    FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour.GetDSP());
    void* userData = nullptr;
    if (!dsp || dsp->getUserData(&userData) != FMOD_OK)
        return nullptr;
    return static_cast<AudioCustomFilter*>(userData);
}

FMOD_RESULT AudioCustomFilter::readCallback(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels,
                                            int)
{
    void* userData = nullptr;
    reinterpret_cast<FMOD::DSP*>(state->instance)->getUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    if (!filter || !filter->m_Behaviour || !filter->m_Behaviour->GetEnabled())
        return FMOD_OK;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || inchannels <= 0)
        return FMOD_OK;
    filter->m_InScriptCallback = true;
    AudioScriptBufferManager& buffers = *manager->GetScriptBufferManager();
    buffers.AttachFilterThread();
    {
        Mutex::AutoLock lock(buffers.m_DSPFilterArrayMutex);
        // A block larger than the array is served in pieces of whole frames.
        const int capacity = buffers.GetDSPFilterArrayCapacity();
        const unsigned pieceFrames = capacity >= inchannels ? (unsigned)(capacity / inchannels) : 0;
        for (unsigned done = 0; pieceFrames > 0 && done < length;)
        {
            const unsigned frames = std::min(pieceFrames, length - done);
            const int count = (int)frames * inchannels;
            MonoArray* array = buffers.GetDSPFilterArray(count);
            float* data = array ? AudioScriptBufferManager::GetArrayData(array) : buffers.GetNativeFilterBuffer();
            if (!data)
                break;
            const size_t offset = (size_t)done * (size_t)inchannels;
            std::memcpy(data, inbuffer + offset, sizeof(float) * (size_t)count);
            if (!s_Invoker(*filter->m_Behaviour, array, data, count, inchannels))
                std::memcpy(outbuffer + offset, data, sizeof(float) * (size_t)count);
            done += frames;
        }
    }
    buffers.DetachFilterThreadIfNecessary();
    filter->m_InScriptCallback = false;
    return FMOD_OK;
}
