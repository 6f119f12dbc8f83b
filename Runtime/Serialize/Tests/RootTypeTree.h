#pragma once

// Test support: the type tree a value's Transfer gives under a root "Base",
// as the writers store it before the value's fields.

#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

/// The type tree ProxyTransfer gives for value under a root "Base" of typeName.
template<class T>
TypeTree GenerateRootTypeTree(T& value, const char* typeName)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(T));
    proxy.BeginTransfer("Base", typeName, &value, kNoTransferFlags);
    value.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}
