#pragma once

// The collection of unused assets: a mark-and-sweep over the loaded objects
// whose roots are the run-time components, the global managers, objects
// flagged to stay, the roots that subsystems register and, with script
// liveness, what managed code still reaches. What nothing reachable refers to
// is deleted through the batch delete.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

class Object;
class GarbageCollectorThreadState;
struct GarbageCollectorMapping;
struct MonoLivenessState;

/// One loaded object as the collector sees it.
struct GarbageCollectorCandidate
{
    Object* object;
    /// Bits 0-28 class ID, 29 marked, 30 persistent, 31 hide flag 32.
    uint32_t word;
};

enum
{
    kGarbageCollectorClassIDMask = (1u << 29) - 1,
    kGarbageCollectorMarkedBit = 1u << 29,
    kGarbageCollectorPersistentBit = 1u << 30,
    kGarbageCollectorHideFlagBit = 1u << 31
};

/// The state of one collection.
class GarbageCollectorState
{
public:
    explicit GarbageCollectorState(bool scriptLiveness);
    ~GarbageCollectorState();
    GarbageCollectorState(const GarbageCollectorState&) = delete;
    GarbageCollectorState& operator=(const GarbageCollectorState&) = delete;

    /// Appends an unmarked candidate for object.
    void AddCandidate(Object* object);
    /// Enters every unmarked candidate's instance ID in the map (sized for twice the candidates).
    void CreateObjectMapping();
    /// The candidate index of an instance ID in the map; -1 when absent.
    int FindCandidateIndex(int instanceID) const;
    /// Sets the marked bit; true when the candidate's references are to be scanned.
    bool Mark(int index);

    dynamic_array<GarbageCollectorCandidate> candidates;
    /// Candidate indices still to be scanned.
    dynamic_array<int> roots;
    std::atomic<int> scanCounter;
    GarbageCollectorMapping* mapping;
    int loadedObjectCountAtStart;
    bool scriptLiveness;
};

/// The reference callback of the scan: marks each referenced object.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(GarbageCollectorThreadState& state) : m_State(state) {}
    int GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags) override;

private:
    GarbageCollectorThreadState& m_State;
};

/// One scanning thread's state.
class GarbageCollectorThreadState
{
public:
    explicit GarbageCollectorThreadState(GarbageCollectorState& state);

    MonoLivenessState* liveness;
    GarbageCollectorState& state;
    /// Candidate indices marked by this thread and still to be scanned.
    dynamic_array<int> localStack;
    int scannedRoots;
    GenericSlowGarbageCollector functor;
    RemapPPtrTransfer transfer;
};

/// Runs one collection; scriptLiveness keeps what managed code reaches.
void GarbageCollectSharedAssets(bool scriptLiveness);

/// Mark one object as reachable: the state forms push onto the roots list,
/// the thread forms onto the thread's local stack. 0, unknown IDs and objects
/// marked already are ignored; a null object is ignored.
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorState& state);
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state);
void MarkObjectAsRoot(const Object& object, GarbageCollectorThreadState& state);
void MarkObjectAsRoot(const Object* object, GarbageCollectorThreadState& state);

/// Scans one reachable candidate's references.
void MarkDependencies(GarbageCollectorThreadState& state, int index);

/// Whether the collector never scans the references of objects of exactly this class.
bool IsClassIgnoredInGarbageDependencyTracking(int classID);

/// Marks the fields of a class that the collector reads directly (materials,
/// mesh renderers, mesh filters, box and mesh colliders); registered by the
/// module that owns the class. The collector marks the game object itself.
typedef void (*GarbageCollectorMarkFieldsFunction)(Object& object, GarbageCollectorThreadState& state);
void RegisterGarbageCollectorMarkFields(int classID, GarbageCollectorMarkFieldsFunction function);

/// Managed-liveness report callback: marks the engine objects of the wrappers.
void RegisterFilteredObjectCallback(void** wrappers, int count, void* threadState);
void OnWorldStarted();
void OnWorldStopped();

/// Only reports that it needs the memory profiler.
void CalculateAllObjectReferences(dynamic_array<Object*>& objects, dynamic_array<const char*>& classNames,
                                  dynamic_array<int>& sizes, dynamic_array<int>& references);
