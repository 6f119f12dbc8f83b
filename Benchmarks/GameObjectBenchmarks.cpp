// Hot paths of game objects, behaviours and delayed calls: message dispatch
// through the class-by-message bit set against a per-class map lookup, one
// behaviour-manager pass (time per behaviour, allocations per pass) and
// scheduling plus running delayed calls.

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Settings/TimeManager.h"

namespace
{
// Shared by both dispatch benchmarks: CountMessage raises it, and each timed iteration sets it
// back to zero before sending.
int gHandled = 0;

/// The classes that register handlers, and the messages each registers.
const int kHandlerClasses[] = {33, 108, 23, 4, 20, 54, 65, 135, 82, 111, 198, 212, 218, 223, 225, 114};
MessageIdentifier* const kHandledMessages[] = {&kTransformChanged, &kLayerChanged,   &kDidAddComponent,
                                               &kDidRemoveComponent, &kBecameVisible, &kBecameInvisible,
                                               &kOnWillRenderObject, &kEnterTrigger};
const int kHandledMessageCount = sizeof(kHandledMessages) / sizeof(kHandledMessages[0]);

// Ignores its arguments and does almost nothing, so the time measured is that of finding and
// calling a handler. Both dispatch benchmarks end in this same function, which keeps them
// comparable.
void CountMessage(void*, int, MessageData&)
{
    ++gHandled;
}

/// The object model as start-up leaves it, with handlers for a few classes.
void EnsureGameObjectModel()
{
    // Each benchmark calls this first, and the flag lets only the first call do the work, so
    // handlers are registered once per process.
    static bool initialized = false;
    if (initialized)
        return;
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    // A missing RTTI entry for GameObject means the classes are not registered yet; where they
    // already are, both calls are skipped.
    if (Object::ClassIDToRTTI(ClassTraits_GameObject::kClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
    Orvel::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    // Handlers are registered after the message identifiers are initialized, since each
    // registration passes one, and before InitializeMessageHandlers, which runs once over the
    // complete set.
    for (int classID : kHandlerClasses)
    {
        for (MessageIdentifier* message : kHandledMessages)
            Orvel::GameObject::RegisterMessageHandler(classID, *message, &CountMessage, 0);
    }
    Orvel::GameObject::InitializeMessageHandlers();
    initialized = true;
}

/// Live allocations and allocated bytes over every allocator of the memory manager.
struct AllocationStatistics
{
    // Signed, so that the difference of two snapshots can go below zero when more was freed than
    // allocated in between.
    long long allocations = 0;
    long long bytes = 0;

    static AllocationStatistics Take()
    {
        AllocationStatistics statistics;
        MemoryManager& manager = GetMemoryManager();
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
        {
            // An index may hold no allocator; such slots are skipped.
            if (BaseAllocator* allocator = manager.GetAllocatorAtIndex(i))
            {
                statistics.allocations += allocator->GetNumberOfAllocations();
                statistics.bytes += (long long)allocator->GetAllocatedMemorySize();
            }
        }
        return statistics;
    }
};

const int kSends = 100000;

/// Objects of a few classes, the dispatch targets; one class handles nothing.
std::vector<Object*> MakeReceivers()
{
    // There must be exactly eight receivers, because the benchmarks pick one with i & 7. Class 41
    // is the one absent from kHandlerClasses, so one send in eight goes to a class with no handler
    // of its own.
    std::vector<Object*> receivers;
    for (int classID : {33, 108, 23, 4, 65, 212, 41, 82})
        receivers.push_back(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
    return receivers;
}

void DestroyAll(std::vector<Object*>& objects)
{
    for (Object* object : objects)
        DestroySingleObject(object);
    objects.clear();
}

void BM_MessageDispatch_BitSet(benchmark::State& state)
{
    EnsureGameObjectModel();
    std::vector<Object*> receivers = MakeReceivers();
    MessageData data;
    for (auto _ : state)
    {
        gHandled = 0;
        // The receiver changes on every send and the message after every eight: i = 0 to 7 send
        // the first message to all eight objects, i = 8 starts the second. After 64 sends each
        // pair has occurred once and the pattern repeats.
        for (int i = 0; i < kSends; ++i)
            Orvel::SendMessageDirect(*receivers[i & 7], *kHandledMessages[(i >> 3) % kHandledMessageCount], data);
        benchmark::DoNotOptimize(gHandled);
    }
    state.SetItemsProcessed(state.iterations() * kSends);
    DestroyAll(receivers);
}

void BM_MessageDispatch_PerClassMap(benchmark::State& state)
{
    EnsureGameObjectModel();
    // Same receivers and same send order as the bit set benchmark, so the two results differ by
    // the lookup alone.
    std::vector<Object*> receivers = MakeReceivers();
    // The obvious alternative: one map per class from message ID to handler.
    std::map<int, std::map<int, MessagePtr> > handlers;
    for (int classID : kHandlerClasses)
    {
        for (MessageIdentifier* message : kHandledMessages)
            handlers[classID][message->messageID] = &CountMessage;
    }
    MessageData data;
    for (auto _ : state)
    {
        gHandled = 0;
        for (int i = 0; i < kSends; ++i)
        {
            Object& receiver = *receivers[i & 7];
            const int messageID = kHandledMessages[(i >> 3) % kHandledMessageCount]->messageID;
            // Class 41 ends at this first lookup. The other seven receivers go on to the second,
            // so one iteration makes 100,000 / 8 * 7 = 87,500 handler calls.
            std::map<int, std::map<int, MessagePtr> >::const_iterator forClass = handlers.find(receiver.GetClassID());
            if (forClass == handlers.end())
                continue;
            std::map<int, MessagePtr>::const_iterator handler = forClass->second.find(messageID);
            if (handler != forClass->second.end())
                handler->second(&receiver, messageID, data);
        }
        benchmark::DoNotOptimize(gHandled);
    }
    state.SetItemsProcessed(state.iterations() * kSends);
    DestroyAll(receivers);
}

/// A behaviour that only counts its ticks.
class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault), node(this) {}
    // The manager's list links to the node inside this object, so the node has to leave the list
    // before its memory goes.
    ~CountingBehaviour() override { node.RemoveFromList(); }
    void Update() override { ++ticks; }
    // Left empty because the benchmark adds the node to its own local manager by hand.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    BehaviourListNode node;
    int ticks = 0;
};

void BM_BehaviourManagerPass(benchmark::State& state)
{
    EnsureGameObjectModel();
    const int count = (int)state.range(0);
    std::vector<CountingBehaviour*> behaviours;
    BehaviourManager manager;
    for (int i = 0; i < count; ++i)
    {
        CountingBehaviour* behaviour = static_cast<CountingBehaviour*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(CountingBehaviour, kMemBaseObject)()));
        behaviours.push_back(behaviour);
        // The second argument cycles through -1, 0, 1 and 2, so 10,000 behaviours are spread as
        // 2,500 on each value.
        manager.AddBehaviour(behaviour->node, i % 4 - 1);
    }
    // One pass before the first snapshot keeps any one-time work of a first update out of the time
    // and the allocation counts.
    manager.Update();

    const AllocationStatistics before = AllocationStatistics::Take();
    for (auto _ : state)
        manager.Update();
    const AllocationStatistics after = AllocationStatistics::Take();

    state.SetItemsProcessed(state.iterations() * count);
    state.counters["allocations_per_pass"] =
        benchmark::Counter((double)(after.allocations - before.allocations) / (double)state.iterations());
    state.counters["bytes_per_pass"] = benchmark::Counter((double)(after.bytes - before.bytes) / (double)state.iterations());
    // Rate and invert together give seconds per behaviour: 100 passes over 10,000 behaviours in 5
    // ms are 2e8 per second, inverted 5e-9, which the console shows as 5n.
    state.counters["ns_per_behaviour"] =
        benchmark::Counter((double)(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The behaviours are destroyed while the manager is still in scope, so their nodes unlink from
    // a list that still exists.
    for (CountingBehaviour* behaviour : behaviours)
        DestroySingleObject(behaviour);
}

// The user data is the address of the benchmark's local ran, which must outlive every scheduled
// call.
void TargetCall(Object*, void* counter)
{
    ++*static_cast<int*>(counter);
}

void BM_CallDelayedAndUpdate(benchmark::State& state)
{
    EnsureGameObjectModel();
    const int count = (int)state.range(0);
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(5, 0, kMemBaseObject, kCreateObjectDefault));
    DelayedCallManager* manager =
        static_cast<DelayedCallManager*>(Object::Produce(98, 0, kMemBaseObject, kCreateObjectDefault));
    Object* target = Object::Produce(ClassTraits_GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // CallDelayed is given no manager, so both are put in the context before the first call is
    // scheduled.
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, manager);
    int ran = 0;
    for (auto _ : state)
    {
        // Time goes back to zero on each iteration, so that the delays are again counted from the
        // same start.
        time->m_ActiveTime.m_CurFrameTime = 0.0;
        time->m_DynamicTime.m_CurFrameTime = 0.0;
        // 7919 shares no factor with 1000, so any 1,000 consecutive calls get each delay from 0 to
        // 0.999 s once, in scattered order: 0, 0.919, 0.838 and so on. The product fits an int for
        // counts up to about 271,000.
        for (int i = 0; i < count; ++i)
            CallDelayed(&TargetCall, PPtr<Object>(target), (float)((i * 7919) % 1000) * 0.001f, &ran, 0.0f, nullptr,
                        DelayedCallManager::kDelayedCallFrame);
        // Two seconds lies beyond the longest delay of 0.999 s, so all the calls of this iteration
        // are due in the single update below.
        time->m_ActiveTime.m_CurFrameTime = 2.0;
        manager->Update(DelayedCallManager::kDelayedCallFrame);
    }
    state.SetItemsProcessed(state.iterations() * count);
    benchmark::DoNotOptimize(ran);
    DestroySingleObject(manager);
    DestroySingleObject(time);
    DestroySingleObject(target);
    SetManagerPtrInContext(ManagerContext::kTimeManager, nullptr);
}
}

BENCHMARK(BM_MessageDispatch_BitSet);
BENCHMARK(BM_MessageDispatch_PerClassMap);
// The argument arrives as state.range(0), the number of behaviours here and of delayed calls in
// the next benchmark.
BENCHMARK(BM_BehaviourManagerPass)->Arg(10000);
BENCHMARK(BM_CallDelayedAndUpdate)->Arg(10000);
