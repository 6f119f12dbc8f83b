#pragma once

// The scripting manager: the tables of managed classes and methods that native
// code needs, resolved once per scripting domain, the two-way map between
// engine class IDs and managed classes, the runtime script registry and the
// registry of script caches. The MonoManager derives from it.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/GameManager.h"

class MonoScriptCache;

/// Managed parameter types that are not engine classes.
enum
{
    kPseudoClassIDInt32 = 100000,
    kPseudoClassIDBoolean = 100001,
    kPseudoClassIDSingle = 100002,
    /// Any parameter; never mapped to a class.
    kPseudoClassIDAnyParameter = 100003,
    kPseudoClassIDCollision = 100004,
    kPseudoClassIDCollision2D = 100007
};

/// Core-library classes and methods; valid between a fill and a clear.
struct CommonScriptingClasses
{
    MonoImage* engineImage;
    MonoClass* enumClass;
    MonoClass* iEnumerator;
    MonoClass* systemObject;
    MonoClass* intPtr;
    MonoClass* uInt16;
    MonoClass* uInt32;
    MonoClass* int16;
    MonoClass* int64;
    MonoClass* systemBoolean;
    MonoClass* multicastDelegate;
    MonoClass* hashtable;
    MonoClass* arrayList;
    MonoClass* dateTime;
    MonoClass* iDictionary;
    MonoClass* iList;
    MonoClass* systemByte;
    MonoClass* systemChar;
    MonoClass* systemInt32;
    MonoClass* systemString;
    MonoClass* floatSingle;
    MonoClass* floatSingleArray;
    MonoClass* systemDouble;
    ScriptingMethodMono iEnumerator_MoveNext;
    ScriptingMethodMono iEnumerator_Current;
    ScriptingMethodMono iDisposable_Dispose;
};

/// The engine assembly's classes and methods that native code calls; one heap
/// block built on first use and rebuilt by every fill. Missing entries are null.
struct CoreScriptingClasses
{
#define CORE_TYPE(field, suffix, className, optional) MonoClass* field;
#define CORE_METHOD(field, suffix, className, methodName, optional) ScriptingMethodMono field;
#include "Runtime/Mono/CoreScriptingClasses.inc"
#undef CORE_TYPE
#undef CORE_METHOD
    /// The direct entry of sendMouseEvents_DoSendMouseEvents (null when the
    /// runtime gives none): called every frame.
    ScriptingStaticVoidIntMethodThunk sendMouseEvents_DoSendMouseEventsThunk;
    /// The static fields in which the mouse events keep the game object under
    /// the mouse and the one the left button went down over (null when the
    /// engine assembly has no such field), their places in the class's static
    /// data of the domain of the first read (which the collector does not
    /// move), and whether the player has called the mouse events since the
    /// table was filled (before that call the class may not be initialised).
    MonoClassField* sendMouseEvents_Over;
    MonoClassField* sendMouseEvents_Pressed;
    MonoObject* const* sendMouseEventsOverPlace;
    MonoObject* const* sendMouseEventsPressedPlace;
    bool sendMouseEventsCalled;
};

/// Whether the mouse events' last call left neither a game object under the
/// mouse nor a pressed one: then a frame in which no ray can hit anything
/// would send nothing and change nothing. False before the first call and
/// where the fields cannot be read.
bool MouseEventsHoldNoObject(CoreScriptingClasses& table);

// Lookups by (assembly file name, namespace, class[, method]). The Require
// forms log what they cannot find; OptionalMethod is ScriptingModuleClasses.h's.
MonoClass* OptionalType(const char* assemblyName, const char* nameSpace, const char* className);
MonoClass* RequireType(const char* assemblyName, const char* nameSpace, const char* className);
ScriptingMethodMono RequireMethod(const char* assemblyName, const char* nameSpace, const char* className,
                                  const char* methodName);

/// Runs every module's fill (ScriptingModuleClasses.h), then fills the table.
void FillCommonScriptingClasses(CommonScriptingClasses& table);
/// Runs every module's clear, then empties the table.
void ClearCommonScriptingClasses(CommonScriptingClasses& table);
/// The core table, built (and its fill and clear registered) on first use.
CoreScriptingClasses& GetCoreScriptingClasses();
CoreScriptingClasses* GetCoreScriptingClassesPtr();
void InitializeCoreScriptingClasses();
void CleanupCoreScriptingClasses();

class ScriptingManager : public GlobalGameManager
{
public:
    typedef GlobalGameManager Super;
    typedef std::vector<std::pair<MonoClass*, int> > ClassToClassID;
    typedef std::map<int32_t, MonoScriptCache*, std::less<int32_t>,
                     stl_allocator<std::pair<const int32_t, MonoScriptCache*>, kMemScriptManager, 16> >
        ScriptCaches;

    ScriptingManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ScriptingManager() override;

    virtual void RebuildClassIDToScriptingClass();
    virtual bool IsTrustedToken(uint32_t token);

    /// The managed class of an engine class ID; null outside the table.
    MonoClass* ClassIDToScriptingClass(int classID) const;
    /// The class ID paired with a managed class; -1 when it is not there.
    int ClassIDForScriptingClass(MonoClass* klass) const;
    void AddOutOfHierarchyClassIDToScriptingClass(int classID, MonoClass* klass);
    /// A new managed object of the class, no constructor run; null for null.
    MonoObject* CreateInstance(MonoClass* klass);

    MonoScriptManager& GetMonoScriptManager() { return m_Scripts; }
    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }

    // The script cache registry, keyed by the hash of the script class ID.
    MonoScriptCache* GetMonoScriptCache(const std::string& scriptClassId);
    MonoScriptCache* GetMonoScriptCache(uint32_t hash);
    /// Registers the cache unless one of its hash is registered already; the
    /// registered cache either way (null for null).
    MonoScriptCache* RegisterScriptCache(MonoScriptCache* cache);
    /// The registered cache of the hash with one more reference, taken under
    /// the registry's lock (so that no holder's last release can delete it
    /// before the caller holds it); null when none is registered.
    MonoScriptCache* RetainRegisteredScriptCache(uint32_t hash);
    /// As RegisterScriptCache, and the cache returned carries one more
    /// reference for the caller, taken under the registry's lock.
    MonoScriptCache* RegisterAndRetainScriptCache(MonoScriptCache* cache);
    void NotifyScriptCacheRelease(uint32_t hash);
    void GetAllMonoScriptCaches(dynamic_array<MonoScriptCache*>& caches);

protected:
    MonoScriptManager m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    std::vector<MonoClass*> m_ClassIDToMonoClass;
    ScriptCaches m_ScriptCaches;
    ClassToClassID m_ScriptingClassToClassID;
    Mutex m_ScriptCachesMutex;
};

/// The manager in manager-context slot 5.
ScriptingManager& GetScriptingManager();
ScriptingManager* GetScriptingManagerPtr();

/// The process-wide data pointer of the class-ID-to-class table; null when not built.
extern MonoClass** gClassIDToClass;
