/*
 * Implements the per-object part of Object: the packed flags word, the link to the managed
 * wrapper, the event list and the default virtual operations. The flag setters each rewrite their
 * own bits of m_Flags and keep the rest. The wrapper link is either strong, with handle and cached
 * pointer both set, or weak, with a handle but no cached pointer; SetupWeakHandle and
 * RevertWeakHandle move between the two through SetCachedScriptingObject. Event calls go to the
 * event manager, with m_EventIndex as the head of this object's list.
 */
#include "Runtime/Objects/BaseObject.h"

#include "Runtime/MonoTypes/ScriptingGCHandle.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Objects/EventManager.h"

static bool gDisableImmediateDestruction = false;

// Only the memory label is set in the flags word, so the class ID reads 0 until SetCachedClassID
// runs.
Object::Object(MemLabelIdentifier label, ObjectCreationMode /*mode*/)
    : m_InstanceID(0)
    , m_Flags((uint32_t)label & kMemLabelMask)
    , m_EventIndex(nullptr)
    , m_ScriptingGCHandle(0)
    , m_CachedScriptingObject(nullptr)
{
}

Object::~Object()
{
}

void Object::MainThreadCleanup() {}
void Object::AwakeFromLoad(AwakeFromLoadMode /*mode*/) {}
void Object::AwakeFromLoadThreaded() {}
void Object::CheckConsistency() {}
void Object::Reset() {}
void Object::SmartReset() {}

const char* Object::GetName() const
{
    return "";
}

void Object::SetName(const char* /*name*/) {}

bool Object::ShouldIgnoreInGarbageDependencyTracking()
{
    return false;
}

void Object::SetHideFlags(int flags)
{
    // Clears bits 14 to 19 before setting them; flags of 0x41 are stored as 0x01, as only six bits
    // are kept.
    m_Flags = (m_Flags & ~(kHideFlagsMask << kHideFlagsShift)) | (((uint32_t)flags & kHideFlagsMask) << kHideFlagsShift);
}

size_t Object::GetRuntimeMemorySize() const
{
    return 0;
}

int Object::GetClassIDVirtualInternal() const
{
    return 0;
}

bool Object::GetNeedsPerObjectTypeTree() const
{
    return false;
}

#define ORVEL_OBJECT_DEFINE_REDIRECT(unused, kind, overridable) \
    void Object::VirtualRedirectTransfer(kind& transfer) { Transfer(transfer); }
ORVEL_TRANSFER_KINDS(ORVEL_OBJECT_DEFINE_REDIRECT, unused)
#undef ORVEL_OBJECT_DEFINE_REDIRECT

void Object::SetIsPersistent(bool persistent)
{
    if (persistent)
        m_Flags |= kPersistentBit;
    else
        m_Flags &= ~kPersistentBit;
}

void Object::SetTemporaryFlags(int flags)
{
    m_Flags = (m_Flags & ~(kTemporaryFlagsMask << kTemporaryFlagsShift)) |
              (((uint32_t)flags & kTemporaryFlagsMask) << kTemporaryFlagsShift);
}

void Object::SetCachedClassID(ClassIDType classID)
{
    // Keeps the low 21 bits and replaces everything above. The 11 bits left hold IDs up to 2047,
    // well over kMaxClassIDCount.
    m_Flags = (m_Flags & ((1u << kClassIDShift) - 1)) | ((uint32_t)classID << kClassIDShift);
}

const char* Object::GetClassName() const
{
    return ClassIDToString(GetClassID());
}

void Object::SetCachedScriptingObject(MonoObject* object)
{
    if (object != nullptr)
    {
        m_ScriptingGCHandle = scripting_gchandle_new(object);
        // Published last: a thread that sees the wrapper sees its handle.
        __atomic_store_n(&m_CachedScriptingObject, object, __ATOMIC_RELEASE);
        return;
    }
    // An object with only a weak handle also returns here, and its handle stays allocated for the
    // caller to free.
    if (m_CachedScriptingObject == nullptr)
        return;
    // The wrapper's back pointer is cleared while the strong handle still keeps the wrapper alive.
    Scripting::SetCachedPtrOnScriptingWrapper(m_CachedScriptingObject, nullptr);
    scripting_gchandle_free(m_ScriptingGCHandle);
    m_ScriptingGCHandle = 0;
    __atomic_store_n(&m_CachedScriptingObject, (MonoObject*)nullptr, __ATOMIC_RELEASE);
}

void Object::SetupWeakHandle()
{
    if (m_ScriptingGCHandle == 0)
        return;
    // The weak handle is made before the strong one is freed; otherwise the wrapper could be
    // collected in between.
    ScriptingGCHandle weak = scripting_gchandle_weak_new(scripting_gchandle_get_target(m_ScriptingGCHandle));
    SetCachedScriptingObject(nullptr);
    // Already weak: nothing was cached, so the old weak handle is still here.
    if (m_ScriptingGCHandle != 0)
        scripting_gchandle_free(m_ScriptingGCHandle);
    m_ScriptingGCHandle = weak;
}

bool Object::RevertWeakHandle()
{
    if (m_ScriptingGCHandle == 0)
        return false;
    MonoObject* target = scripting_gchandle_get_target(m_ScriptingGCHandle);
    // Freed first because SetCachedScriptingObject overwrites m_ScriptingGCHandle without freeing
    // the old value.
    scripting_gchandle_free(m_ScriptingGCHandle);
    m_ScriptingGCHandle = 0;
    if (target == nullptr)
        return false;
    SetCachedScriptingObject(target);
    return true;
}

void Object::AddEvent(EventCallback* callback, void* userData)
{
    // The list head can change when an entry is added or removed, so the returned head must be
    // stored back.
    m_EventIndex = GetEventManager().AddEvent(m_EventIndex, callback, userData);
}

void Object::RemoveEvent(EventCallback* callback, void* userData)
{
    m_EventIndex = GetEventManager().RemoveEvent(m_EventIndex, callback, userData);
}

bool Object::HasEvent(EventCallback* callback, const void* userData) const
{
    return EventManager::HasEvent(m_EventIndex, callback, userData);
}

void Object::InvokeEvent(int eventCode)
{
    GetEventManager().InvokeEvent(m_EventIndex, this, eventCode);
}

void SetDisableImmediateDestruction(bool disable)
{
    gDisableImmediateDestruction = disable;
}

bool GetDisableImmediateDestruction()
{
    return gDisableImmediateDestruction;
}

int GetObjectInstanceID(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
