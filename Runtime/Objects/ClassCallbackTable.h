#pragma once

#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Objects/ObjectTypes.h"

/// The four callbacks a class records for start-up and shut-down; any may be null.
struct RegisterClassCallbackStruct
{
    ClassCallback* registerClass;
    ClassCallback* initializeClass;
    ClassCallback* postInitializeClass;
    ClassCallback* cleanupClass;
};

/// The class callback table: entries indexed by class ID, grown to hold the
/// highest ID given; unused entries are all null.
class ClassCallbackTable
{
public:
    /// Records the callbacks of classID. An entry that already holds a callback
    /// is reported and then overwritten. IDs outside [0, 327) are refused.
    void Register(ClassIDType classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                  ClassCallback* postInitializeClass, ClassCallback* cleanupClass);
    /// Number of entries (the highest registered ID + 1).
    size_t Size() const { return m_Entries.size(); }
    const RegisterClassCallbackStruct& operator[](size_t classID) const { return m_Entries[classID]; }
    /// Whether the entry of classID holds any callback (false past the end).
    bool Holds(ClassIDType classID) const;
    /// How many registrations found their entry holding callbacks already
    /// (each was reported): a program registers each class once.
    size_t RepeatedRegistrations() const { return m_RepeatedRegistrations; }

private:
    std::vector<RegisterClassCallbackStruct, stl_allocator<RegisterClassCallbackStruct, kMemPermanent, 16> > m_Entries;
    size_t m_RepeatedRegistrations = 0;
};

