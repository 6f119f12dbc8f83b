/*
 * Collects unused assets in one pass: loaded objects become an array of candidates, marking
 * spreads from the roots, and candidates left unmarked are deleted in one batch. References arrive
 * as instance IDs, and a map turns them into candidate indices, which the work queues hold.
 * Marking queues a candidate on the shared roots list while roots are gathered and on the thread's
 * local stack after that; MarkDependencies then marks what each queued candidate refers to. The
 * candidate array must be final before the map is built, because removing an entry moves another
 * one to its index.
 */
#include "Runtime/Objects/GarbageCollector.h"

#include <chrono>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/GarbageCollectorLiveness.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"

// Maps an instance ID to an index in the candidate array. Being a struct of its own, it can be
// forward-declared in the header, which holds just a pointer to it.
struct GarbageCollectorMapping
    : google::dense_hash_map<int, int, InstanceIDHashFunctor, std::equal_to<int>,
                             stl_allocator<std::pair<const int, int>, kMemTempAlloc, 16> >
{
};

namespace
{
// Texture, Texture2D, Mesh, TagManager, RenderTexture, Cubemap, MonoScript,
// Texture3D, AssetBundle, ResourceManager, NetworkManager, PreloadData,
// WebCamTexture, SparseTexture: their references are never followed.
const int kIgnoredInDependencyTracking[] = {27, 28, 43, 78, 84, 89, 115, 117, 142, 147, 149, 150, 158, 171};

const int kMaterialClassID = 21;
const int kMeshRendererClassID = 23;
const int kMeshFilterClassID = 33;
const int kMeshColliderClassID = 64;
const int kBoxColliderClassID = 65;
const int kAssetBundleClassID = 142;
const int kHideFlagDontUnload = 32;

/// Transfer flags of the scan's reference pass.
const TransferInstructionFlags kScanTransferFlags = (TransferInstructionFlags)0x2002000;

// Indexed by class ID. Static storage starts out null, so a class without a registered function is
// simply skipped by MarkFieldsOf.
GarbageCollectorMarkFieldsFunction gMarkFields[Object::kMaxClassIDCount];

// Takes a snapshot of the class and two flags, so later tests need not call into the object. A
// persistent material (class 21) without the hide flag packs to 0x40000015, and marking it turns
// that into 0x60000015.
uint32_t PackWord(Object& object)
{
    uint32_t word = (uint32_t)object.GetClassID() & kGarbageCollectorClassIDMask;
    if (object.IsPersistent())
        word |= kGarbageCollectorPersistentBit;
    if ((object.GetHideFlags() & kHideFlagDontUnload) != 0)
        word |= kGarbageCollectorHideFlagBit;
    return word;
}

int ClassOf(const GarbageCollectorCandidate& candidate)
{
    return (int)(candidate.word & kGarbageCollectorClassIDMask);
}

bool IsPersistent(const GarbageCollectorCandidate& candidate)
{
    return (candidate.word & kGarbageCollectorPersistentBit) != 0;
}

/// Sets the marked bit of a root and queues it for scanning.
void MarkRoot(GarbageCollectorState& state, int index)
{
    // A candidate of an ignored class still gets its mark and survives; it is just not queued, as
    // its references are not followed.
    if (state.Mark(index))
        state.roots.push_back(index);
}

/// FindLiveObjects: one candidate per loaded object, classified with swap-remove.
void FindLiveObjects(GarbageCollectorState& state)
{
    if (InstanceIdToObjectPtrHashMap* map = Object::ms_IDToPointer)
    {
        state.candidates.reserve(map->size());
        for (InstanceIdToObjectPtrHashMap::const_iterator it = map->begin(); it != map->end(); ++it)
        {
            if (it->second != nullptr)
                state.AddCandidate(it->second);
        }
    }

    dynamic_array<GarbageCollectorCandidate>& candidates = state.candidates;
    size_t i = 0;
    // Removal copies the last candidate over position i and leaves i alone, so the moved one is
    // examined next: dropping A from [A, B, C] gives [C, B], and C is tested at 0. Positions
    // before i never move, which keeps the indices already on the roots list valid.
    while (i < candidates.size())
    {
        GarbageCollectorCandidate& candidate = candidates[i];
        const int classID = ClassOf(candidate);
        const bool persistent = IsPersistent(candidate);
        // Whatever is dropped here can neither be deleted by this collection nor be found by
        // instance ID, so a reference to a non-persistent game object or transform leads nowhere
        // during marking.
        const bool remove = classID == kAssetBundleClassID ||
                            (!persistent && (classID == ClassTraits_GameObject::kClassID ||
                                             classID == ClassTraits_Transform::kClassID));
        if (remove)
        {
            candidate = candidates.back();
            candidates.pop_back();
            continue;
        }
        bool root;
        // Non-persistent components are roots, except that a ClassTraits_DizoDadurized object must
        // also be attached to a game object. An unattached one survives only through its hide flag
        // or a reference from something reachable.
        if (!persistent && classID == ClassTraits_DizoDadurized::kClassID &&
            static_cast<Orvel::Component*>(candidate.object)->GetGameObjectPtr() != nullptr)
            root = true;
        else if (!persistent && classID != ClassTraits_DizoDadurized::kClassID &&
                 Object::IsDerivedFromClassID(classID, ClassTraits_Component::kClassID))
            root = true;
        else
            root = (candidate.word & kGarbageCollectorHideFlagBit) != 0;
        if (root)
            MarkRoot(state, (int)i);
        ++i;
    }
}

void MarkGameObjectWhenPersistent(GarbageCollectorThreadState& thread, const GarbageCollectorCandidate& candidate)
{
    // A non-persistent component's game object needs no mark, because FindLiveObjects has already
    // dropped it from the candidates. A missing game object becomes ID 0, which the marking call
    // ignores.
    if (IsPersistent(candidate))
        MarkInstanceIDAsRoot(
            static_cast<Orvel::Component*>(candidate.object)->GetGameObjectPtr() != nullptr
                ? static_cast<Orvel::Component*>(candidate.object)->GetGameObjectPtr()->GetInstanceID()
                : 0,
            thread);
}

void MarkFieldsOf(int classID, Object& object, GarbageCollectorThreadState& thread)
{
    if (GarbageCollectorMarkFieldsFunction function = gMarkFields[classID])
        function(object, thread);
}

void ScanWithTransfer(Object& object, GarbageCollectorThreadState& thread)
{
    // The transfer passes the references it visits to the thread's functor, which does the
    // marking.
    object.VirtualRedirectTransfer(thread.transfer);
}

void DrainLocalStack(GarbageCollectorThreadState& thread)
{
    // The index is popped before its scan because MarkDependencies pushes onto this same stack.
    // The loop ends because the marked bit lets a candidate be pushed at most once, even when
    // references form a cycle.
    while (!thread.localStack.empty())
    {
        const int index = thread.localStack.back();
        thread.localStack.pop_back();
        MarkDependencies(thread, index);
    }
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    const long long nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
    // Passing through float limits the result to about seven significant digits, enough for a log
    // line: 2,500,000 ns becomes 0.0025 s and then about 2.5 ms.
    const float seconds = (float)((double)nanoseconds * 1e-9);
    return (double)(seconds * 1000.0f);
}

int LoadedObjectCount()
{
    return Object::ms_IDToPointer != nullptr ? (int)Object::ms_IDToPointer->size() : 0;
}
}

GarbageCollectorState::GarbageCollectorState(bool liveness)
    : candidates(kMemTempAlloc),
      roots(kMemDynamicArray),
      scanCounter(0),
      mapping(nullptr),
      loadedObjectCountAtStart(0),
      scriptLiveness(liveness)
{
}

GarbageCollectorState::~GarbageCollectorState()
{
    // The state owns the map; it stays null if CreateObjectMapping never ran, and deleting null
    // does nothing.
    delete mapping;
}

void GarbageCollectorState::AddCandidate(Object* object)
{
    candidates.push_back(GarbageCollectorCandidate{object, PackWord(*object)});
}

void GarbageCollectorState::CreateObjectMapping()
{
    delete mapping;
    mapping = new GarbageCollectorMapping();
    // dense_hash_map needs its empty key before the first insert. The two reserved keys, -1 and
    // -2, are turned away in FindCandidateIndex before they reach the map.
    mapping->set_empty_key(-1);
    mapping->set_deleted_key(-2);
    // Sizing up front leaves room for every entry, and nothing is inserted once marking starts.
    mapping->resize(candidates.size() * 2);
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // Roots marked by FindLiveObjects are left out. A later lookup of one returns -1, which
        // callers treat like an already marked object: nothing to do.
        if ((candidates[i].word & kGarbageCollectorMarkedBit) == 0)
            (*mapping)[candidates[i].object->GetInstanceID()] = (int)i;
    }
}

int GarbageCollectorState::FindCandidateIndex(int instanceID) const
{
    if (mapping == nullptr || instanceID == -1 || instanceID == -2)
        return -1;
    GarbageCollectorMapping::const_iterator found = mapping->find(instanceID);
    return found != mapping->end() ? found->second : -1;
}

bool GarbageCollectorState::Mark(int index)
{
    GarbageCollectorCandidate& candidate = candidates[index];
    candidate.word |= kGarbageCollectorMarkedBit;
    // The result concerns only scanning; the mark is set either way. Callers that may meet a
    // marked candidate test the bit first, since this method would report it for scanning again.
    return !IsClassIgnoredInGarbageDependencyTracking(ClassOf(candidate));
}

int GenericSlowGarbageCollector::GenerateInstanceID(int instanceID, TransferMetaFlags)
{
    MarkInstanceIDAsRoot(instanceID, m_State);
    // Handing back the same ID means the pass asks for no remapping; it uses the transfer only to
    // see the references.
    return instanceID;
}

GarbageCollectorThreadState::GarbageCollectorThreadState(GarbageCollectorState& collectorState)
    : liveness(nullptr),
      state(collectorState),
      localStack(kMemDynamicArray),
      scannedRoots(0),
      functor(*this),
      transfer(kScanTransferFlags, false)
{
    // One slot per candidate is enough, as each is pushed at most once. The stack therefore never
    // has to grow while allocations are disallowed on this thread.
    localStack.reserve(state.candidates.size());
    transfer.SetGenerateIDFunctor(&functor);
}

bool IsClassIgnoredInGarbageDependencyTracking(int classID)
{
    for (int ignored : kIgnoredInDependencyTracking)
    {
        if (ignored == classID)
            return true;
    }
    return false;
}

void RegisterGarbageCollectorMarkFields(int classID, GarbageCollectorMarkFieldsFunction function)
{
    // An ID outside the table is dropped silently. A second registration for a class replaces the
    // first.
    if (classID >= 0 && classID < Object::kMaxClassIDCount)
        gMarkFields[classID] = function;
}

// Use this form only before the roots count is copied into scanCounter. An index pushed later
// would be marked but not scanned, so its references would not be kept.
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state)
{
    if (instanceID == 0)
        return;
    const int index = state.FindCandidateIndex(instanceID);
    if (index < 0 || (state.candidates[index].word & kGarbageCollectorMarkedBit) != 0)
        return;
    MarkRoot(state, index);
}

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& thread)
{
    if (instanceID == 0)
        return;
    GarbageCollectorState& state = thread.state;
    const int index = state.FindCandidateIndex(instanceID);
    if (index < 0 || (state.candidates[index].word & kGarbageCollectorMarkedBit) != 0)
        return;
    // The caller need not drain the stack: the scan loop does so after each root and once more at
    // the end.
    if (state.Mark(index))
        thread.localStack.push_back(index);
}

void MarkObjectAsRoot(const Object& object, GarbageCollectorThreadState& state)
{
    MarkInstanceIDAsRoot(object.GetInstanceID(), state);
}

void MarkObjectAsRoot(const Object* object, GarbageCollectorThreadState& state)
{
    if (object != nullptr)
        MarkInstanceIDAsRoot(object->GetInstanceID(), state);
}

void MarkDependencies(GarbageCollectorThreadState& thread, int index)
{
    const GarbageCollectorCandidate candidate = thread.state.candidates[index];
    Object& object = *candidate.object;
    const int classID = ClassOf(candidate);
    switch (classID)
    {
        case ClassTraits_GameObject::kClassID:
            if (IsPersistent(candidate))
                static_cast<Orvel::GameObject&>(object).MarkGameObjectAndComponentDependencies(thread);
            break;
        case ClassTraits_Transform::kClassID:
        {
            // Marking both children and parent means that reaching one persistent transform keeps
            // its whole hierarchy, and through each transform its game object. The null parent of
            // a topmost transform is ignored.
            Transform& transform = static_cast<Transform&>(object);
            MarkGameObjectWhenPersistent(thread, candidate);
            for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
                MarkObjectAsRoot(&transform.GetChild(i), thread);
            MarkObjectAsRoot(transform.GetParent(), thread);
            break;
        }
        case kMaterialClassID:
            MarkFieldsOf(classID, object, thread);
            break;
        case kMeshRendererClassID:
        case kMeshFilterClassID:
        case kBoxColliderClassID:
        case kMeshColliderClassID:
            MarkGameObjectWhenPersistent(thread, candidate);
            MarkFieldsOf(classID, object, thread);
            break;
        case ClassTraits_DizoDadurized::kClassID:
        {
            MarkGameObjectWhenPersistent(thread, candidate);
            // Without script liveness the serialized references are followed. With it, the managed
            // object is walked instead, so the script's own ID has to be marked separately; a
            // missing hook yields 0, which marks nothing.
            if (!thread.state.scriptLiveness)
            {
                ScanWithTransfer(object, thread);
                break;
            }
            const ScriptComponentHooks& scripts = GetScriptComponentHooks();
            MarkInstanceIDAsRoot(scripts.scriptInstanceIDOf != nullptr ? scripts.scriptInstanceIDOf(object) : 0, thread);
            MarkBehaviourManagedLiveness(object, thread);
            break;
        }
        default:
            ScanWithTransfer(object, thread);
            break;
    }
}

void RegisterFilteredObjectCallback(void** wrappers, int count, void* threadState)
{
    // The pointer is the thread state that BeginScriptLiveness registered, so reported objects
    // land on that thread's local stack.
    GarbageCollectorThreadState& thread = *static_cast<GarbageCollectorThreadState*>(threadState);
    for (int i = 0; i < count; ++i)
        MarkInstanceIDAsRoot(GetInstanceIDOfManagedWrapper(wrappers[i]), thread);
}

void OnWorldStopped()
{
    // While other threads are stopped, an allocation could wait for a lock that one of them holds.
    // OnWorldStarted lifts the ban again.
    GetMemoryManager().DisallowAllocationsOnThisThread();
}

void OnWorldStarted()
{
    GetMemoryManager().ReallowAllocationsOnThisThread();
}

void CalculateAllObjectReferences(dynamic_array<Object*>&, dynamic_array<const char*>&, dynamic_array<int>&,
                                  dynamic_array<int>&)
{
    ErrorString("Internal: CalculateAllObjectReferences is not implemented when memory profiler is disabled. Enable "
                "memory profiler for the build");
}

void GarbageCollectSharedAssets(bool scriptLiveness)
{
    typedef std::chrono::steady_clock Clock;
    const Clock::time_point start = Clock::now();

    GarbageCollectorState state(scriptLiveness);
    state.loadedObjectCountAtStart = LoadedObjectCount();

    const Clock::time_point findStart = Clock::now();
    FindLiveObjects(state);
    const Clock::time_point findEnd = Clock::now();

    state.CreateObjectMapping();
    const Clock::time_point mappingEnd = Clock::now();

    // MarkObjects.
    const Clock::time_point markStart = Clock::now();
    ManagerContext& managers = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        if (Object* manager = managers.m_Managers[slot])
            MarkInstanceIDAsRoot(manager->GetInstanceID(), state);
    }
    // Created after the candidates are final, because its constructor sizes the local stack from
    // their number.
    GarbageCollectorThreadState thread(state);
    state.scanCounter.store((int)state.roots.size());
    if (scriptLiveness)
    {
        thread.liveness = BeginScriptLiveness(thread, (int)state.candidates.size());
        // From here until the matching call after the loop, marking must manage without allocating
        // on this thread.
        GetMemoryManager().DisallowAllocationsOnThisThread();
    }
    // Subsystems add their own roots through the thread state. These wait on the local stack until
    // the loop below drains it.
    GlobalCallbacks::Get().garbageCollectSharedAssets.Invoke(thread);
    if (scriptLiveness)
        ScriptLivenessFromStatics(thread);
    for (;;)
    {
        // fetch_sub returns the value before the subtraction, so three roots are taken as 2, 1 and
        // 0, and the next round gets -1 and stops.
        const int index = state.scanCounter.fetch_sub(1) - 1;
        if (index < 0)
        {
            // With an empty roots list the first index is already -1, and this drain alone handles
            // what the callbacks and static fields pushed.
            DrainLocalStack(thread);
            break;
        }
        MarkDependencies(thread, state.roots[index]);
        ++thread.scannedRoots;
        DrainLocalStack(thread);
    }
    if (scriptLiveness)
    {
        GetMemoryManager().ReallowAllocationsOnThisThread();
        // Has to follow the last scan, since scanning script components still uses the liveness
        // state.
        EndScriptLiveness(thread);
    }
    const Clock::time_point markEnd = Clock::now();

    // Marking is expected to leave the set of loaded objects alone. A changed count is reported,
    // but the deletion below still goes ahead.
    if (LoadedObjectCount() != state.loadedObjectCountAtStart)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
                    "crashes.");

    // DeleteObjects.
    const Clock::time_point deleteStart = Clock::now();
    dynamic_array<int> deletion(kMemTempAlloc);
    dynamic_array<int> scripts(kMemTempAlloc);
    for (const GarbageCollectorCandidate& candidate : state.candidates)
    {
        if ((candidate.word & kGarbageCollectorMarkedBit) != 0)
            continue;
        const int instanceID = candidate.object->GetInstanceID();
        deletion.push_back(instanceID);
        if (ClassOf(candidate) == ClassTraits_DizoDadurized::kClassID)
            scripts.push_back(instanceID);
    }
    // Scripts are notified before the batch delete, while the other doomed objects still exist.
    // Each is looked up again by ID, so one that has gone in the meantime is skipped.
    for (int instanceID : scripts)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object != nullptr && object->GetClassID() == ClassTraits_DizoDadurized::kClassID)
            WillUnloadScriptObject(*object);
    }
    BatchDeleteObjectInternal(deletion.data(), (int)deletion.size());
    const Clock::time_point deleteEnd = Clock::now();

    const int loadedNow = LoadedObjectCount();
    // The figure is the drop in loaded objects, not the length of the deletion list: 1200 at the
    // start and 950 now prints 250.
    printf_console("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                   state.loadedObjectCountAtStart - loadedNow, loadedNow);
    const Clock::time_point end = Clock::now();
    printf_console("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                   "DeleteObjects: %f ms)\n\n",
                   Milliseconds(end - start), Milliseconds(findEnd - findStart), Milliseconds(mappingEnd - findEnd),
                   Milliseconds(markEnd - markStart), Milliseconds(deleteEnd - deleteStart));
}
