#pragma once
// The GI solver's worker threads: a fixed set of engine threads named
// "EnlightenWorker", parked on a semaphore between phases, on which the kit
// runs the parallel phases of each solver update.

#include "Platform/Enlighten/EnlightenInterfaces.h"
#include "Platform/Linux/PlatformSemaphore.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Thread;

struct HLRTWorkerData
{
    Thread* thread = nullptr;
    Enlighten::TaskProcessor* volatile task = nullptr;
    PlatformSemaphore startSignal;
    PlatformSemaphore doneSignal;
};

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    // A group of threadCount workers (label GI, alignment 16); no thread starts yet.
    static HLRTThreadGroup* Create(int threadCount);

    void Release() override;
    ~HLRTThreadGroup() override;
    void Init() override;
    void Shutdown() override;
    int GetNumThreads() const override { return m_NumThreads; }
    // Hands record i to worker i, wakes every worker and returns when all are done.
    void Run(Enlighten::TaskProcessor* tasks, const wchar_t* phaseName) override;

    void AllocData();
    void StartupThreads();
    void ClearData();
    // Signals quit, wakes and joins every thread without freeing anything.
    void ExitThreads();

    // The thread entry of every worker (user data: its HLRTWorkerData).
    static void* TUpdateFunction(void* userData);

    HLRTThreadGroup();

private:
    int m_NumThreads;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<HLRTWorkerData*> m_Workers;
};
