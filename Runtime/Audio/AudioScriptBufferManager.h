#pragma once

// The preallocated managed float arrays that script audio callbacks get: one
// for script sound generation (4096 floats) and one for script filters (the
// kit's DSP buffer length times its larger channel count). Each is made once
// and handed out again and again with its length field rewritten to the count
// asked for (never above its capacity) and restored before it is released.

#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"

#include <atomic>
#include <cstdint>
#include <vector>

class AudioScriptBufferManager
{
public:
    static const int kPCMReadArrayCapacity = 4096;
    /// How long a domain reload waits for an attached audio thread to detach.
    static constexpr double kDetachWaitSeconds = 5.0;

    AudioScriptBufferManager();
    ~AudioScriptBufferManager();

    void Init();
    void Cleanup();
    void DidReloadDomain();
    void BeforeDomainReload();

    /// The arrays with their length field set to count (at most the capacity;
    /// null without arrays or for a larger count).
    MonoArray* GetPCMReadArray(int count);
    MonoArray* GetDSPFilterArray(int count);
    int GetPCMReadArrayCapacity() const { return m_PCMReadArrayCapacity; }
    int GetDSPFilterArrayCapacity() const { return m_DSPFilterArrayCapacity; }

    void AttachFilterThread();
    void DetachFilterThread();
    void DetachFilterThreadIfNecessary();

    /// Without a scripting domain: a native block of the filter array's
    /// capacity, so a native filter invoker can run (tests).
    float* GetNativeFilterBuffer() { return m_NativeFilterBuffer.empty() ? nullptr : m_NativeFilterBuffer.data(); }

    /// The first element of a float array made here.
    static float* GetArrayData(MonoArray* array);
    /// The array's length field.
    static uintptr_t GetArrayLength(MonoArray* array);

    Mutex m_DSPFilterArrayMutex;
    Mutex m_PCMReadArrayMutex;

private:
    MonoArray* NewArray(int capacity, ScriptingGCHandle* handle);
    void ReleaseArray(MonoArray*& array, ScriptingGCHandle& handle, int capacity);

    MonoArray* m_PCMReadArray;
    ScriptingGCHandle m_PCMReadArrayHandle;
    int m_PCMReadArrayCapacity;
    MonoArray* m_DSPFilterArray;
    ScriptingGCHandle m_DSPFilterArrayHandle;
    int m_DSPFilterArrayCapacity;
    std::atomic<MonoDomain*> m_Domain;
    std::atomic<MonoThread*> m_AttachedThread;
    PlatformSemaphore m_DetachSemaphore;
    std::atomic<int> m_DetachSignals;
    std::vector<float> m_NativeFilterBuffer;
};
