#pragma once

// Test support: one field of each string, interned-name, reference, multimap
// and streamed-resource type, for the transfer tests and the fuzz entry. The
// multimap is an asset bundle's container: its values are the bundle's asset records.

#include <map>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Files/AssetBundles/AssetBundleAssetInfo.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"

typedef std::multimap<OrvelStr, AssetBundleAssetInfo> AssetInfoMultimap;
typedef std::multimap<OrvelStr, PPtr<Object> > ReferenceMultimap;

struct StringAndReferenceHolder
{
    OrvelStr text;
    std::vector<ConstantString> names;
    AssetInfoMultimap container;
    ReferenceMultimap references;
    dynamic_array<PPtr<Object> > preload;
    PPtr<Object> reference;
    StreamedResource resource;

    static const char* GetTypeString() { return "Holder"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(names, "m_Names");
        transfer.Transfer(container, "m_Container");
        transfer.Transfer(references, "m_References");
        transfer.Transfer(preload, "m_Preload");
        transfer.Transfer(reference, "m_Reference");
        transfer.Transfer(resource, "m_Resource");
    }
};

inline TypeTree GenerateStringAndReferenceTree()
{
    StringAndReferenceHolder value;
    return GenerateRootTypeTree(value, StringAndReferenceHolder::GetTypeString());
}
