/*
 * Looks up the instance ID in memory first, reads the object from persistent storage on a miss,
 * then checks its class.
 */
#include "Runtime/Lighting/ObjectReference.h"

#include "Runtime/Objects/ObjectLookup.h"

Object* ResolveObjectOfClass(int instanceID, int classID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    return object != nullptr && object->IsDerivedFrom(classID) ? object : nullptr;
}
