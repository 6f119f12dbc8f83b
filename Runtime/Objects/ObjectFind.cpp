// Finding classes by derivation and live objects by class. The object finds
// walk the instance-ID map without the creation mutex, on the main thread.

#include <algorithm>
#include <cstdarg>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/BaseObjectManager.h"
#include "Runtime/Objects/InstanceIDMap.h"

// Appends to out in the registry's iteration order and keeps what out already holds. Without a
// registry nothing is added.
void Object::FindAllDerivedClasses(ClassIDType base, dynamic_array<ClassIDType>& out, bool onlyNonAbstract)
{
    ClassRecordMap* records = BaseObjectManager::ms_ClassRecords;
    if (records == nullptr)
        return;
    for (ClassRecordMap::const_iterator it = records->begin(); it != records->end(); ++it)
    {
        if (!IsDerivedFromClassID(it->first, base))
            continue;
        if (onlyNonAbstract && it->second.isAbstract)
            continue;
        out.push_back(it->first);
    }
}

namespace
{
/// Calls visit(object) for every live object whose class matches, in map order.
template<class Matches, class Visit>
void ForEachLiveObject(Matches matches, Visit visit)
{
    // No map means no live objects, so nothing is visited. The visit callback must not create or
    // destroy objects, because that changes the map during the walk.
    if (InstanceIdToObjectPtrHashMap* map = Object::ms_IDToPointer)
    {
        ForEachMappedObject(*map, [&](int, Object* object) {
            if (matches(object->GetClassID()))
                visit(object);
            // True keeps the walk going; FindAnyObjectOfType uses the opposite answer to stop it.
            return true;
        });
    }
}

/// Gathers the -1-terminated class IDs of a variable argument list.
void GatherClassIDs(dynamic_array<ClassIDType>& classIDs, ClassIDType first, va_list args)
{
    // Only the -1 ends the list, so callers must pass it. Arguments 1, 4, -1 gather {1, 4}; a
    // first ID of -1 gathers nothing and reads no further argument.
    for (ClassIDType classID = first; classID != -1; classID = va_arg(args, ClassIDType))
        classIDs.push_back(classID);
}

bool DerivesFromAny(ClassIDType classID, const dynamic_array<ClassIDType>& classIDs)
{
    // The first match decides, so an object is reported once even when the list names both its
    // class and a base of it.
    for (size_t i = 0; i < classIDs.size(); ++i)
    {
        if (Object::IsDerivedFromClassID(classID, classIDs[i]))
            return true;
    }
    return false;
}
}

void Object::FindObjectsOfType(ClassIDType classID, dynamic_array<Object*>& out, bool sorted)
{
    // Marks where the new results begin: if out already holds 3 entries, sorting starts at index 3
    // and those 3 keep their places.
    const size_t start = out.size();
    ForEachLiveObject([classID](ClassIDType objectClass) { return IsDerivedFromClassID(objectClass, classID); },
                      [&out](Object* object) { out.push_back(object); });
    if (sorted)
    {
        // Map order isn't meaningful to callers; ascending instance IDs give a repeatable one,
        // with negative IDs first.
        std::sort(out.begin() + start, out.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
}

void Object::FindInstanceIDsOfType(ClassIDType classID, dynamic_array<int>& out, bool sorted)
{
    const size_t start = out.size();
    ForEachLiveObject([classID](ClassIDType objectClass) { return IsDerivedFromClassID(objectClass, classID); },
                      [&out](Object* object) { out.push_back(object->GetInstanceID()); });
    if (sorted)
        std::sort(out.begin() + start, out.end());
}

void Object::FindObjectsOfTypes(dynamic_array<Object*>& out, ClassIDType first, ...)
{
    dynamic_array<ClassIDType> classIDs(kMemTempAlloc);
    va_list args;
    va_start(args, first);
    // The list is used up by this call and may only be passed to va_end afterwards.
    GatherClassIDs(classIDs, first, args);
    va_end(args);
    ForEachLiveObject([&classIDs](ClassIDType objectClass) { return DerivesFromAny(objectClass, classIDs); },
                      [&out](Object* object) { out.push_back(object); });
}

// Collects IDs as FindObjectsOfTypes collects objects: appended, in map order and without a
// sorting option.
void Object::FindInstanceIDsOfTypes(dynamic_array<int>& out, ClassIDType first, ...)
{
    dynamic_array<ClassIDType> classIDs(kMemTempAlloc);
    va_list args;
    va_start(args, first);
    GatherClassIDs(classIDs, first, args);
    va_end(args);
    ForEachLiveObject([&classIDs](ClassIDType objectClass) { return DerivesFromAny(objectClass, classIDs); },
                      [&out](Object* object) { out.push_back(object->GetInstanceID()); });
}

// A walk that reaches the end returns true, which the negation turns into false for "none found";
// a missing map gives the same answer.
bool Object::FindAnyObjectOfType(ClassIDType classID)
{
    InstanceIdToObjectPtrHashMap* map = ms_IDToPointer;
    if (map == nullptr)
        return false;
    // The walk stops at the first match (it returns false there).
    return !ForEachMappedObject(*map, [classID](int, Object* object) {
        return !IsDerivedFromClassID(object->GetClassID(), classID);
    });
}
