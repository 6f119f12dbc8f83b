/*
 * Takes an object out of the engine's shared state and then frees it, with both steps run back to
 * back. The entry points differ in what they tell the persistent manager beforehand: nothing, to
 * destroy the file's record as well, or to forget the mapping only.
 */
#include "Runtime/Objects/ObjectDestruction.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialize/PersistentManager.h"

static void (*gDestroyedCallback)(int instanceID) = nullptr;
static bool gSceneObjectsLeftToProcessExit = false;

bool AreSceneObjectsLeftToProcessExit()
{
    return gSceneObjectsLeftToProcessExit;
}

void SetSceneObjectsLeftToProcessExit(bool left)
{
    gSceneObjectsLeftToProcessExit = left;
}

void Object::RegisterDestroyedCallback(void (*callback)(int instanceID))
{
    gDestroyedCallback = callback;
}

void delete_object_internal_step1(Object* object)
{
    if (object->m_EventIndex != nullptr)
    {
        // Sent while the ID and the map entry still stand, so a listener can still look the object
        // up.
        object->InvokeEvent(Object::kWillDestroyEvent);
        GetEventManager().RemoveEvent(object->m_EventIndex);
        object->m_EventIndex = nullptr;
    }

    const int instanceID = object->m_InstanceID;
    InstanceIdToObjectPtrHashMap* map = Object::ms_IDToPointer;
    if (map != nullptr && !InstanceIdToObjectPtrHashMap::IsReservedKey(instanceID))
    {
        // Only the object's own entry goes: an object that was never entered
        // (made on the loading thread) leaves another holder of its ID alone.
        InstanceIdToObjectPtrHashMap::iterator found = map->find(instanceID);
        if (found != map->end() && found->second == object)
            map->erase(found);
    }

    // The map no longer leads to this object here, but its memory and its ID are still intact.
    if (gDestroyedCallback != nullptr)
        gDestroyedCallback(instanceID);

    object->MainThreadCleanup();
    object->m_InstanceID = 0;

    if (object->m_CachedScriptingObject != nullptr)
    {
        // The wrapper is reached through the cached link, so its ID is zeroed before the link is
        // dropped.
        Scripting::SetInstanceIDOnScriptingWrapper(object->m_CachedScriptingObject, 0);
        object->SetCachedScriptingObject(nullptr);
    }
}

void delete_object_internal_step2(Object* object)
{
    // Read first because the free needs the label and the object's fields are gone after the
    // destructor.
    const MemLabelIdentifier label = object->GetMemoryLabel();
    object->~Object();
    free_alloc_internal(object, label);
}

void delete_object_internal(Object* object)
{
    if (object == nullptr)
        return;
    delete_object_internal_step1(object);
    delete_object_internal_step2(object);
}

void UnloadObject(Object* object)
{
    if (object == nullptr)
        return;
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
    {
        // Has to precede the deletion, since step 1 sets the instance ID to 0.
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    }
    LockObjectCreation();
    delete_object_internal(object);
    UnlockObjectCreation();
}

void DestroyWithoutLoadingButDontDestroyFromFile(int instanceID)
{
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->MakeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    LockObjectCreation();
    // The lookup lies inside the lock, so the object can't leave the map between being found and
    // being deleted. An ID with no live object gives null, which is ignored.
    delete_object_internal(Object::IDToPointer(instanceID));
    UnlockObjectCreation();
}
