/*
 * Keeps the stack of meta flags in force and remaps references held as object pointers. Each
 * pushed entry already includes the flags of the entry below it, so the top alone tells the
 * functor everything that applies.
 */
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"

RemapPPtrTransfer::RemapPPtrTransfer(TransferInstructionFlags flags, bool readBack)
    : m_GenerateIDFunctor(nullptr), m_MetaFlags(kMemTempAlloc), m_CachedMetaFlags(kNoTransferFlags), m_ReadBack(readBack)
{
    m_Flags = flags;
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(kNoTransferFlags);
}

void RemapPPtrTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_CachedMetaFlags = flags | m_MetaFlags.back();
    m_MetaFlags.push_back(m_CachedMetaFlags);
}

void RemapPPtrTransfer::PopMetaFlag()
{
    // The first entry stays: every push has its pop.
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
    m_CachedMetaFlags = m_MetaFlags.back();
}

void RemapPPtrTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    m_MetaFlags.back() = m_MetaFlags.back() | flags;
    m_CachedMetaFlags = m_CachedMetaFlags | flags;
}

Object* RemapPPtrTransfer::RemapObjectPointer(Object* object)
{
    // The functor is asked even without read back, so a run can merely visit references; its
    // answer is then dropped and the pointer stays.
    const int newInstanceID = RemapInstanceID(GetObjectInstanceID(object));
    if (!m_ReadBack)
        return object;
    return PreallocateObjectFromPersistentManager(newInstanceID, false);
}
