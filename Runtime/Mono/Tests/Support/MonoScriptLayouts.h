#pragma once

// The stored layout of a script asset's first version (with the assembly
// identifier after the current fields), the type tree that describes it, and
// the streamed bytes of such data; for tests and the fuzz entry that read it.

#include <string>
#include <vector>

#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/RootTypeTree.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"
#include "Runtime/Serialize/TypeTree.h"

struct MonoScriptVersion1
{
    std::string name;
    int executionOrder = 0;
    Hash128 propertiesHash;
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    bool isEditorScript = false;
    std::string assemblyIdentifier;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(executionOrder, "m_ExecutionOrder");
        transfer.Transfer(propertiesHash, "m_PropertiesHash");
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(nameSpace, "m_Namespace");
        transfer.Transfer(assemblyName, "m_AssemblyName");
        transfer.Transfer(isEditorScript, "m_IsEditorScript");
        transfer.Align();
        transfer.Transfer(assemblyIdentifier, "m_AssemblyIdentifier");
    }

    /// The type tree of this layout under a "Base" root (of the default version 1).
    static void BuildTypeTree(TypeTree& tree)
    {
        MonoScriptVersion1 layout;
        tree = GenerateRootTypeTree(layout, "MonoScript");
    }

    /// The streamed bytes, native order: strings padded to 4, the bool padded.
    std::vector<uint8_t> Bytes() const
    {
        ByteStreamBuilder bytes;
        bytes.String(name).Align().Int(executionOrder);
        for (int i = 0; i < 16; ++i)
            bytes.Byte(propertiesHash.hashData.bytes[i]);
        bytes.String(className).Align().String(nameSpace).Align().String(assemblyName).Align();
        bytes.Byte(isEditorScript ? 1 : 0).Align();
        bytes.String(assemblyIdentifier).Align();
        return bytes.GetBytes();
    }
};
