#include "Runtime/Serialize/AllowNameConversions.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/BaseObject.h"

namespace
{
AllowNameConversions* gAllowNameConversions = nullptr;

AllowNameConversions* GetOrCreateGlobalTable()
{
    // A class may register before the run-time start-up has made the table.
    if (gAllowNameConversions == nullptr)
        gAllowNameConversions = ORVEL_NEW(AllowNameConversions, kMemSerialization)(false);
    return gAllowNameConversions;
}

void StaticInitialize(void*)
{
    GetOrCreateGlobalTable();
}

void StaticDestroy(void*)
{
    ORVEL_DELETE(gAllowNameConversions, kMemSerialization);
    gAllowNameConversions = nullptr;
}

char* CopyString(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    char* copy = (char*)ORVEL_MALLOC(kMemSerialization, length);
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}
}

static RegisterRuntimeInitializeAndCleanup s_TranferNameConversionsManagerCallbacks(&StaticInitialize, &StaticDestroy);

AllowNameConversions::~AllowNameConversions()
{
    if (!m_OwnsStrings)
        return;
    for (auto& entry : m_Map)
    {
        for (const char* name : entry.second)
            ORVEL_FREE(kMemSerialization, const_cast<char*>(name));
    }
}

void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName)
{
    RegisterAllowNameConversion(GetOrCreateGlobalTable(), typeName, oldName, newName);
}

void RegisterAllowNameConversion(AllowNameConversions* table, const char* typeName, const char* oldName,
                                 const char* newName)
{
    if (table == nullptr || typeName == nullptr || oldName == nullptr || newName == nullptr)
        return;
    const char* stored = oldName;
    if (table->OwnsStrings())
    {
        stored = CopyString(oldName);
        if (stored == nullptr)
            return;
    }
    AllowNameConversions::OldNames& names = table->GetMap()[AllowNameConversions::TypeAndName(typeName, newName)];
    if (!names.insert(stored).second && table->OwnsStrings())
        ORVEL_FREE(kMemSerialization, const_cast<char*>(stored));
}

void RegisterAllowNameConversionInDerivedTypes(const char* typeName, const char* oldName, const char* newName)
{
    const int classID = Object::StringToClassID(typeName);
    if (classID < 0)
        return;
    dynamic_array<ClassIDType> classes(kMemTempAlloc);
    Object::FindAllDerivedClasses((ClassIDType)classID, classes, true);
    for (ClassIDType derived : classes)
        RegisterAllowNameConversion(Object::ClassIDToString(derived), oldName, newName);
}

const AllowNameConversions::OldNames* GetAllowNameConversions(const AllowNameConversions* table,
                                                              const char* typeName, const char* newName)
{
    if (table == nullptr || typeName == nullptr || newName == nullptr)
        return nullptr;
    auto found = table->GetMap().find(AllowNameConversions::TypeAndName(typeName, newName));
    return found != table->GetMap().end() ? &found->second : nullptr;
}

AllowNameConversions* GetGlobalAllowNameConversions()
{
    return gAllowNameConversions;
}

AllowNameConversions* CreateAllowNameConversions()
{
    return ORVEL_NEW(AllowNameConversions, kMemSerialization)(true);
}

void DestroyAllowNameConversions(AllowNameConversions* table)
{
    if (table != nullptr)
        ORVEL_DELETE(table, kMemSerialization);
}
