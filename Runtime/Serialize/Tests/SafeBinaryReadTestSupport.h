#pragma once

// Reading values through SafeBinaryRead from bytes laid out by a hand-built
// stored type tree, for tests.

#include <gtest/gtest.h>

#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

/// Reads value from bytes stored with the layout of tree; returns the position End reports.
template<class T>
size_t ReadSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, T& value,
                TransferInstructionFlags flags = kNoTransferInstructionFlags, const char* rootName = "Base")
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), flags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(value, rootName);
    EXPECT_TRUE(transfer.GetPositionStack().empty());
    EXPECT_TRUE(transfer.GetArrayStack().empty());
    return reader.End();
}

/// A SafeBinaryRead started on bytes, for tests that drive it step by step.
class SafeReadSession
{
public:
    SafeReadSession(const TypeTree& tree, dynamic_array<uint8_t>& bytes,
                    TransferInstructionFlags flags = kNoTransferInstructionFlags)
        : m_Source(bytes)
    {
        transfer.Init(tree.Root(), 0, (int)bytes.size(), flags, kMemDefault).InitRead(m_Source, 0, bytes.size());
    }
    ~SafeReadSession() { transfer.GetCachedReader().End(); }

    SafeBinaryRead transfer;

private:
    MemoryCacheReader m_Source;
};
