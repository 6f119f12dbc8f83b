#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Serialize/AwakeFromLoadMode.h"
#include "Runtime/Serialize/TransferKinds.h"

struct EventEntry;
class InstanceIdToObjectPtrHashMap;

#define ORVEL_OBJECT_REDIRECT_SLOT_1(unused, kind) virtual void VirtualRedirectTransfer(kind& transfer);
#define ORVEL_OBJECT_REDIRECT_SLOT_0(unused, kind) virtual void VirtualRedirectTransfer(kind& transfer) final;
#define ORVEL_OBJECT_REDIRECT_SLOT(unused, kind, overridable) ORVEL_OBJECT_REDIRECT_SLOT_##overridable(unused, kind)

/// The root of every engine object: game objects, components, assets and
/// managers. It carries the instance ID, the flags word (memory label,
/// temporary flags, hide flags, persistent bit, cached class ID), the event
/// list and the link to a managed wrapper. Objects are created through
/// Object::Produce or a class's PRODUCE and destroyed in two steps (see
/// ObjectDestruction.h).
class Object
{
public:
    /// The class record of the class registry.
    struct RTTI
    {
        RTTI* base;
        ObjectFactory factory;
        ClassIDType classID;
        const char* className;
        int size;
        bool isAbstract;
        bool isSealed;
        bool isDeprecated;
    };

    /// An event callback: (user data, sender, event code).
    typedef void EventCallback(void* userData, void* sender, int eventCode);

    /// Class IDs lie below this limit.
    static constexpr int kMaxClassIDCount = 327;
    /// Event code sent to an object's events when it is being destroyed.
    static constexpr int kWillDestroyEvent = 2;

    Object(MemLabelIdentifier label, ObjectCreationMode mode);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in the order of the virtual table.

    /// Called by destruction step 1 on the main thread.
    virtual void MainThreadCleanup();
    virtual void AwakeFromLoad(AwakeFromLoadMode mode);
    virtual void AwakeFromLoadThreaded();
    virtual void CheckConsistency();
    virtual void Reset();
    virtual void SmartReset();
    virtual const char* GetName() const;
    virtual void SetName(const char* name);
    virtual bool ShouldIgnoreInGarbageDependencyTracking();
    /// Keeps the low 6 bits of flags as the hide flags.
    virtual void SetHideFlags(int flags);
    virtual size_t GetRuntimeMemorySize() const;
    /// The class ID; every registered class returns its own.
    virtual int GetClassIDVirtualInternal() const;
    /// Non-null: holds a strong handle to the wrapper and caches it. Null:
    /// detaches the cached wrapper and frees the handle.
    virtual void SetCachedScriptingObject(MonoObject* object);
    virtual bool GetNeedsPerObjectTypeTree() const;
    /// Each calls this class's Transfer for that transfer kind.
    ORVEL_TRANSFER_KINDS(ORVEL_OBJECT_REDIRECT_SLOT, unused)

    /// Object transfers no field.
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}

    // Flags word and identity.

    int GetInstanceID() const { return m_InstanceID; }
    /// The class ID cached at registration (no virtual call).
    ClassIDType GetClassID() const { return (ClassIDType)(m_Flags >> kClassIDShift); }
    MemLabelIdentifier GetMemoryLabel() const { return (MemLabelIdentifier)(m_Flags & kMemLabelMask); }
    bool IsPersistent() const { return (m_Flags & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    int GetHideFlags() const { return (int)((m_Flags >> kHideFlagsShift) & kHideFlagsMask); }
    /// Bits 12-13: free for a subsystem to flag objects during one operation.
    int GetTemporaryFlags() const { return (int)((m_Flags >> kTemporaryFlagsShift) & kTemporaryFlagsMask); }
    void SetTemporaryFlags(int flags);
    bool IsDerivedFrom(ClassIDType baseClassID) const { return IsDerivedFromClassID(GetClassID(), baseClassID); }
    /// The name of the object's cached class ID; "" when it is not registered.
    const char* GetClassName() const;
    static constexpr ClassIDType GetClassIDStatic() { return 0; }

    // Scripting link.

    /// Read without a lock by any thread; set under the object-creation lock.
    MonoObject* GetCachedScriptingObject() const { return __atomic_load_n(&m_CachedScriptingObject, __ATOMIC_ACQUIRE); }
    ScriptingGCHandle GetScriptingGCHandle() const { return m_ScriptingGCHandle; }
    /// Swaps the strong handle for a weak one so that the wrapper may be collected.
    void SetupWeakHandle();
    /// Turns a weak handle back into a strong one; false when there was no handle
    /// or the wrapper was collected (the handle is then gone).
    bool RevertWeakHandle();

    // Events.

    /// Whether anything listens to the object's events (its destruction among them).
    bool HasEventListeners() const { return m_EventIndex != nullptr; }
    /// Puts a new entry at the head of the object's event list.
    void AddEvent(EventCallback* callback, void* userData);
    /// Removes the first entry that matches both callback and user data.
    void RemoveEvent(EventCallback* callback, void* userData);
    bool HasEvent(EventCallback* callback, const void* userData) const;
    /// Calls every entry, head to tail, with (its user data, this object, eventCode).
    void InvokeEvent(int eventCode);

    // Instance IDs and the instance-ID map.

    /// Under the creation mutex: a new run-time instance ID, the cached class ID
    /// and the map entry.
    static Object* AllocateAndAssignInstanceID(Object* object);
    /// The same for a caller that holds the creation mutex.
    static Object* AllocateAndAssignInstanceIDNoLock(Object* object);
    /// Under the creation mutex: enters the object under its instance ID (an
    /// existing entry stays). The caller has cached the class ID.
    static void RegisterInstanceID(Object* object);
    /// Caches the class ID and enters the object, for a caller that holds the mutex.
    static void RegisterInstanceIDNoLock(Object* object);
    /// Writes the cached class ID from GetClassIDVirtualInternal.
    static Object* CalculateCachedClassID(Object* object);
    /// Moves the run-time instance-ID counter to -10000 when it is -9999 or higher.
    static void DoneLoadingManagers();
    /// Sets to 0 every element of ids that has a live object in the map.
    static void CheckInstanceIDsLoaded(int* ids, int count);
    /// The live object of an instance ID, or null; never loads. Main thread, or
    /// under the creation mutex.
    static Object* IDToPointer(int instanceID);
    /// How many times entries have left the instance-ID map so far. An entry
    /// is never replaced in place, so an object IDToPointer found is still what
    /// it answers for that ID as long as this count has not moved.
    static uint64_t GetIDMapRemovalCount();
    /// For a walk that looks up ids[0..count) in order and works on each
    /// object, called before the work on ids[index]: starts the loads that the
    /// look-up of ids[index + 16] needs and, for ids[index + 8], the first
    /// lines of its object, so that the walk's cache misses overlap instead of
    /// coming one after the other. Changes nothing; main thread.
    static void PrefetchAhead(const int* ids, size_t count, size_t index);
    /// Before destroying objects[0..count): starts the loads of their entries
    /// in the instance-ID map and of their managed wrappers, which destruction
    /// step 1 changes, so that the misses overlap. Changes nothing.
    static void PrefetchForDestruction(Object* const* objects, size_t count);
    /// Rebuilds the instance-ID map at the size it starts with when it holds
    /// few enough objects for that (the caller holds the creation mutex): the
    /// map never shrinks by itself, and every walk of it reads all of its
    /// buckets, so once the objects of a large scene are gone each walk would
    /// still read the buckets grown for them.
    static void CompactIDMap();
    /// One callback, called with the instance ID of each object that destruction step 1 removes.
    static void RegisterDestroyedCallback(void (*callback)(int instanceID));

    static InstanceIdToObjectPtrHashMap* ms_IDToPointer;

    // Class registry.

    /// Registers a class record; an ID already registered is left alone, and a
    /// name already registered maps to the later ID.
    static void RegisterClass(ClassIDType classID, ClassIDType baseClassID, const char* name, int size,
                              ObjectFactory factory, bool isAbstract, bool isSealed);
    /// Registers class 0 "Object".
    static void RegisterClass();
    static void MarkDeprecated(int classID);

    /// The class record; null when the class is not registered.
    static RTTI* ClassIDToRTTI(int classID);
    /// The class name; "" when the class is not registered.
    static const char* ClassIDToString(int classID);
    /// Exact, case-sensitive name lookup; -1 when unknown.
    static int StringToClassID(const std::string& name);
    static int StringToClassID(const char* name);
    /// Name lookup that folds ASCII letters; the first match in name order; -1 when none.
    static int StringToClassIDCaseInsensitive(const std::string& name);
    /// The base class's ID; 0 when the class has no base record (or is not registered).
    static int GetSuperClassID(int classID);
    static bool IsClassIDSealed(int classID);
    static bool IsClassIDDeprecated(int classID);
    /// Whether derived is base or derives from it: one bit of the derivation bitmap.
    static bool IsDerivedFromClassID(int derived, int base)
    {
        if ((unsigned)derived >= (unsigned)ms_MaxClassID || (unsigned)base >= (unsigned)ms_MaxClassID)
            return false;
        const unsigned bit = (unsigned)(ms_MaxClassID * derived + base);
        return (ms_IsDerivedFromBitMap[bit >> 5] >> (bit & 31)) & 1;
    }

    /// Creates an object of a registered class. instanceID 0 gives a new
    /// run-time ID; a given ID is entered in the map according to mode.
    static Object* Produce(int classID, int instanceID, MemLabelIdentifier label, ObjectCreationMode mode);

    /// Appends, in ascending class ID, base and every registered class derived from it.
    static void FindAllDerivedClasses(ClassIDType base, dynamic_array<ClassIDType>& out, bool onlyNonAbstract);
    /// Appends every live object whose class derives from classID, in map order
    /// or sorted by instance ID.
    static void FindObjectsOfType(ClassIDType classID, dynamic_array<Object*>& out, bool sorted);
    static void FindInstanceIDsOfType(ClassIDType classID, dynamic_array<int>& out, bool sorted);
    /// As FindObjectsOfType for several classes given as arguments ended by -1; unsorted.
    static void FindObjectsOfTypes(dynamic_array<Object*>& out, ClassIDType first, ...);
    static void FindInstanceIDsOfTypes(dynamic_array<int>& out, ClassIDType first, ...);
    /// Whether some live object's class derives from classID.
    static bool FindAnyObjectOfType(ClassIDType classID);

    /// Runs the register callbacks in ascending class ID and builds the derivation bitmap.
    static void InitializeAllClasses();
    static void CallInitializeClass();
    static void CallPostInitializeClass();
    /// Runs the cleanup callbacks in ascending class ID, then frees the callback table.
    static void CleanupAllClasses();

    /// The derivation bitmap: bit (ms_MaxClassID * derived + base), in 32-bit words.
    static uint32_t* ms_IsDerivedFromBitMap;
    /// 0 until InitializeAllClasses, then 327.
    static int ms_MaxClassID;

private:
    static constexpr uint32_t kMemLabelMask = 0xFFF;
    static constexpr int kTemporaryFlagsShift = 12;
    static constexpr uint32_t kTemporaryFlagsMask = 0x3;
    static constexpr int kHideFlagsShift = 14;
    static constexpr uint32_t kHideFlagsMask = 0x3F;
    static constexpr uint32_t kPersistentBit = 1u << 20;
    static constexpr int kClassIDShift = 21;

    friend void delete_object_internal_step1(Object* object);

    void SetCachedClassID(ClassIDType classID);
    static void InsertIntoIDMap(Object* object);

    int m_InstanceID;
    uint32_t m_Flags;
    EventEntry* m_EventIndex;
    ScriptingGCHandle m_ScriptingGCHandle;
    MonoObject* m_CachedScriptingObject;
};

/// Subtracts 2 from the run-time instance-ID counter and returns it. The caller
/// holds the creation mutex or runs before other threads exist.
int AllocateNextLowestInstanceID();
/// The run-time instance-ID counter; starts at -10.
extern int gLowestInstanceID;

/// The creation mutex guards the instance-ID map.
void LockObjectCreation();
void UnlockObjectCreation();

/// The flag under which immediate destruction is refused; only stored here.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

/// The object's instance ID, 0 for null.
int GetObjectInstanceID(const Object* object);

/// object as a T, null when it is none: the class table answers for objects of
/// registered classes without dynamic_cast's name compares (what a look-up made
/// a few times a frame costs); an object of a class outside the table (a test
/// double) still gets the cast. An object of class T itself is answered from
/// its own class ID, without the table's cache line.
template<class T>
T* CastObjectByClassTable(Object* object)
{
    if (object != nullptr &&
        (object->GetClassID() == T::GetClassIDStatic() || object->IsDerivedFrom(T::GetClassIDStatic())))
        return static_cast<T*>(object);
    return dynamic_cast<T*>(object);
}
