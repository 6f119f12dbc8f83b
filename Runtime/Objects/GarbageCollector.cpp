#include "Runtime/Objects/GarbageCollector.h"

#include "Runtime/Objects/BaseObject.h"

void MarkObjectAsRoot(const Object& object, GarbageCollectorThreadState& state)
{
    MarkInstanceIDAsRoot(object.GetInstanceID(), state);
}

void MarkInstanceIDAsRoot(int instanceID, GarbageCollectorThreadState& state)
{
    if (instanceID == 0)
        return;
    state.markedRoots.push_back(instanceID);
}
