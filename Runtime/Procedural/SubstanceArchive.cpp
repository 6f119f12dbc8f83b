/*
 * Stores each linked binary under its prototype name in two maps that are filled together, one
 * owning the buffer and the other giving its byte count. A name is written once, and no method
 * here replaces or frees a buffer before the shared data is destroyed. The archive creates that
 * data in its constructor, serialization fills in the package bytes, and waking adds the back
 * reference and the path. Destroying the archive gives up its own reference and no more.
 */
#include "Runtime/Procedural/SubstanceArchive.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/ObjectFileNote.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
void LogArchiveWarning(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 512);
}
}

SubstanceArchiveData::SubstanceArchiveData()
    : ThreadSharedObject(kMemSubstance)
    , m_PackageData(kMemDynamicArray)
    , m_PushedToLinker(false)
{
}

SubstanceArchiveData::~SubstanceArchiveData()
{
    // The map holds raw pointers, so clearing it first would leak every buffer.
    for (auto& entry : m_LinkedBinaryData)
        ORVEL_FREE(kMemSubstance, entry.second);
    m_LinkedBinaryData.clear();
    m_LinkedPrototypes.clear();
}

bool SubstanceArchiveData::SaveLinkedBinaryData(const OrvelStr& prototype, const unsigned char* data, int size)
{
    // Refusing a duplicate before allocating keeps pointers already returned by
    // GetLinkedBinaryData valid.
    if (m_LinkedBinaryData.find(prototype) != m_LinkedBinaryData.end())
    {
        LogArchiveWarning("Trying to save linked substance data to a package that already has it");
        return false;
    }
    // The count is widened with its sign: a negative one asks for more than
    // any allocation can give, and is refused as exhausted memory.
    const int64_t wide = (int64_t)size;
    unsigned char* copy = nullptr;
    if (wide >= 0)
        copy = static_cast<unsigned char*>(malloc_internal((size_t)wide, 32, kMemSubstance,
                                                           kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        LogArchiveWarning("Could not allocate memory for a Substance package linked data");
        return false;
    }
    // With a size of 0 nothing is read from data.
    if (size > 0)
        std::memcpy(copy, data, (size_t)size);
    // Both maps are written only once the copy is complete, so a failed save leaves no entry in
    // either.
    m_LinkedBinaryData[prototype] = copy;
    m_LinkedBinarySizes[prototype] = (size_t)size;
    return true;
}

bool SubstanceArchiveData::IsCloneDataAvailable(const OrvelStr& prototype) const
{
    return m_LinkedBinaryData.find(prototype) != m_LinkedBinaryData.end();
}

unsigned char* SubstanceArchiveData::GetLinkedBinaryData(const OrvelStr& prototype) const
{
    auto found = m_LinkedBinaryData.find(prototype);
    return found != m_LinkedBinaryData.end() ? found->second : nullptr;
}

size_t SubstanceArchiveData::GetLinkedBinarySize(const OrvelStr& prototype) const
{
    // A result of 0 can also mean an empty binary was stored; IsCloneDataAvailable tells the two
    // apart.
    auto found = m_LinkedBinarySizes.find(prototype);
    return found != m_LinkedBinarySizes.end() ? found->second : 0;
}

SubstanceArchive::SubstanceArchive(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_ArchiveData(ORVEL_NEW(SubstanceArchiveData, kMemSubstance)())
{
}

SubstanceArchive::~SubstanceArchive()
{
    ThreadedCleanup();
}

void SubstanceArchive::ThreadedCleanup()
{
    // Clearing the pointer after the release makes a second call do nothing, so the reference is
    // never given up twice.
    if (m_ArchiveData != nullptr)
    {
        m_ArchiveData->Release();
        m_ArchiveData = nullptr;
    }
}

void SubstanceArchive::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_ArchiveData->m_Archive = PPtr<SubstanceArchive>(this);
    m_ArchiveData->m_FilePath = GetPathNameOfObject(GetInstanceID());
}

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The package is plain bytes without object references, so a remapping pass skips it.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_ArchiveData->m_PackageData, "m_PackageData");
        transfer.Align();
    }
}

IMPLEMENT_OBJECT_CLASS(SubstanceArchive, SubstanceArchive)
IMPLEMENT_OBJECT_SERIALIZE(SubstanceArchive)
