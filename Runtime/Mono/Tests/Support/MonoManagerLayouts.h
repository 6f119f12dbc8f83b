#pragma once

// The stored layout of the MonoManager's first version, for tests and the
// fuzz entry that read old data.

#include <string>
#include <vector>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/PPtr.h"

/// A serialized set: an "Array" of its elements under a field of type "set".
template<class T>
struct StoredSet
{
    std::vector<T> items;
    static const char* GetTypeString() { return "set"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(items);
    }
};

struct MonoManagerVersion1
{
    StoredSet<PPtr<MonoScript> > scripts;
    std::vector<std::string> names;
    StoredSet<std::string> customDlls;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scripts, "m_Scripts");
        transfer.Transfer(names, "m_AssemblyNames");
        transfer.Transfer(customDlls, "m_CustomDlls");
    }
};
