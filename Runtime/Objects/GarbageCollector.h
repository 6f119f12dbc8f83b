#pragma once

// The roots side of the unused-asset collection: what object code marks. The
// collector itself (candidates, the scan of references) is not here yet; the
// state only records the instance IDs marked as roots.

#include "Runtime/Core/Containers/dynamic_array.h"

class Object;

/// One collector thread's marking state.
struct GarbageCollectorThreadState
{
    GarbageCollectorThreadState() : markedRoots(kMemGarbageCollector) {}

    /// The instance IDs entered as roots, in marking order.
    dynamic_array<int> markedRoots;
};

/// Enters the object as a root of the collection.
void MarkObjectAsRoot(const Object& object, GarbageCollectorThreadState& state);
/// Enters the object of an instance ID as a root; 0 is ignored.
void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state);
