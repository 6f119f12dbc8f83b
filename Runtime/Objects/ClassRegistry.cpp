// The class registry: class records, name lookups, the derivation bitmap, the
// class callback table and production by class ID.

#include <cstdio>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/BaseObjectManager.h"
#include "Runtime/Objects/ClassCallbackTable.h"
#include "Runtime/Objects/ClassRegistration.h"

// Holds one row per class and one column per possible base: the bit at ms_MaxClassID * classID +
// baseID says whether classID derives from baseID. It points into the storage of
// BaseObjectManager::ms_DerivedFromBitMap, so it has to be fetched again after that set is
// resized.
uint32_t* Object::ms_IsDerivedFromBitMap = nullptr;
// The row length of the bitmap, not the highest registered ID. It is 0 until InitializeAllClasses
// sets it to kMaxClassIDCount.
int Object::ms_MaxClassID = 0;

// Owned by this file: the first RegisterInitializeClassCallback creates it and CleanupAllClasses
// deletes it. No lock guards it here.
static ClassCallbackTable* gClassCallbacks = nullptr;

static const int kLogModeClassError = 0x8011;

// The upper bound keeps an ID inside one bitmap row; a larger one would land in the next class's
// row.
static bool IsValidClassID(int classID)
{
    return classID >= 0 && classID < Object::kMaxClassIDCount;
}

static void ReportInvalidClassID(int classID)
{
    char message[512];
    snprintf(message, sizeof(message), "ClassID: %d is out of range. ClassID's have to lie between 0 and %d", classID,
             Object::kMaxClassIDCount - 1);
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeClassError);
}

// Callback table

void ClassCallbackTable::Register(ClassIDType classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                                  ClassCallback* postInitializeClass, ClassCallback* cleanupClass)
{
    // The table and the derivation bitmap are indexed by class ID.
    if (!IsValidClassID(classID))
    {
        ReportInvalidClassID(classID);
        return;
    }
    // The table grows just far enough: registering ID 114 in an empty table makes 115 entries, of
    // which 0 to 113 stay all null and read as free.
    if ((size_t)classID >= m_Entries.size())
        m_Entries.resize((size_t)classID + 1, RegisterClassCallbackStruct{nullptr, nullptr, nullptr, nullptr});

    // A repeated registration is reported and counted but still replaces all four callbacks.
    // Object::RegisterClass does the opposite and keeps the first record.
    if (Holds(classID))
    {
        char message[512];
        snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique", classID);
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeClassError);
        ++m_RepeatedRegistrations;
    }
    m_Entries[(size_t)classID] = RegisterClassCallbackStruct{registerClass, initializeClass, postInitializeClass, cleanupClass};
}

// An entry is taken when at least one callback is set. A class registered with four null callbacks
// therefore looks the same as a gap.
bool ClassCallbackTable::Holds(ClassIDType classID) const
{
    if (classID < 0 || (size_t)classID >= m_Entries.size())
        return false;
    const RegisterClassCallbackStruct& entry = m_Entries[(size_t)classID];
    return entry.registerClass != nullptr || entry.initializeClass != nullptr || entry.postInitializeClass != nullptr ||
           entry.cleanupClass != nullptr;
}

void RegisterInitializeClassCallback(ClassIDType classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                                     ClassCallback* postInitializeClass, ClassCallback* cleanupClass)
{
    if (gClassCallbacks == nullptr)
        gClassCallbacks = ORVEL_NEW(ClassCallbackTable, kMemBaseObject)();
    gClassCallbacks->Register(classID, registerClass, initializeClass, postInitializeClass, cleanupClass);
}

ClassCallbackTable* GetClassCallbackTable()
{
    return gClassCallbacks;
}

void ValidateRegisteredClassID(ClassRegistrationContext&, int, const char*)
{
}

// Registration

void Object::RegisterClass(ClassIDType classID, ClassIDType baseClassID, const char* name, int size,
                           ObjectFactory factory, bool isAbstract, bool isSealed)
{
    if (!IsValidClassID(classID))
    {
        ReportInvalidClassID(classID);
        return;
    }
    // Registration may come before any explicit start-up, so the containers are made on demand.
    // StaticInitialize has to set ms_ClassRecords, which is dereferenced next.
    if (BaseObjectManager::ms_ClassRecords == nullptr)
        BaseObjectManager::StaticInitialize();
    ClassRecordMap& records = *BaseObjectManager::ms_ClassRecords;
    // The first registration of an ID wins, and a later one changes neither the record nor the
    // name map.
    if (records.find(classID) != records.end())
        return;

    RTTI record;
    // The base has to be registered before its derived classes: for an unknown base this is null,
    // and the record's ancestry ends here. The pointer leads into the record map, so records must
    // keep their addresses.
    record.base = ClassIDToRTTI(baseClassID);
    record.factory = factory;
    record.classID = classID;
    record.className = name;
    record.size = size;
    record.isAbstract = isAbstract;
    record.isSealed = isSealed;
    record.isDeprecated = false;
    records.insert(std::make_pair(classID, record));

    // A name registered twice maps to the later ID.
    (*BaseObjectManager::ms_ClassNames)[name] = classID;
}

void Object::RegisterClass()
{
    // Object is the root. No record can have the ID -1, so its base is null, which ends every walk
    // up the bases. Without a factory, Produce returns null for it.
    RegisterClass(0, -1, "Object", (int)sizeof(Object), nullptr, true, false);
}

// Works only after the class is registered; an unknown ID is ignored. Registering the class again
// does not clear the flag.
void Object::MarkDeprecated(int classID)
{
    if (RTTI* record = ClassIDToRTTI(classID))
        record->isDeprecated = true;
}

// Queries

Object::RTTI* Object::ClassIDToRTTI(int classID)
{
    ClassRecordMap* records = BaseObjectManager::ms_ClassRecords;
    if (records == nullptr)
        return nullptr;
    ClassRecordMap::iterator found = records->find(classID);
    // This is the address of the stored record, not a copy, so MarkDeprecated can change the
    // registry through it.
    return found != records->end() ? &found->second : nullptr;
}

const char* Object::ClassIDToString(int classID)
{
    RTTI* record = ClassIDToRTTI(classID);
    return record != nullptr ? record->className : "";
}

// Failure is -1 rather than 0, because 0 is the ID of Object.
int Object::StringToClassID(const char* name)
{
    ClassNameMap* names = BaseObjectManager::ms_ClassNames;
    if (names == nullptr || name == nullptr)
        return -1;
    ClassNameMap::const_iterator found = names->find(name);
    return found != names->end() ? found->second : -1;
}

int Object::StringToClassID(const std::string& name)
{
    return StringToClassID(name.c_str());
}

static char ToLowerASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

static bool EqualsIgnoringASCIICase(const char* a, const char* b)
{
    for (; *a != 0 && *b != 0; ++a, ++b)
    {
        if (ToLowerASCII(*a) != ToLowerASCII(*b))
            return false;
    }
    // The loop ends at the first terminator, so this is true only when both names end together:
    // "Mesh" against "MeshFilter" compares 0 with 'F' and fails.
    return *a == *b;
}

// Scans the whole name map instead of using its look-up. If two names differ only in case, the
// first in map order wins.
int Object::StringToClassIDCaseInsensitive(const std::string& name)
{
    ClassNameMap* names = BaseObjectManager::ms_ClassNames;
    if (names == nullptr)
        return -1;
    for (ClassNameMap::const_iterator it = names->begin(); it != names->end(); ++it)
    {
        if (EqualsIgnoringASCIICase(it->first, name.c_str()))
            return it->second;
    }
    return -1;
}

// The result 0 is ambiguous: it stands for a base of Object, for Object itself, for a class
// without a base record and for an unknown ID.
int Object::GetSuperClassID(int classID)
{
    RTTI* record = ClassIDToRTTI(classID);
    return (record != nullptr && record->base != nullptr) ? record->base->classID : 0;
}

bool Object::IsClassIDSealed(int classID)
{
    RTTI* record = ClassIDToRTTI(classID);
    return record != nullptr && record->isSealed;
}

bool Object::IsClassIDDeprecated(int classID)
{
    RTTI* record = ClassIDToRTTI(classID);
    return record != nullptr && record->isDeprecated;
}

int bitsRequired(int n)
{
    int bits = 0;
    // The unsigned shift brings in zeros, so the loop also ends for a negative n. For 5 (binary
    // 101) it runs three times.
    for (unsigned value = (unsigned)n; value != 0; value >>= 1)
        ++bits;
    return bits;
}

// Production

Object* Object::Produce(int classID, int instanceID, MemLabelIdentifier label, ObjectCreationMode mode)
{
    RTTI* record = ClassIDToRTTI(classID);
    // The test is for a factory, not for isAbstract, so a class that must not be produced has to
    // be registered with a null factory.
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // ID 0 asks for a fresh ID. The NoLock mode is for callers that already hold the creation
    // lock, as cloning does.
    if (instanceID == 0)
    {
        if (mode == kCreateObjectDefaultNoLock)
            AllocateAndAssignInstanceIDNoLock(object);
        else
            AllocateAndAssignInstanceID(object);
        return object;
    }

    object->m_InstanceID = instanceID;
    CalculateCachedClassID(object);
    // In any other mode the object keeps the given ID but is not registered here, so the caller
    // has to see to that.
    if (mode == kCreateObjectDefault)
        RegisterInstanceID(object);
    else if (mode == kCreateObjectDefaultNoLock)
        RegisterInstanceIDNoLock(object);
    return object;
}

// Start-up and shut-down

static void SetBit(ClassBitSet& bits, unsigned index, bool value)
{
    // The upper bits of the index choose the 32-bit word and the lower five the bit in it: index
    // 70 is bit 6 of word 2.
    if (value)
        bits[index >> 5] |= 1u << (index & 31);
    else
        bits[index >> 5] &= ~(1u << (index & 31));
}

static bool TestBit(const ClassBitSet& bits, unsigned index)
{
    return (bits[index >> 5] >> (index & 31)) & 1;
}

/// New bits are cleared.
static void ResizeBitSet(ClassBitSet& bits, size_t bitCount)
{
    bits.resize_initialized((bitCount + 31) / 32, 0u);
}

// Runs the register callbacks first, since the bitmap is computed from the records they create. A
// class registered later is missing from the bitmap until this runs again.
void Object::InitializeAllClasses()
{
    // The table is re-read after every call: a register callback may add entries.
    for (size_t classID = 0; gClassCallbacks != nullptr && classID < gClassCallbacks->Size(); ++classID)
    {
        if (ClassCallback* registerClass = (*gClassCallbacks)[classID].registerClass)
            registerClass();
    }

    if (BaseObjectManager::ms_RegisteredClasses == nullptr)
        BaseObjectManager::StaticInitialize();
    ClassBitSet& registered = *BaseObjectManager::ms_RegisteredClasses;
    ClassBitSet& derived = *BaseObjectManager::ms_DerivedFromBitMap;

    ms_MaxClassID = kMaxClassIDCount;
    ResizeBitSet(derived, (size_t)ms_MaxClassID * ms_MaxClassID);
    ResizeBitSet(registered, (size_t)ms_MaxClassID);
    // Taken after the resize, which may move the storage.
    ms_IsDerivedFromBitMap = derived.data();

    // With this set the pair loops below skip unused IDs by a bit test instead of a map look-up.
    for (int classID = 0; classID < ms_MaxClassID; ++classID)
        SetBit(registered, (unsigned)classID, ClassIDToRTTI(classID) != nullptr);

    for (int classID = 0; classID < ms_MaxClassID; ++classID)
    {
        if (!TestBit(registered, (unsigned)classID))
            continue;
        const RTTI* record = ClassIDToRTTI(classID);
        for (int baseID = 0; baseID < ms_MaxClassID; ++baseID)
        {
            if (!TestBit(registered, (unsigned)baseID))
                continue;
            const RTTI* target = ClassIDToRTTI(baseID);
            bool isDerived = false;
            // The walk starts at the class itself, so every registered class counts as derived
            // from itself. Comparing addresses is enough because an ID has just one record.
            for (const RTTI* walk = record; walk != nullptr; walk = walk->base)
            {
                if (walk == target)
                {
                    isDerived = true;
                    break;
                }
            }
            // If ms_MaxClassID were 1000, class 4 with base 1 would use bit 4001, which is bit 1
            // of word 125.
            SetBit(derived, (unsigned)(ms_MaxClassID * classID + baseID), isDerived);
        }
    }
}

typedef ClassCallback* RegisterClassCallbackStruct::*ClassCallbackMember;

// Calls one kind of callback in ascending class ID order and skips null ones. The table is read
// again at each step, so a callback may register further classes.
static void CallClassCallbacks(ClassCallbackMember member)
{
    for (size_t classID = 0; gClassCallbacks != nullptr && classID < gClassCallbacks->Size(); ++classID)
    {
        if (ClassCallback* callback = (*gClassCallbacks)[classID].*member)
            callback();
    }
}

void Object::CallInitializeClass()
{
    CallClassCallbacks(&RegisterClassCallbackStruct::initializeClass);
}

void Object::CallPostInitializeClass()
{
    CallClassCallbacks(&RegisterClassCallbackStruct::postInitializeClass);
}

void Object::CleanupAllClasses()
{
    CallClassCallbacks(&RegisterClassCallbackStruct::cleanupClass);
    // The table goes only after the callbacks have run, because their loop reads it. Clearing the
    // pointer lets a later registration start a new table.
    ORVEL_DELETE(gClassCallbacks, kMemBaseObject);
    gClassCallbacks = nullptr;
}
