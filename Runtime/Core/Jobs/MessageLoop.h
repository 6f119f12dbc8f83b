#pragma once

#include "Runtime/Core/Allocator/MemoryLabels.h"

class AtomicQueue;
class AtomicStack;

namespace MessageLoopJobTypes
{
/// A job for the main thread's message loop, allocated by its sender under
/// the label MessageLoop; the loop runs it, destroys it and frees it.
class MessageLoopJob
{
public:
    virtual ~MessageLoopJob() {}
    virtual void Run() = 0;
};
}

/// A lock-free queue of jobs that the main thread runs during the frame. Any
/// thread may enqueue; nodes come from a pool of eight, allocated up front.
class MessageLoop
{
public:
    enum { kInitialNodeCount = 8 };

    MessageLoop();
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    void Enqueue(MessageLoopJobTypes::MessageLoopJob* job);
    /// Runs, destroys and frees every queued job; on the main thread only.
    void ExecuteQueuedJobs();

private:
    struct NodePool
    {
        AtomicStack* stack;
        MemLabelIdentifier label;
    };

    AtomicQueue* m_Queue;
    NodePool* m_NodePool;
};

/// The process-wide message loop (created at run-time start-up).
MessageLoop& GetMessageLoop();
/// The message loop, or null before start-up and after clean-up.
MessageLoop* GetMessageLoopPtr();
