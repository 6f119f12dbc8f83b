#pragma once

#include <map>
#include <set>
#include <utility>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Serialize/SmallerCString.h"

/// The old names under which a renamed field may be stored, keyed by (type
/// name, new field name). Type names and new names are kept as the pointers
/// given (string literals); old names too, unless the table owns its strings,
/// in which case it keeps copies of them.
class AllowNameConversions
{
public:
    typedef std::pair<const char*, const char*> TypeAndName;
    typedef std::set<const char*, smaller_cstring, stl_allocator<const char*, kMemSerialization, 16> > OldNames;
    typedef std::map<TypeAndName, OldNames, smaller_cstring_pair,
                     stl_allocator<std::pair<const TypeAndName, OldNames>, kMemSerialization, 16> >
        ConversionMap;

    explicit AllowNameConversions(bool ownsStrings) : m_OwnsStrings(ownsStrings) {}
    /// Frees the owned copies of old names.
    ~AllowNameConversions();
    AllowNameConversions(const AllowNameConversions&) = delete;
    AllowNameConversions& operator=(const AllowNameConversions&) = delete;

    bool OwnsStrings() const { return m_OwnsStrings; }
    const ConversionMap& GetMap() const { return m_Map; }
    ConversionMap& GetMap() { return m_Map; }

private:
    ConversionMap m_Map;
    bool m_OwnsStrings;
};

/// Allows data stored under oldName to be read into the field newName of
/// typeName, in the global table. Registering the same old name twice keeps one entry.
void RegisterAllowNameConversion(const char* typeName, const char* oldName, const char* newName);
/// The same on a given table; an owning table keeps a copy of oldName.
void RegisterAllowNameConversion(AllowNameConversions* table, const char* typeName, const char* oldName,
                                 const char* newName);
/// Registers the conversion in the global table under the class typeName and
/// under every non-abstract class derived from it.
void RegisterAllowNameConversionInDerivedTypes(const char* typeName, const char* oldName, const char* newName);
/// The old names allowed for (typeName, newName); null for a null table or an unknown pair.
const AllowNameConversions::OldNames* GetAllowNameConversions(const AllowNameConversions* table,
                                                              const char* typeName, const char* newName);
/// The process-wide table (not owning its strings); null before the run-time start-up.
AllowNameConversions* GetGlobalAllowNameConversions();
/// A new empty table that owns its old-name strings.
AllowNameConversions* CreateAllowNameConversions();
/// Frees the table, its map and its owned strings.
void DestroyAllowNameConversions(AllowNameConversions* table);
