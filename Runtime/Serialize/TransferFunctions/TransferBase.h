#pragma once

#include "Runtime/Serialize/TransferFlags.h"

/// What every transfer kind shares: the instruction flags and the version
/// queries, which only the type-tree reader answers otherwise (the stored
/// layout of every other kind is the current one).
///
/// Each kind also states four compile-time facts for Transfer bodies:
/// IsReading(), IsWriting(), IsSwapping() (the stream is in the other byte
/// order) and NeedsTypeTree() (the kind builds or follows a type tree), plus
/// IsRemapPPtrTransfer().
class TransferBase
{
public:
    TransferBase() : m_Flags(kNoTransferInstructionFlags), m_UserData(nullptr) {}

    TransferInstructionFlags GetFlags() const { return m_Flags; }
    void SetFlags(TransferInstructionFlags flags) { m_Flags = flags; }

    /// A pointer the caller hands to the types being transferred (the animation
    /// runtime's records take their allocator from it); null unless set.
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }

    static constexpr bool IsRemapPPtrTransfer() { return false; }

    /// Only the type-tree reader compares versions.
    void SetVersion(int) {}
    bool IsOldVersion(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

protected:
    TransferInstructionFlags m_Flags;
    void* m_UserData;
};
