/*
 * Carries jobs from the threads that enqueue them to the main thread, which runs and deletes them.
 * Each job's pointer travels in a queue node taken from a pool, and the node returns there after
 * the job has run. A process-wide instance is created and destroyed with the run-time.
 */
#include "Runtime/Core/Jobs/MessageLoop.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
AtomicNode* AllocateNode(MemLabelIdentifier label)
{
    AtomicNode* node = (AtomicNode*)malloc_internal(sizeof(AtomicNode), 16, label, 0, __FILE__, __LINE__);
    node->_next = nullptr;
    node->data[0] = node->data[1] = node->data[2] = nullptr;
    return node;
}

// Created by the run-time start-up and destroyed by its clean-up, both at order 0.
RuntimeStatic<MessageLoop> g_MessageLoop(kMemMessageLoop, true);
}

MessageLoop& GetMessageLoop()
{
    return *g_MessageLoop.Get();
}

MessageLoop* GetMessageLoopPtr()
{
    return g_MessageLoop.GetIfCreated();
}

MessageLoop::MessageLoop()
{
    m_Queue = CreateAtomicQueue();
    m_NodePool = ORVEL_NEW(NodePool, kMemMessageLoop)();
    m_NodePool->stack = CreateAtomicStack();
    m_NodePool->label = kMemMessageLoop;
    for (int i = 0; i < kInitialNodeCount; ++i)
        m_NodePool->stack->Push(AllocateNode(m_NodePool->label));
}

MessageLoop::~MessageLoop()
{
    DestroyAtomicQueue(m_Queue);
    while (AtomicNode* node = m_NodePool->stack->Pop())
        free_alloc_internal(node, m_NodePool->label);
    DestroyAtomicStack(m_NodePool->stack);
    ORVEL_DELETE(m_NodePool, kMemMessageLoop);
}

void MessageLoop::Enqueue(MessageLoopJobTypes::MessageLoopJob* job)
{
    AtomicNode* node = m_NodePool->stack->Pop();
    // The pool grows on demand: a ninth job waiting at once finds it empty and allocates a node,
    // which later joins the pool and is freed only by the destructor.
    if (node == nullptr)
        node = AllocateNode(m_NodePool->label);
    SetAtomicNodeData(node, 0, job);
    m_Queue->Enqueue(node);
}

void MessageLoop::ExecuteQueuedJobs()
{
    DebugAssertMainThread();
    // Runs until the queue is empty, so a job that a running job enqueues is run in this same
    // call.
    while (AtomicNode* node = m_Queue->Dequeue())
    {
        MessageLoopJobTypes::MessageLoopJob* job = (MessageLoopJobTypes::MessageLoopJob*)GetAtomicNodeData(node, 0);
        job->Run();
        ORVEL_DELETE(job, kMemMessageLoop);
        // Returned last, since another thread may take the node and overwrite its data as soon as
        // it is in the pool.
        m_NodePool->stack->Push(node);
    }
}
