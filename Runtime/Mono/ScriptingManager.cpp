/*
 * Resolves managed classes and methods by name, keeps them in tables and maps native class IDs to
 * managed classes and back. The core table is built on first access, then rebuilt and freed by
 * callbacks registered with the module tables. The common table must be filled before
 * RebuildClassIDToScriptingClass runs, since that takes some of its classes from there. The
 * manager also holds a registry of reference-counted script caches, shared between threads under
 * one mutex. Callers find the manager through a context slot that its constructor fills.
 */
#include "Runtime/Mono/ScriptingManager.h"

#include <algorithm>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/metadata.h>

// Exported by the runtime without a public declaration: a class's static
// data in the domain of the vtable.
extern "C" void* mono_vtable_get_static_field_data(MonoVTable* vtable);

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ManagerContext.h"

// Borrows the storage of the manager's m_ClassIDToMonoClass and owns nothing. It has to be set
// again whenever that vector is reassigned.
MonoClass** gClassIDToClass = nullptr;

// Lookups.

MonoClass* OptionalType(const char* assemblyName, const char* nameSpace, const char* className)
{
    return scripting_class_from_fullname(assemblyName, nameSpace, className);
}

// A missing type is reported but still returned as null, so callers that go on to use the class
// have to test it.
MonoClass* RequireType(const char* assemblyName, const char* nameSpace, const char* className)
{
    MonoClass* klass = OptionalType(assemblyName, nameSpace, className);
    if (klass == nullptr)
        ScriptingErrorObject(Format("Unable to find type [%s]%s.%s", assemblyName, nameSpace, className), 0);
    return klass;
}

ScriptingMethodMono RequireMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName)
{
    // As with types, a missing method is reported and the null method is returned.
    ScriptingMethodMono method = OptionalMethod(assemblyName, nameSpace, className, methodName);
    if (method.IsNull())
        ScriptingErrorObject(
            Format("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, nameSpace, className), 0);
    return method;
}

// Module tables.

namespace
{
// Null before the first build and after a clean-up; the next access builds the table again.
CoreScriptingClasses* gCoreScriptingClasses = nullptr;
// Stays true across clean-ups, so that a later lazy build does not register the callbacks a second
// time.
bool gCoreCallbacksRegistered = false;

std::string EngineNameSpace(const char* suffix)
{
    // An empty suffix means the engine namespace itself. Without this case the name would end in a
    // dot and no class would be found.
    if (suffix[0] == 0)
        return kEngineNameSpace;
    return std::string(kEngineNameSpace) + "." + suffix;
}
}

void FillCommonScriptingClasses(CommonScriptingClasses& table)
{
    // Comes before the core classes are read below, because the registered callbacks replace the
    // core table. On the first fill none is registered yet and the getter builds the table.
    FillModuleScriptingClasses();

    MonoClass* engineObject = GetCoreScriptingClasses().object;
    table.engineImage = engineObject != nullptr ? scripting_class_get_image(engineObject) : nullptr;

    const char* corlib = kCorLibAssemblyName;
    // A type that cannot be found is reported and leaves its entry null, and the remaining
    // look-ups still run.
    table.iEnumerator = RequireType(corlib, "System.Collections", "IEnumerator");
    table.systemObject = RequireType(corlib, "System", "Object");
    table.systemString = RequireType(corlib, "System", "String");
    table.systemInt32 = RequireType(corlib, "System", "Int32");
    table.floatSingle = RequireType(corlib, "System", "Single");
    table.systemDouble = RequireType(corlib, "System", "Double");
    table.systemByte = RequireType(corlib, "System", "Byte");
    table.systemChar = RequireType(corlib, "System", "Char");
    table.intPtr = RequireType(corlib, "System", "IntPtr");
    table.uInt16 = RequireType(corlib, "System", "UInt16");
    table.uInt32 = RequireType(corlib, "System", "UInt32");
    table.int16 = RequireType(corlib, "System", "Int16");
    table.int64 = RequireType(corlib, "System", "Int64");
    table.systemBoolean = RequireType(corlib, "System", "Boolean");
    table.multicastDelegate = RequireType(corlib, "System", "MulticastDelegate");
    table.hashtable = RequireType(corlib, "System.Collections", "Hashtable");
    table.arrayList = RequireType(corlib, "System.Collections", "ArrayList");
    table.iList = RequireType(corlib, "System.Collections", "IList");
    table.iDictionary = RequireType(corlib, "System.Collections", "IDictionary");
    table.dateTime = RequireType(corlib, "System", "DateTime");

    // These are the interfaces' abstract declarations, so invoking one on an object first needs
    // the object's own implementation.
    table.iEnumerator_MoveNext = RequireMethod(corlib, "System.Collections", "IEnumerator", "MoveNext");
    table.iEnumerator_Current = RequireMethod(corlib, "System.Collections", "IEnumerator", "get_Current");
    table.iDisposable_Dispose = RequireMethod(corlib, "System", "IDisposable", "Dispose");

    table.enumClass = mono_get_enum_class();
    // Rank 1, the class of float[]. It is derived from the element class and so has to follow that
    // look-up.
    table.floatSingleArray = table.floatSingle != nullptr ? scripting_array_class_get(table.floatSingle, 1) : nullptr;
}

void ClearCommonScriptingClasses(CommonScriptingClasses& table)
{
    ClearModuleScriptingClasses();
    // The entries refer to classes and methods that the runtime owns, so resetting them to null is
    // enough and nothing is freed.
    std::memset(static_cast<void*>(&table), 0, sizeof(table));
}

namespace
{
bool IsPlainStaticReference(MonoClassField* field)
{
    if (field == nullptr || (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) == 0)
        return false;
    // MONO_TYPE_CLASS excludes value types, whose storage is not an object pointer. Strings,
    // arrays, System.Object and generic instances have codes of their own and are refused too.
    const int type = mono_type_get_type(mono_field_get_type(field));
    return type == MONO_TYPE_CLASS;
}
}

void InitializeCoreScriptingClasses()
{
    CoreScriptingClasses* table = static_cast<CoreScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(CoreScriptingClasses), 16));
    // The allocation is not initialised. Zeroing it makes the cached static field addresses and
    // the called flag start out empty for each new table.
    std::memset(static_cast<void*>(table), 0, sizeof(*table));
    const char* engine = kEngineAssemblyName;
// The included list expands through these two macros into one assignment per entry. Optional
// entries stay null silently, while required ones report an error. The temporary namespace string
// lives until the end of the statement, so its c_str() is valid during the look-up.
#define CORE_TYPE(field, suffix, className, optional)                                                        \
    table->field = (optional) ? OptionalType(engine, EngineNameSpace(suffix).c_str(), className)              \
                              : RequireType(engine, EngineNameSpace(suffix).c_str(), className);
#define CORE_METHOD(field, suffix, className, methodName, optional)                                          \
    table->field = (optional) ? OptionalMethod(engine, EngineNameSpace(suffix).c_str(), className, methodName) \
                              : RequireMethod(engine, EngineNameSpace(suffix).c_str(), className, methodName);
#include "Runtime/Mono/CoreScriptingClasses.inc"
#undef CORE_TYPE
#undef CORE_METHOD
    table->sendMouseEvents_DoSendMouseEventsThunk =
        scripting_method_get_static_void_int_thunk(table->sendMouseEvents_DoSendMouseEvents);
    if (!table->sendMouseEvents_DoSendMouseEvents.IsNull())
    {
        // Read only as plain static fields of a class type.
        MonoClass* mouseEvents = mono_method_get_class(table->sendMouseEvents_DoSendMouseEvents.method);
        table->sendMouseEvents_Over = mono_class_get_field_from_name(mouseEvents, "s_Over");
        table->sendMouseEvents_Pressed = mono_class_get_field_from_name(mouseEvents, "s_Pressed");
        // The two fields are kept or dropped together, since the check that uses them needs both.
        if (!IsPlainStaticReference(table->sendMouseEvents_Over) || !IsPlainStaticReference(table->sendMouseEvents_Pressed))
            table->sendMouseEvents_Over = table->sendMouseEvents_Pressed = nullptr;
    }
    // The old table is freed once the new one is complete. References obtained from
    // GetCoreScriptingClasses before a rebuild are invalid from here on.
    CleanupCoreScriptingClasses();
    gCoreScriptingClasses = table;
}

// Reads the two static fields straight from the class's static data, without a managed call. True
// means that both are known to be null; false can also mean that this could not be found out.
bool MouseEventsHoldNoObject(CoreScriptingClasses& table)
{
    if (!table.sendMouseEventsCalled || table.sendMouseEvents_Over == nullptr || table.sendMouseEvents_Pressed == nullptr)
        return false;
    // The addresses are worked out once, as the start of the static data plus the field's offset,
    // and kept in the table. They belong to the domain that was current at that moment.
    if (table.sendMouseEventsOverPlace == nullptr)
    {
        MonoDomain* domain = mono_domain_get();
        MonoVTable* vtable =
            domain != nullptr ? mono_class_vtable(domain, mono_method_get_class(table.sendMouseEvents_DoSendMouseEvents.method))
                              : nullptr;
        char* statics = vtable != nullptr ? static_cast<char*>(mono_vtable_get_static_field_data(vtable)) : nullptr;
        if (statics == nullptr)
            return false;
        table.sendMouseEventsOverPlace =
            reinterpret_cast<MonoObject* const*>(statics + mono_field_get_offset(table.sendMouseEvents_Over));
        table.sendMouseEventsPressedPlace =
            reinterpret_cast<MonoObject* const*>(statics + mono_field_get_offset(table.sendMouseEvents_Pressed));
    }
    // The places are cached but their contents are read afresh on each call, because scripts
    // change them.
    return *table.sendMouseEventsOverPlace == nullptr && *table.sendMouseEventsPressedPlace == nullptr;
}

void CleanupCoreScriptingClasses()
{
    if (gCoreScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gCoreScriptingClasses);
    gCoreScriptingClasses = nullptr;
}

CoreScriptingClasses* GetCoreScriptingClassesPtr()
{
    // Also reached after a clean-up, so holding on to the returned pointer is no substitute for
    // calling this again.
    if (gCoreScriptingClasses == nullptr)
    {
        InitializeCoreScriptingClasses();
        // Registered once: later fills rebuild the table and clears free it.
        if (!gCoreCallbacksRegistered)
        {
            gCoreCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeCoreScriptingClasses, &CleanupCoreScriptingClasses);
        }
    }
    return gCoreScriptingClasses;
}

CoreScriptingClasses& GetCoreScriptingClasses()
{
    return *GetCoreScriptingClassesPtr();
}

// The manager.

ScriptingManager::ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    std::memset(static_cast<void*>(&m_CommonClasses), 0, sizeof(m_CommonClasses));
    // From here on GetScriptingManagerPtr returns this object; a manager constructed later takes
    // over the slot.
    SetManagerPtrInContext(ManagerContext::kMonoManager, this);
}

ScriptingManager::~ScriptingManager()
{
    // A manager destroyed without its clean-up leaves no dangling slot behind.
    if (GetManagerPtrFromContext(ManagerContext::kMonoManager) == this)
        SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
}

bool ScriptingManager::IsTrustedToken(uint32_t)
{
    return false;
}

MonoClass* ScriptingManager::ClassIDToScriptingClass(int classID) const
{
    // Outside the table (also a negative ID) there is no class.
    if (classID < 0 || (size_t)classID >= m_ClassIDToMonoClass.size())
        return nullptr;
    // Still null when neither the class nor an ancestor has a managed counterpart.
    return m_ClassIDToMonoClass[(size_t)classID];
}

int ScriptingManager::ClassIDForScriptingClass(MonoClass* klass) const
{
    // A binary search, which relies on the order that RebuildClassIDToScriptingClass sets up. If a
    // class were listed with several IDs, the lowest would be found, since the pairs are sorted by
    // class and then by ID.
    ClassToClassID::const_iterator found =
        std::lower_bound(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end(), klass,
                         [](const std::pair<MonoClass*, int>& entry, MonoClass* key) { return entry.first < key; });
    if (found == m_ScriptingClassToClassID.end() || found->first != klass)
        return -1;
    return found->second;
}

// Appends without keeping the order, so the map has to be sorted again before the next look-up. A
// null class is ignored.
void ScriptingManager::AddOutOfHierarchyClassIDToScriptingClass(int classID, MonoClass* klass)
{
    if (klass != nullptr)
        m_ScriptingClassToClassID.push_back(std::make_pair(klass, classID));
}

MonoObject* ScriptingManager::CreateInstance(MonoClass* klass)
{
    return klass != nullptr ? scripting_object_new(klass) : nullptr;
}

namespace
{
// Searched in this order, so the first namespace with a suitable class wins.
const char* const kTwinNameSpaces[] = {"OrvelEngine", "OrvelEngine.Audio", "OrvelEngine.Experimental.Director"};

/// The engine assembly's class of that name in the engine namespaces, when it
/// derives from base (or is base); null otherwise.
MonoClass* FindManagedTwin(const char* name, MonoClass* base)
{
    for (const char* nameSpace : kTwinNameSpaces)
    {
        MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, nameSpace, name);
        // A class that has the name but not the base is passed over and the next namespace is
        // tried. With a null base nothing matches.
        if (klass != nullptr && base != nullptr && scripting_class_is_subclass_of(klass, base))
            return klass;
    }
    return nullptr;
}

// Makes no demand on the base class, for the classes that are mapped although they lie outside the
// engine object hierarchy.
MonoClass* FindInEngineNameSpaces(const char* name)
{
    for (const char* nameSpace : kTwinNameSpaces)
        if (MonoClass* klass = scripting_class_from_fullname(kEngineAssemblyName, nameSpace, name))
            return klass;
    return nullptr;
}
}

void ScriptingManager::RebuildClassIDToScriptingClass()
{
    dynamic_array<ClassIDType> classIDs;
    Object::FindAllDerivedClasses(0, classIDs, false);
    int largest = 0;
    for (ClassIDType classID : classIDs)
        largest = std::max(largest, (int)classID);

    // The table is indexed by class ID, so it needs one entry more than the largest: a largest ID
    // of 5 gives six entries, 0 to 5. IDs that no class uses stay null.
    m_ClassIDToMonoClass.assign((size_t)largest + 1, nullptr);
    // The assignment above may have moved the storage, so the global pointer is renewed at once.
    gClassIDToClass = m_ClassIDToMonoClass.data();
    m_ScriptingClassToClassID.clear();

    MonoClass* base = scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, "Object");
    for (ClassIDType classID : classIDs)
    {
        // The nearest represented class among the class and its ancestors.
        for (int current = classID;; current = Object::GetSuperClassID(current))
        {
            // A native class without a managed twin takes over that of its closest ancestor. The
            // walk ends at class ID 0, and if nothing was found the entry stays null.
            if (MonoClass* twin = FindManagedTwin(Object::ClassIDToString(current), base))
            {
                m_ClassIDToMonoClass[(size_t)classID] = twin;
                break;
            }
            if (current == 0)
                break;
        }
        // The way back accepts an exact twin alone. Otherwise a native class that borrowed its
        // parent's managed class above would also claim that class here.
        if (MonoClass* own = FindManagedTwin(Object::ClassIDToString(classID), base))
        {
            m_ScriptingClassToClassID.push_back(std::make_pair(own, (int)classID));
            scripting_class_set_orvelclassinformation(own, classID, Object::IsClassIDSealed(classID));
        }
    }

    AddOutOfHierarchyClassIDToScriptingClass(kPseudoClassIDCollision, FindInEngineNameSpaces("Collision"));
    AddOutOfHierarchyClassIDToScriptingClass(kPseudoClassIDCollision2D, FindInEngineNameSpaces("Collision2D"));
    // These three come from the common table. If it has not been filled they are null and are left
    // out of the map.
    AddOutOfHierarchyClassIDToScriptingClass(kPseudoClassIDBoolean, m_CommonClasses.systemBoolean);
    AddOutOfHierarchyClassIDToScriptingClass(kPseudoClassIDInt32, m_CommonClasses.systemInt32);
    AddOutOfHierarchyClassIDToScriptingClass(kPseudoClassIDSingle, m_CommonClasses.floatSingle);

    // Sorting serves the binary search in ClassIDForScriptingClass and brings equal pairs
    // together, which std::unique needs to remove them.
    std::sort(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end());
    m_ScriptingClassToClassID.erase(std::unique(m_ScriptingClassToClassID.begin(), m_ScriptingClassToClassID.end()),
                                    m_ScriptingClassToClassID.end());
}

// Script cache registry. The loading thread resolves scripts too: one mutex
// keeps its operations apart.

MonoScriptCache* ScriptingManager::GetMonoScriptCache(const std::string& scriptClassId)
{
    // The registry is keyed by the hash alone and does not compare the ID strings.
    return GetMonoScriptCache(GenerateMonoScriptCacheHash(scriptClassId));
}

MonoScriptCache* ScriptingManager::GetMonoScriptCache(uint32_t hash)
{
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    ScriptCaches::iterator found = m_ScriptCaches.find((int32_t)hash);
    // No reference is added for the caller. Code that keeps the cache takes one through
    // RetainRegisteredScriptCache.
    return found != m_ScriptCaches.end() ? found->second : nullptr;
}

MonoScriptCache* ScriptingManager::RegisterScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return nullptr;
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    // A new hash first gets a null entry, which the cache then fills. The first cache registered
    // for a hash stays, so callers must go on with the returned one, which may not be the one they
    // passed.
    MonoScriptCache*& entry = m_ScriptCaches[(int32_t)cache->scriptClassHash];
    if (entry == nullptr)
        entry = cache;
    return entry;
}

MonoScriptCache* ScriptingManager::RetainRegisteredScriptCache(uint32_t hash)
{
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    ScriptCaches::iterator found = m_ScriptCaches.find((int32_t)hash);
    if (found == m_ScriptCaches.end() || found->second == nullptr)
        return nullptr;
    // The registry's reference is still there (a release that leaves it the
    // last one lets it go under this lock), so the count is at least one.
    found->second->refCount.fetch_add(1);
    return found->second;
}

// Registering and retaining happen under one lock. As two calls they would leave a gap in which
// another thread could release the cache.
MonoScriptCache* ScriptingManager::RegisterAndRetainScriptCache(MonoScriptCache* cache)
{
    if (cache == nullptr)
        return nullptr;
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    MonoScriptCache*& entry = m_ScriptCaches[(int32_t)cache->scriptClassHash];
    if (entry == nullptr)
        entry = cache;
    // The reference goes to the cache in the registry; if another was registered earlier, the
    // passed one gets none.
    entry->refCount.fetch_add(1);
    return entry;
}

void ScriptingManager::NotifyScriptCacheRelease(uint32_t hash)
{
    MonoScriptCache* released = nullptr;
    {
        Mutex::AutoLock lock(m_ScriptCachesMutex);
        ScriptCaches::iterator found = m_ScriptCaches.find((int32_t)hash);
        // A count of 2 or more means that someone besides the registry still holds the cache. At 1
        // the registry's reference is the last, and since retaining needs this lock too, no new
        // holder can appear before the entry is erased.
        if (found == m_ScriptCaches.end() || found->second == nullptr || found->second->GetRefCount() >= 2)
            return;
        released = found->second;
        // The entry goes before the release, so no look-up can find a cache that is being deleted.
        // The release itself runs after the lock is dropped, which keeps the deletion out of the
        // locked section.
        m_ScriptCaches.erase(found);
    }
    // The registry's own reference; the last one deletes the cache.
    released->Release();
}

void ScriptingManager::GetAllMonoScriptCaches(dynamic_array<MonoScriptCache*>& caches)
{
    Mutex::AutoLock lock(m_ScriptCachesMutex);
    // Appends to what the caller's array already holds. The pointers carry no added reference.
    caches.reserve(caches.size() + m_ScriptCaches.size());
    for (ScriptCaches::const_iterator it = m_ScriptCaches.begin(); it != m_ScriptCaches.end(); ++it)
        caches.push_back(it->second);
}

ScriptingManager& GetScriptingManager()
{
    // Needs a manager in the context; code that may run before or after its lifetime should test
    // GetScriptingManagerPtr for null instead.
    return *GetScriptingManagerPtr();
}

ScriptingManager* GetScriptingManagerPtr()
{
    return static_cast<ScriptingManager*>(GetManagerPtrFromContext(ManagerContext::kMonoManager));
}
