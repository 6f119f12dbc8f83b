#pragma once

// The containers of the object model: the instance-ID map (Object::ms_IDToPointer),
// the class-record map, the class-name map and the two bit sets of the class
// registry. Created at run-time start-up (order 0) under label BaseObject.

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/BaseObject.h"

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

typedef std::map<ClassIDType, Object::RTTI, std::less<ClassIDType>,
                 stl_allocator<std::pair<const ClassIDType, Object::RTTI>, kMemBaseObject, 16> >
    ClassRecordMap;
typedef std::map<const char*, ClassIDType, CStringLess,
                 stl_allocator<std::pair<const char* const, ClassIDType>, kMemBaseObject, 16> >
    ClassNameMap;
typedef dynamic_array<uint32_t> ClassBitSet;

class BaseObjectManager
{
public:
    /// Creates the containers that do not exist yet.
    static void StaticInitialize(void* unused = nullptr);
    /// Frees every container and clears the pointers.
    static void StaticDestroy(void* unused = nullptr);

    /// Ordered by class ID.
    static ClassRecordMap* ms_ClassRecords;
    /// Ordered by strcmp of the names.
    static ClassNameMap* ms_ClassNames;
    /// One bit per class ID below Object::ms_MaxClassID.
    static ClassBitSet* ms_RegisteredClasses;
    /// Storage of Object::ms_IsDerivedFromBitMap.
    static ClassBitSet* ms_DerivedFromBitMap;
};
