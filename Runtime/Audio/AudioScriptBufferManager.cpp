/*
 * Makes the managed float arrays for script audio callbacks, lends them out by rewriting their
 * length word, and ties the audio thread to the scripting domain. Init sizes and creates the
 * arrays; Cleanup restores their lengths and frees their handles. Around a domain reload,
 * BeforeDomainReload clears m_Domain and waits for the audio thread to detach, then
 * DidReloadDomain rebuilds the arrays. Init and Cleanup take the filter mutex before the PCM
 * mutex; the getters lock nothing themselves.
 */
#include "Runtime/Audio/AudioScriptBufferManager.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>

namespace
{
// A managed array: object header (vtable, sync), bounds, length, then the
// elements. Init checks this against the runtime before any array is used.
const size_t kArrayLengthOffset = 3 * sizeof(void*);
const size_t kArrayDataOffset = 4 * sizeof(void*);

bool ArrayLayoutMatches(MonoArray* array)
{
    // Compares the word at the assumed offset with the runtime's own answer, and does the same for
    // the address of element 0, so a wrong offset shows before SetArrayLength writes through it.
    const uintptr_t length = *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(array) + kArrayLengthOffset);
    return length == (uintptr_t)mono_array_length(array) &&
           mono_array_addr_with_size(array, sizeof(float), 0) == reinterpret_cast<char*>(array) + kArrayDataOffset;
}

void SetArrayLength(MonoArray* array, int count)
{
    *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(array) + kArrayLengthOffset) = (uintptr_t)count;
}

bool AudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    return !manager || manager->IsAudioDisabled() || !manager->GetFMODSystem();
}
}

AudioScriptBufferManager::AudioScriptBufferManager()
    : m_PCMReadArray(nullptr)
    , m_PCMReadArrayHandle(0)
    , m_PCMReadArrayCapacity(0)
    , m_DSPFilterArray(nullptr)
    , m_DSPFilterArrayHandle(0)
    , m_DSPFilterArrayCapacity(0)
    , m_Domain(nullptr)
    , m_AttachedThread(nullptr)
    , m_DetachSignals(0)
{
    m_DetachSemaphore.Create();
    Init();
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    Cleanup();
    m_DetachSemaphore.Destroy();
}

float* AudioScriptBufferManager::GetArrayData(MonoArray* array)
{
    return reinterpret_cast<float*>(reinterpret_cast<char*>(array) + kArrayDataOffset);
}

uintptr_t AudioScriptBufferManager::GetArrayLength(MonoArray* array)
{
    return *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(array) + kArrayLengthOffset);
}

MonoArray* AudioScriptBufferManager::NewArray(int capacity, ScriptingGCHandle* handle)
{
    // The handle is written only on success, so a null result leaves nothing for ReleaseArray to
    // free.
    MonoArray* array = scripting_array_new(mono_get_single_class(), sizeof(float), (uint32_t)capacity);
    if (!array)
        return nullptr;
    if (!ArrayLayoutMatches(array))
    {
        DebugStringToFile("The scripting runtime's array layout is not the one the audio script buffers expect; script audio callbacks are off.", 0, __FILE__, __LINE__, 1);
        return nullptr;
    }
    *handle = scripting_gchandle_new(reinterpret_cast<MonoObject*>(array));
    return array;
}

void AudioScriptBufferManager::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    // This test also covers a null manager, so the pointer fetched above is used below without
    // another check.
    if (AudioDisabled())
        return;
    // The mixer holds the audio kit's lock while a filter callback takes the
    // filter array's mutex, so the kit is asked before the mutexes are taken
    // (the answers are fixed once the kit is started).
    unsigned bufferLength = 0;
    int numBuffers = 0;
    int outputChannels = 0, inputChannels = 0;
    FMOD::System* system = manager->GetFMODSystem();
    system->getDSPBufferSize(&bufferLength, &numBuffers);
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &inputChannels, nullptr, nullptr);
    Mutex::AutoLock filterLock(m_DSPFilterArrayMutex);
    Mutex::AutoLock pcmLock(m_PCMReadArrayMutex);
    // Sized for the larger channel count, so a block of either direction fits: 1024 frames with 2
    // outputs and 1 input give 2048 floats.
    m_DSPFilterArrayCapacity = (int)bufferLength * std::max(outputChannels, inputChannels);
    m_PCMReadArrayCapacity = kPCMReadArrayCapacity;
    m_Domain = scripting_domain_get();
    if (m_Domain.load())
    {
        m_PCMReadArray = NewArray(m_PCMReadArrayCapacity, &m_PCMReadArrayHandle);
        m_DSPFilterArray = NewArray(m_DSPFilterArrayCapacity, &m_DSPFilterArrayHandle);
        m_NativeFilterBuffer.clear();
    }
    else
        m_NativeFilterBuffer.assign((size_t)m_DSPFilterArrayCapacity, 0.0f);
}

void AudioScriptBufferManager::ReleaseArray(MonoArray*& array, ScriptingGCHandle& handle, int capacity)
{
    if (!array)
        return;
    // The runtime derives an array's size from its length, so the full capacity goes back before
    // the collector may take the array.
    SetArrayLength(array, capacity);
    scripting_gchandle_free(handle);
    handle = 0;
    array = nullptr;
}

void AudioScriptBufferManager::Cleanup()
{
    Mutex::AutoLock filterLock(m_DSPFilterArrayMutex);
    Mutex::AutoLock pcmLock(m_PCMReadArrayMutex);
    ReleaseArray(m_PCMReadArray, m_PCMReadArrayHandle, m_PCMReadArrayCapacity);
    ReleaseArray(m_DSPFilterArray, m_DSPFilterArrayHandle, m_DSPFilterArrayCapacity);
}

void AudioScriptBufferManager::DidReloadDomain()
{
    // With audio disabled neither step does anything, as Init returns on the same test.
    if (!AudioDisabled())
        Cleanup();
    Init();
}

void AudioScriptBufferManager::BeforeDomainReload()
{
    // Cleared first: from here AttachFilterThread attaches nothing and
    // DetachFilterThreadIfNecessary detaches.
    m_Domain = nullptr;
    if (!m_AttachedThread.load())
        return;
    // An audio thread that never detaches must not hold the reload forever.
    const int kSteps = (int)(kDetachWaitSeconds / 0.001);
    // Polls in 1 ms steps, 5000 of them for the 5 seconds of kDetachWaitSeconds.
    for (int i = 0; i < kSteps && m_DetachSignals.load() == 0; ++i)
        Thread::Sleep(0.001);
    if (m_DetachSignals.load() == 0)
    {
        DebugStringToFile("An audio thread did not detach from the scripting domain before the reload; the reload goes on without it.", 0, __FILE__, __LINE__, 512);
        return;
    }
    // DetachFilterThread raises the count before it signals, so this wait closes the gap between
    // the two and consumes the signal. The resets prepare the next reload.
    m_DetachSemaphore.WaitForSignal();
    m_DetachSemaphore.Reset();
    m_DetachSignals = 0;
}

MonoArray* AudioScriptBufferManager::GetPCMReadArray(int count)
{
    // A count of 0 or of exactly the capacity is accepted. The length set below stays in the array
    // until the next call or its release.
    if (!m_PCMReadArray || count < 0 || count > m_PCMReadArrayCapacity)
        return nullptr;
    SetArrayLength(m_PCMReadArray, count);
    return m_PCMReadArray;
}

MonoArray* AudioScriptBufferManager::GetDSPFilterArray(int count)
{
    if (!m_DSPFilterArray || count < 0 || count > m_DSPFilterArrayCapacity)
        return nullptr;
    SetArrayLength(m_DSPFilterArray, count);
    return m_DSPFilterArray;
}

void AudioScriptBufferManager::AttachFilterThread()
{
    // One thread is tracked at a time; while it is attached, further calls return here.
    if (Thread::CurrentThreadIsMainThread() || m_AttachedThread.load())
        return;
    if (MonoDomain* domain = m_Domain.load())
        m_AttachedThread = scripting_thread_attach(domain);
}

void AudioScriptBufferManager::DetachFilterThread()
{
    if (Thread::CurrentThreadIsMainThread())
        return;
    // The exchange hands the thread to one caller, so a second detach finds null and sends no
    // extra signal.
    MonoThread* thread = m_AttachedThread.exchange(nullptr);
    if (!thread)
        return;
    scripting_thread_detach(thread);
    ++m_DetachSignals;
    m_DetachSemaphore.Signal();
}

void AudioScriptBufferManager::DetachFilterThreadIfNecessary()
{
    if (m_Domain.load() == nullptr)
        DetachFilterThread();
}
