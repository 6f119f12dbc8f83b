/*
 * Opens a serialized file and reads objects out of it. Opening goes from the header, which places
 * and bounds the metadata, to the tables of types, objects, scripts and externals, and then to
 * fix-ups of script references and class IDs. The object table ends up in path-ID order, which
 * lookups by path ID depend on. Reading an object picks between a tolerant read that follows the
 * stored layout and a direct streamed one, using a comparison result cached on the type. Reads
 * that do not match the stored size are counted per file; the first is reported in full and the
 * rest are summed up at destruction.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/CacheWrap/FileCacherRead.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

// A file without type trees must carry exactly this string, or the bundle number below after a
// line break, to be accepted by ReadMetadata.
const char* const kOrvelBuildVersionString = "5.3.4p1";
const char* const kAssetBundleVersionNumber = "2";
const char* const kOrvelTextMagicString = "%YAML 1.1";

namespace
{
// Four 32-bit words fill bytes 0 to 15, and byte 16 holds the byte order from version 9 on; bytes
// 17 to 19 are not looked at.
const size_t kHeaderSize = 20;
const int kDizoDadurizedClassID = 114;
const int kBuiltinScriptClassID = 218;
const int kAllHideFlags = 0x3F;

/// The build targets whose files this player reads.
bool IsAcceptedTargetPlatform(int platform)
{
    static const int kAccepted[] = {2, 3, 4, 5, 6, 7, 14, 17, 19, 21, 24, 25, 27};
    return std::find(std::begin(kAccepted), std::end(kAccepted), platform) != std::end(kAccepted);
}

/// A bounds-checked cursor over the metadata buffer; every read of a field
/// that does not fit fails and leaves the cursor where it was.
template<bool kSwap>
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t* data, size_t size) : m_Start(data), m_Cursor(data), m_End(data + size) {}

    // The copy through memcpy lets a field start at any byte offset. T must have exactly the
    // stored width, because sizeof(T) decides how far the cursor moves; single bytes have no order
    // to swap.
    template<class T>
    bool Read(T& value)
    {
        if ((size_t)(m_End - m_Cursor) < sizeof(T))
            return false;
        memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if constexpr (kSwap && sizeof(T) > 1)
            SwapEndianBytes(value);
        return true;
    }

    // Refuses negative counts, which would become huge sizes once cast to size_t. The cursor has
    // already passed the field then, so a caller has to give up on failure, as ReadMetadata does.
    bool ReadCount(int32_t& count)
    {
        return Read(count) && count >= 0;
    }

    // Each word is swapped on its own, so a swapped file reverses the bytes within a word and not
    // across the whole hash.
    bool ReadHash(SerializedHash128& hash)
    {
        for (uint32_t& word : hash.words)
        {
            if (!Read(word))
                return false;
        }
        return true;
    }

    bool ReadString(std::string& text)
    {
        if (m_Cursor == m_End)
            return false;
        // The terminator has to lie inside the buffer, so an unterminated string fails instead of
        // running past the end. The bytes 'a', 'b', 0 give "ab" and move the cursor by three; an
        // empty string still takes one byte.
        const void* zero = memchr(m_Cursor, 0, (size_t)(m_End - m_Cursor));
        if (zero == nullptr)
            return false;
        const uint8_t* terminator = static_cast<const uint8_t*>(zero);
        text.assign(reinterpret_cast<const char*>(m_Cursor), (size_t)(terminator - m_Cursor));
        m_Cursor = terminator + 1;
        return true;
    }

    bool Skip(size_t size)
    {
        // Compares with the bytes left instead of advancing first, so a large size cannot carry
        // the pointer beyond the buffer.
        if ((size_t)(m_End - m_Cursor) < size)
            return false;
        m_Cursor += size;
        return true;
    }

    bool Align4()
    {
        const uint8_t* cursor = m_Cursor;
        // Alignment counts from the start of the metadata, not from the memory address: offset 5
        // moves to 8, and 8 stays. The helper does not check the end, so the result is checked
        // here before the cursor takes it.
        Read4Alignment(m_Start, cursor, m_End);
        if (cursor > m_End)
            return false;
        m_Cursor = cursor;
        return true;
    }

    /// A local path ID: 64 bits at an aligned place from version 14, else 32 bits.
    bool ReadLocalID(int version, int64_t& id)
    {
        if (version >= 14)
            return Align4() && Read(id);
        int32_t small;
        if (!Read(small))
            return false;
        // Widening keeps the sign: a stored 32-bit -1 is still -1 as a 64-bit ID.
        id = small;
        return true;
    }

    bool ReadTypeTree(TypeTree& tree, int version)
    {
        if (m_Cursor == m_End)
            return false;
        // The parser advances a copy; the member follows only when the parse succeeded and stopped
        // inside the buffer.
        const uint8_t* cursor = m_Cursor;
        if (!::ReadTypeTree(tree, cursor, m_End, version, kSwap) || cursor > m_End)
            return false;
        m_Cursor = cursor;
        return true;
    }

    size_t Remaining() const { return (size_t)(m_End - m_Cursor); }

private:
    const uint8_t* m_Start;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
};

/// The fewest bytes one object entry takes: path ID (64 bits from version 14,
/// where alignment may add none), byte start, byte size, type ID, class ID,
/// script type index (or 2 unused bytes), and the stripped flag where stored.
size_t MinimumObjectEntrySize(int version)
{
    // This comes to 24 bytes from version 14 and 20 before it, plus one where the stripped flag is
    // stored. It must stay a lower bound: a value above the real entry size would make
    // CountFitsMetadata refuse good files.
    return (version >= 14 ? 8 : 4) + 4 + 4 + 4 + 2 + 2 + (CanHaveStrippedObject(version) ? 1 : 0);
}

/// A script reference: file index and local ID (64 bits from version 14).
size_t MinimumScriptReferenceSize(int version)
{
    return 4 + (version >= 14 ? 8 : 4);
}

/// An external: from version 6 an unused string, then (from version 5) the
/// GUID and type, then the path name; every string takes at least its NUL.
size_t MinimumExternalSize(int version)
{
    // The sums are 22 bytes from version 6, 21 for version 5 and 1 below that.
    if (version >= 6)
        return 1 + 16 + 4 + 1;
    if (version >= 5)
        return 16 + 4 + 1;
    return 1;
}

uint32_t FromBigEndian(const uint8_t* bytes)
{
    // Built by shifts, so the result does not depend on the host's byte order: 00 00 10 00 gives
    // 4096. The header words are stored this way whatever byte order the rest of the file uses.
    // The casts come first so that a top byte of 0x80 or more is not shifted into a sign bit.
    return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | (uint32_t)bytes[3];
}

// Objects of one file that failed to read: the first is reported with the
// file, its path ID and class; the others are only counted, and one line gives
// their number when the file is released, so that a damaged file cannot flood
// the log with one error per object.
Mutex gReadFailuresLock;
// Keyed by the file's address, so an entry must be gone before another file can be allocated
// there; the destructor sees to that through ReportReadFailureSummary.
std::map<const SerializedFile*, int> gReadFailures;

/// Whether this is the file's first object that failed to read.
bool CountReadFailure(const SerializedFile& file)
{
    Mutex::AutoLock lock(gReadFailuresLock);
    // A file without an entry starts at zero, so its first failure makes the count 1 and returns
    // true.
    return ++gReadFailures[&file] == 1;
}

void ReportReadFailureSummary(const SerializedFile& file)
{
    // The count is copied out and the entry erased inside the inner block, so the lock is no
    // longer held while the message is formatted and logged.
    int failures = 0;
    {
        Mutex::AutoLock lock(gReadFailuresLock);
        std::map<const SerializedFile*, int>::iterator found = gReadFailures.find(&file);
        if (found == gReadFailures.end())
            return;
        failures = found->second;
        gReadFailures.erase(found);
    }
    // The first failure was already reported in full, so five failures give "4 more objects" and a
    // single one gives no summary.
    if (failures > 1)
        ErrorString(Format("%d more objects of \"%s\" could not be read as stored.", failures - 1,
                           file.GetPathName().c_str()));
}

/// The mismatch report of a read that consumed another number of bytes than stored.
void OutOfBoundsReadingError(int classID, size_t expected, size_t read, Object& object, const SerializedFile& file,
                             int64_t pathID)
{
    // Counting comes before any formatting, so the later failures of a damaged file cost no script
    // lookup and no message.
    if (!CountReadFailure(file))
        return;
    std::string message;
    if (classID == kDizoDadurizedClassID)
    {
        // This text stands unless both hooks are installed, the object really is a script
        // component, its script ID is not 0 and the object found under that ID is a script.
        std::string script = "script unknown or not yet loaded";
        const ScriptComponentHooks& hooks = GetScriptComponentHooks();
        if (object.IsDerivedFrom(kDizoDadurizedClassID) && hooks.scriptInstanceIDOf != nullptr &&
            hooks.fullClassNameOf != nullptr)
        {
            const int scriptID = hooks.scriptInstanceIDOf(object);
            Object* scriptObject = scriptID != 0 ? InstanceIDToObjectPartiallyLoadedThreadSafe(scriptID, true) : nullptr;
            if (scriptObject != nullptr && scriptObject->IsDerivedFrom(ClassTraits_MonoScript::kClassID))
                script = Format("probably %s?", hooks.fullClassNameOf(*scriptObject).c_str());
        }
        message = Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes "
                         "but expected %d bytes)\nDid you #ifdef ORVEL_EDITOR a section of your serialized properties "
                         "in any of your scripts?",
                         script.c_str(), (int)read, (int)expected);
    }
    else
    {
        message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                         Object::ClassIDToString(classID), (int)read, (int)expected);
    }
    message += Format(" (file \"%s\", path ID %lld, class %s)", file.GetPathName().c_str(), (long long)pathID,
                      Object::ClassIDToString(classID));
    ErrorStringObject(message, object.GetInstanceID());
}

/// A streamed read of [start, start + size) into object; any other number of bytes consumed is reported.
template<bool kSwap>
void ReadStreamed(CacheReaderBase& source, Object& object, TransferInstructionFlags flags, size_t start, size_t size,
                  const ResourceImageGroup* resourceImages, int classID, const SerializedFile& file, int64_t pathID)
{
    // The byte order is fixed by the template argument, so the swap decision is made once for the
    // object instead of at each field.
    StreamedBinaryRead<kSwap> read;
    read.SetFlags(flags);
    read.SetMemoryLabel(object.GetMemoryLabel());
    CachedReader& reader = read.GetCachedReader();
    reader.InitRead(source, start, size);
    if (resourceImages != nullptr)
        reader.InitResourceImages(*resourceImages);
    object.VirtualRedirectTransfer(read);
    // Reads past the object's bytes leave the cursor where the bytes end: what
    // they asked for counts as read, so that a class wanting more than was
    // stored is reported even when its stored fields end exactly there.
    const size_t refused = reader.GetRefusedBytes();
    // With start 100 and size 40, a cursor ending at 140 plus 4 refused bytes gives 44 and is
    // reported. A cursor ending at 132 gives 32, so a class that reads too little is reported as
    // well.
    const size_t consumed = reader.End() - start + refused;
    if (consumed != size)
        OutOfBoundsReadingError(classID, size, consumed, object, file, pathID);
}

/// Whether the registry can create objects of the class.
bool CanProduce(int classID)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->factory != nullptr && !rtti->isAbstract;
}
}

// ---------------------------------------------------------------------------
// Types

SerializedFile::Type::~Type()
{
    // A Type owns its stored tree; the moves and SetOldType below keep it so that exactly one Type
    // deletes a given tree.
    ORVEL_DELETE(m_OldType, kMemTypeTree);
}

SerializedFile::Type::Type(Type&& other) noexcept
    : scriptID(other.scriptID), m_OldTypeHash(other.m_OldTypeHash), m_OldType(other.m_OldType), m_Equals(other.m_Equals)
{
    // Without this the moved-from Type would delete the tree the new one now holds.
    other.m_OldType = nullptr;
}

SerializedFile::Type& SerializedFile::Type::operator=(Type&& other) noexcept
{
    // On self-assignment the tree would otherwise be deleted and then kept as a dangling pointer.
    if (this != &other)
    {
        ORVEL_DELETE(m_OldType, kMemTypeTree);
        scriptID = other.scriptID;
        m_OldTypeHash = other.m_OldTypeHash;
        m_OldType = other.m_OldType;
        m_Equals = other.m_Equals;
        other.m_OldType = nullptr;
    }
    return *this;
}

void SerializedFile::Type::SetOldType(TypeTree* tree)
{
    // Takes ownership of the tree and frees the previous one. Passing the tree already held must
    // do nothing, since it would be deleted and then stored again.
    if (tree == m_OldType)
        return;
    ORVEL_DELETE(m_OldType, kMemTypeTree);
    m_OldType = tree;
}

// Caches the outcome for ReadObject: 0 means the streamed read fits the stored layout, 1 means it
// does not. A missing or empty tree on either side counts as different. ReadObject treats -1 as
// not compared yet.
void SerializedFile::Type::CompareAgainstNewType(const TypeTree* newType)
{
    if (m_OldType != nullptr && newType != nullptr && m_OldType->GetNodeCount() != 0 && newType->GetNodeCount() != 0 &&
        IsStreamedBinaryCompatible(m_OldType->Root(), newType->Root()))
        m_Equals = 0;
    else
        m_Equals = 1;
}

// ---------------------------------------------------------------------------
// Opening

SerializedFile::SerializedFile() : m_ScriptTypes(kMemDynamicArray), m_RefCount(1)
{
}

SerializedFile::~SerializedFile()
{
    // Must come before the reader is deleted, because the summary takes the file's path name from
    // it.
    ReportReadFailureSummary(*this);
    ORVEL_DELETE(m_ReadFile, kMemFile);
    m_ResourceImageGroup.Cleanup();
}

void SerializedFile::Release()
{
    // The constructor starts the count at 1 for the creator. fetch_sub returns the value before
    // the decrement, so 1 marks the last holder. The acquire-release order makes what other
    // holders wrote before letting go visible to the thread that deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ORVEL_DELETE(this, kMemSerialization);
}

int SerializedFile::InitializeRead(const std::string& path, ResourceImageGroup& resourceImages, size_t cacheSize,
                                   size_t cacheCount, TransferInstructionFlags flags, size_t readOffset,
                                   size_t readableLength)
{
    // The reader is allocated under kMemFile because the file deletes it with that label; a source
    // given to InitializeReadFromSource directly is deleted the same way.
    CacheReaderBase* reader = ORVEL_NEW(FileCacherRead, kMemFile)(path, cacheSize, cacheCount);
    return InitializeReadFromSource(reader, resourceImages, flags, readOffset, readableLength);
}

int SerializedFile::InitializeReadFromSource(CacheReaderBase* source, ResourceImageGroup& resourceImages,
                                             TransferInstructionFlags flags, size_t readOffset, size_t readableLength)
{
    ORVEL_DELETE(m_ReadFile, kMemFile);
    // The file owns the source from here on: the next initialisation or the destructor deletes it,
    // so the caller must not, even when opening fails.
    m_ReadFile = source;
    m_ReadOffset = readOffset;
    // 0xFFFFFFFF stands for everything up to the end of the source.
    m_ReadEndOffset = readableLength == 0xFFFFFFFF ? source->GetFileLength() : readableLength;
    m_ResourceImageGroup.Cleanup();
    m_ResourceImageGroup = resourceImages;
    // The image pointers have just been copied into this file's group. Clearing the caller's
    // copies makes this a transfer, so one group alone cleans them up.
    for (ResourceImage*& image : resourceImages.resourceImages)
        image = nullptr;
    return FinalizeInit(flags);
}

int SerializedFile::FinalizeInit(TransferInstructionFlags flags)
{
    m_Options = (TransferInstructionFlags)(flags | kSerializedFileSource);
    // Provisional: once a header is accepted, ReadHeader replaces this with the byte order the
    // file itself states.
    m_FileEndianess = (flags & kSwapByteOrder) != 0 ? 1 : 0;
    return m_ReadFile != nullptr ? ReadHeader() : 0;
}

std::string SerializedFile::GetPathName() const
{
    return m_ReadFile != nullptr ? m_ReadFile->GetPathName() : std::string();
}

// Returns 0 on success, 1 for a version newer than this code reads, and -1 for anything else it
// refuses. The sizes and offsets come from the file, so they are checked against each other before
// they place a read or size a buffer.
int SerializedFile::ReadHeader()
{
    if (m_ReadEndOffset < kHeaderSize)
        return -1;
    uint8_t header[kHeaderSize] = {};
    ReadFileCache(*m_ReadFile, header, m_ReadOffset, kHeaderSize);
    const uint32_t metadataSize = FromBigEndian(header);
    const uint32_t fileSize = FromBigEndian(header + 4);
    const uint32_t version = FromBigEndian(header + 8);
    const uint32_t dataOffset = FromBigEndian(header + 12);

    if (metadataSize == 0xFFFFFFFF || version == 1)
        return -1;
    if (version > (uint32_t)kCurrentSerializeVersion)
        return 1;
    // The readable range and every placement below are checked in 64 bits.
    if ((uint64_t)m_ReadOffset + fileSize > (uint64_t)m_ReadEndOffset)
        return -1;

    uint64_t metadataPosition;
    uint64_t metadataLength;
    uint64_t dataEnd;
    uint32_t objectDataOffset;
    uint8_t endianess;
    if (version < 9)
    {
        if (metadataSize == 0 || metadataSize > fileSize)
            return -1;
        // Before version 9 the metadata ends the file, and its first byte is the byte order. With
        // a file size of 1000 and a metadata size of 200, that byte is at 800, the tables fill the
        // 199 bytes from 801, and objects must end by 800.
        const uint64_t metadataStart = (uint64_t)m_ReadOffset + fileSize - metadataSize;
        ReadFileCache(*m_ReadFile, &endianess, (size_t)metadataStart, 1);
        metadataPosition = metadataStart + 1;
        metadataLength = metadataSize - 1;
        objectDataOffset = 0;
        dataEnd = fileSize - metadataSize;
    }
    else
    {
        if (dataOffset > fileSize)
            return -1;
        // From version 9 the metadata follows the header directly, at offset 20. Object positions
        // count from dataOffset and may reach the end of the file.
        if ((uint64_t)kHeaderSize + metadataSize > fileSize)
            return -1;
        endianess = header[16];
        metadataPosition = (uint64_t)m_ReadOffset + kHeaderSize;
        metadataLength = metadataSize;
        objectDataOffset = dataOffset;
        dataEnd = fileSize;
    }
    if (endianess > 1)
        return -1;
    m_FileEndianess = endianess;
    m_Version = (int)version;

    dynamic_array<uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized((size_t)metadataLength);
    // When the array could not grow to the requested length, the open fails before anything is
    // copied into it.
    if (metadata.size() != (size_t)metadataLength)
        return -1;
    if (metadataLength != 0)
        ReadFileCache(*m_ReadFile, metadata.data(), (size_t)metadataPosition, (size_t)metadataLength);

    bool ok;
    // The byte order is settled once here; 1 selects the instantiation that swaps each multi-byte
    // field.
    if (endianess == 1)
        ok = ReadMetadata<true>((int)version, objectDataOffset, metadata.data(), metadata.size(), dataEnd);
    else
        ok = ReadMetadata<false>((int)version, objectDataOffset, metadata.data(), metadata.size(), dataEnd);
    // These versions get their script references from the object data, which needs the type trees
    // and the object table to be read already.
    if (ok && version < 11)
        ok = ExtractLegacyScriptReferences();
    // Runs last because it follows an object's script index into the script table and from there
    // into the externals.
    if (ok)
        PatchRemapDeprecatedClasses();
    return ok ? 0 : -1;
}

// Parses the tables in stored order with one forward cursor. Nothing in the data marks where a
// table starts, so each version test must match the format exactly: one field read or missed by
// mistake shifts all that follows. dataEnd is relative to the start of the file, like the object
// ranges checked against it. On failure the members filled so far stay as they are, and ReadHeader
// returns -1.
template<bool kSwap>
bool SerializedFile::ReadMetadata(int version, uint32_t dataOffset, const uint8_t* data, size_t size, uint64_t dataEnd)
{
    MetadataCursor<kSwap> cursor(data, size);

    if (version >= 7 && !cursor.ReadString(m_VersionString))
        return false;

    if (version >= 8)
    {
        int32_t platform;
        if (!cursor.Read(platform))
            return false;
        m_TargetPlatform = platform;
        if (!IsAcceptedTargetPlatform(platform))
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is not "
                               "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                               "target platform that it is used by.\nFile's Build target is: %d\n",
                               platform));
            return false;
        }
    }

    if (version >= 13)
    {
        uint8_t typeTrees;
        if (!cursor.Read(typeTrees))
            return false;
        m_HasTypeTrees = typeTrees != 0;
    }

    int32_t typeCount;
    if (!cursor.ReadCount(typeCount))
        return false;
    // Older versions have no flag; each of their type entries carries a tree, so having any type
    // means having trees.
    if (version < 13)
        m_HasTypeTrees = typeCount > 0;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t typeID;
        if (!cursor.Read(typeID))
            return false;
        Type& type = GetOrCreateType(typeID);
        if (version >= 13)
        {
            // Script types store one more hash in front of the type hash. The short-circuit
            // consumes it for them alone.
            if (IsTypeIDScript(typeID) && !cursor.ReadHash(type.scriptID))
                return false;
            SerializedHash128 hash;
            if (!cursor.ReadHash(hash))
                return false;
            type.SetOldTypeHash(hash);
            // Without trees the entry ends at its hash, and the next type follows at once.
            if (!m_HasTypeTrees)
                continue;
        }
        // The tree is handed to the type only after it parsed completely, so until then a failure
        // has to free it here.
        TypeTree* tree = ORVEL_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        if (!cursor.ReadTypeTree(*tree, version))
        {
            ORVEL_DELETE(tree, kMemTypeTree);
            return false;
        }
        type.SetOldType(tree);
    }

    // Four bytes with no use here, but the object count lies behind them.
    if (version >= 7 && version <= 13 && !cursor.Skip(4))
        return false;

    int32_t objectCount;
    // The count is checked before the reserve below, so a damaged count cannot request a huge
    // table.
    if (!cursor.ReadCount(objectCount) ||
        !CountFitsMetadata(objectCount, MinimumObjectEntrySize(version), cursor.Remaining(), "objects"))
        return false;
    m_Objects.clear();
    m_Objects.reserve((size_t)objectCount);
    for (int32_t i = 0; i < objectCount; ++i)
    {
        int64_t pathID;
        uint32_t byteStart, byteSize;
        int32_t typeID;
        int16_t classID;
        ObjectInfo info;
        if (!cursor.ReadLocalID(version, pathID) || !cursor.Read(byteStart) || !cursor.Read(byteSize) ||
            !cursor.Read(typeID) || !cursor.Read(classID))
            return false;
        // The two bytes are present in either case; the version only decides whether they are an
        // index.
        if (HasScriptTypeIndex(version))
        {
            int16_t scriptTypeIndex;
            if (!cursor.Read(scriptTypeIndex))
                return false;
            info.scriptTypeIndex = scriptTypeIndex;
        }
        else if (!cursor.Skip(2))
        {
            return false;
        }
        if (CanHaveStrippedObject(version) && !cursor.Read(info.stripped))
            return false;

        // Summed in 64 bits because 32 would wrap: a byteStart of 0xFFFFFFF0 with a data offset of
        // 0x20 would come out as 0x10 and pass as valid. The stored start then includes
        // dataOffset, so readers add m_ReadOffset and nothing else.
        const uint64_t start = (uint64_t)byteStart + dataOffset;
        const uint64_t end = start + byteSize;
        if (end > 0xFFFFFFFFull || end > dataEnd)
            return false;
        info.byteStart = (uint32_t)start;
        info.byteSize = byteSize;
        info.typeID = typeID;
        info.classID = classID;
        m_Objects.push_back(std::make_pair(pathID, info));
    }
    // Lookups bisect the table: it is kept in ascending path-ID order whatever the file stores.
    if (!std::is_sorted(m_Objects.begin(), m_Objects.end(),
                        [](const ObjectMap::value_type& a, const ObjectMap::value_type& b) { return a.first < b.first; }))
        std::stable_sort(m_Objects.begin(), m_Objects.end(),
                         [](const ObjectMap::value_type& a, const ObjectMap::value_type& b) { return a.first < b.first; });

    if (HasScriptTypeIndex(version))
    {
        int32_t scriptCount;
        if (!cursor.ReadCount(scriptCount) ||
            !CountFitsMetadata(scriptCount, MinimumScriptReferenceSize(version), cursor.Remaining(),
                               "script references"))
            return false;
        // Objects refer to this table by position, so entries must keep the stored order and none
        // may be left out.
        m_ScriptTypes.clear();
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            LocalSerializedObjectIdentifier script;
            int32_t fileIndex;
            if (!cursor.Read(fileIndex) || !cursor.ReadLocalID(version, script.localIdentifierInFile))
                return false;
            script.localSerializedFileIndex = fileIndex;
            m_ScriptTypes.push_back(script);
        }
    }

    int32_t externalCount;
    if (!cursor.ReadCount(externalCount) ||
        !CountFitsMetadata(externalCount, MinimumExternalSize(version), cursor.Remaining(), "externals"))
        return false;
    m_Externals.clear();
    m_Externals.resize((size_t)externalCount);
    for (FileIdentifier& external : m_Externals)
    {
        if (version >= 5)
        {
            // Read only to move the cursor past it.
            std::string dropped;
            if (version >= 6 && !cursor.ReadString(dropped))
                return false;
            for (uint32_t& word : external.guid)
            {
                if (!cursor.Read(word))
                    return false;
            }
            if (!cursor.Read(external.type))
                return false;
        }
        if (!cursor.ReadString(external.pathName))
            return false;
    }

    if (version >= 5)
    {
        // The text is not kept, yet a file that ends before its terminator is refused.
        std::string userInformation;
        if (!cursor.ReadString(userInformation))
            return false;
    }

    // Without type trees an object is read with the current layout and no way to adapt, so the
    // file must come from a matching version. When the string has a line break only the part after
    // it counts: "abc\n2" matches the bundle number "2". Files with trees, files without objects
    // and those opened as builtin resources are exempt.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kBuiltinResourceFile) == 0)
    {
        const size_t lineBreak = m_VersionString.find('\n');
        const bool matches = lineBreak != std::string::npos
                                 ? m_VersionString.compare(lineBreak + 1, std::string::npos, kAssetBundleVersionNumber) == 0
                                 : m_VersionString == kOrvelBuildVersionString;
        if (!matches)
        {
            ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                               GetPathName().c_str(), kOrvelBuildVersionString, m_VersionString.c_str()));
            return false;
        }
    }
    return true;
}

// The count must not be negative, which ReadCount ensures, and entrySize must not be 0. Dividing
// avoids the overflow that multiplying count by size could cause: 100 bytes left at 24 bytes an
// entry allow 4 entries, so a count of 5 is refused.
bool SerializedFile::CountFitsMetadata(int32_t count, size_t entrySize, size_t remaining, const char* table) const
{
    // A table is sized before its entries are read: a count is believed only
    // when that many entries of the smallest stored size fit in the metadata left.
    if ((size_t)count <= remaining / entrySize)
        return true;
    ErrorString(Format("The serialized file \"%s\" claims %d %s, more than the %zu bytes left of its metadata can hold.",
                       GetPathName().c_str(), (int)count, table, remaining));
    return false;
}

// The template body is visible in this source alone, so both byte orders are instantiated
// explicitly to link from elsewhere.
template bool SerializedFile::ReadMetadata<false>(int, uint32_t, const uint8_t*, size_t, uint64_t);
template bool SerializedFile::ReadMetadata<true>(int, uint32_t, const uint8_t*, size_t, uint64_t);

// Rebuilds the script table from the objects themselves. For each script component it adds up the
// stored sizes of the root's children until it meets m_Script, reads the reference at that offset,
// and gives the object the index of that reference in m_ScriptTypes. One object without a usable
// tree or a reachable m_Script fails the whole file.
bool SerializedFile::ExtractLegacyScriptReferences()
{
    for (ObjectMap::value_type& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        if (info.classID != kDizoDadurizedClassID)
            continue;
        std::map<int, Type>::const_iterator found = m_Types.find(info.typeID);
        const TypeTree* tree = found != m_Types.end() ? found->second.GetOldType() : nullptr;
        if (tree == nullptr || tree->GetNodeCount() == 0)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        int64_t offset = 0;
        bool foundScript = false;
        for (TypeTreeIterator child = tree->Root().Children(); !child.IsNull(); child = child.Next())
        {
            // A size of -1 gives nothing to add up, so no later offset can be known; an m_Script
            // behind such a field counts as not found.
            if (child.GetNode().m_ByteSize == -1)
                break;
            if (strcmp(child.Name(), "m_Script") == 0)
            {
                foundScript = true;
                break;
            }
            // A field flagged for alignment is padded afterwards: sizes 12 and 1 with the flag on
            // the second give 13, rounded up to 16, where the next field starts.
            offset += child.GetNode().m_ByteSize;
            if ((child.GetNode().m_MetaFlag & kAlignBytesFlag) != 0)
                offset = (offset + 3) & ~(int64_t)3;
        }
        if (!foundScript)
        {
            ErrorString("Script extraction failure");
            return false;
        }
        int32_t pair[2] = {0, 0};
        const uint64_t position = (uint64_t)m_ReadOffset + info.byteStart + (uint64_t)offset;
        if (position + sizeof(pair) <= m_ReadEndOffset)
            ReadFileCache(*m_ReadFile, pair, (size_t)position, sizeof(pair));
        // The pair was copied as raw bytes, outside the swapping cursor, so its two 32-bit halves
        // are swapped here by hand.
        if (m_FileEndianess != 0)
        {
            SwapEndianBytes(pair[0]);
            SwapEndianBytes(pair[1]);
        }
        LocalSerializedObjectIdentifier script;
        script.localSerializedFileIndex = pair[0];
        script.localIdentifierInFile = pair[1];
        // Equal references share one index, so the table holds each distinct script once however
        // many components use it.
        size_t index = 0;
        while (index < m_ScriptTypes.size() &&
               (m_ScriptTypes[index].localSerializedFileIndex != script.localSerializedFileIndex ||
                m_ScriptTypes[index].localIdentifierInFile != script.localIdentifierInFile))
            ++index;
        if (index == m_ScriptTypes.size())
            m_ScriptTypes.push_back(script);
        info.scriptTypeIndex = (int16_t)index;
    }
    return true;
}

void SerializedFile::PatchRemapDeprecatedClasses()
{
    for (ObjectMap::value_type& entry : m_Objects)
    {
        ObjectInfo& info = entry.second;
        // Remapped first, so that the tests below see the current ID. The typeID is left alone
        // because it still names the type entry the data was stored with.
        info.classID = (int16_t)RemapClassIDToNewClassID(info.classID);
        if (info.classID != kDizoDadurizedClassID || info.scriptTypeIndex < 0 ||
            (size_t)info.scriptTypeIndex >= m_ScriptTypes.size())
            continue;
        const LocalSerializedObjectIdentifier& script = m_ScriptTypes[(size_t)info.scriptTypeIndex];
        if (script.localSerializedFileIndex <= 0 || (size_t)script.localSerializedFileIndex > m_Externals.size())
            continue;
        // File index n means external n - 1, so index 1 is the first external. That is why the
        // test above accepts an index equal to the table's size and skips 0 and below, which name
        // no external.
        const FileIdentifier& external = m_Externals[(size_t)script.localSerializedFileIndex - 1];
        if (RemapDizoDadurizedToBuiltinClassID(external, script.localIdentifierInFile) == kBuiltinScriptClassID)
        {
            info.classID = kBuiltinScriptClassID;
            // The object no longer counts as a script component, so GetProduceData must report no
            // script for it.
            info.scriptTypeIndex = -1;
        }
    }
}

int SerializedFile::RemapClassIDToNewClassID(int classID, bool)
{
    // None of the results is itself a case, so remapping an ID twice gives the same as remapping
    // it once.
    switch (classID)
    {
        case 241: return 240;
        case 243: return 273;
        case 245: return 272;
        case 1012: return 1011;
        default: return classID;
    }
}

int SerializedFile::RemapDizoDadurizedToBuiltinClassID(const FileIdentifier& file, int64_t pathID)
{
    // The path ID has to match first; after that either the exact path name or the GUID identifies
    // the file. -1 means there is no builtin counterpart.
    if (pathID != 12000)
        return -1;
    const bool builtinGUID = file.guid[0] == 0 && file.guid[1] == 0 && file.guid[2] == 14 && file.guid[3] == 0;
    if (file.pathName == "library/orvel default resources" || builtinGUID)
        return kBuiltinScriptClassID;
    return -1;
}

// ---------------------------------------------------------------------------
// Queries

const SerializedFile::ObjectInfo* SerializedFile::FindObject(int64_t pathID) const
{
    // Should a path ID occur twice, the stable sort kept the stored order, so this finds the one
    // stored first.
    ObjectMap::const_iterator found =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                         [](const ObjectMap::value_type& entry, int64_t id) { return entry.first < id; });
    if (found == m_Objects.end() || found->first != pathID)
        return nullptr;
    return &found->second;
}

bool SerializedFile::GetProduceData(int64_t pathID, int& classID, LocalSerializedObjectIdentifier& script,
                                    MemLabelIdentifier& label) const
{
    // For an unknown path ID the output arguments are left untouched, so they mean something only
    // after a true result.
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return false;
    classID = info->classID;
    // The index comes from the file and was not checked while reading, hence the test against the
    // table. A file index of -1 tells the caller that there is no script.
    if (info->scriptTypeIndex >= 0 && (size_t)info->scriptTypeIndex < m_ScriptTypes.size())
    {
        script = m_ScriptTypes[(size_t)info->scriptTypeIndex];
    }
    else
    {
        script.localSerializedFileIndex = -1;
        script.localIdentifierInFile = 0;
    }
    label = m_MemoryLabel;
    return true;
}

// Gives the class after remapping, or -1 for an unknown path ID.
int SerializedFile::GetClassID(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    return info != nullptr ? info->classID : -1;
}

uint32_t SerializedFile::GetByteStart(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    // Counted from the start of the serialized file with the data offset included; a position in
    // the source also needs m_ReadOffset.
    return info != nullptr ? info->byteStart : 0;
}

uint32_t SerializedFile::GetByteSize(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    // 0 can mean an unknown path ID as well as an object stored with no bytes.
    return info != nullptr ? info->byteSize : 0;
}

const TypeTree* SerializedFile::GetTypeTree(int64_t pathID) const
{
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return nullptr;
    // Looked up by typeID, since classID may have been remapped. The tree stays owned by its type,
    // and null can mean either an unknown object or a type stored without a tree.
    std::map<int, Type>::const_iterator found = m_Types.find(info->typeID);
    return found != m_Types.end() ? found->second.GetOldType() : nullptr;
}

void SerializedFile::GetAllFileIDs(dynamic_array<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectMap::value_type& entry : m_Objects)
    {
        // Leaves out objects whose class is unknown, abstract or has no factory;
        // GetAllFileIDsUnchecked lists them too. Both append to what the caller passed, in
        // ascending path-ID order.
        if (CanProduce(entry.second.classID))
            out.push_back(entry.first);
    }
}

void SerializedFile::GetAllFileIDsUnchecked(dynamic_array<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const ObjectMap::value_type& entry : m_Objects)
        out.push_back(entry.first);
}

// ---------------------------------------------------------------------------
// Reading objects

void SerializedFile::ReadObject(int64_t pathID, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldType,
                                bool* didTypeTreeChange, Object& object)
{
    // Cleared before the lookup, so an unknown path ID still gives a definite answer. In that case
    // oldType is not written and the object stays untouched.
    if (didTypeTreeChange != nullptr)
        *didTypeTreeChange = false;
    const ObjectInfo* info = FindObject(pathID);
    if (info == nullptr)
        return;

    Type& type = GetOrCreateType(info->typeID);
    // The current layout is generated from the object at hand and compared once per type. An
    // object whose class was remapped, say from 241 to 240, no longer equals its typeID and is not
    // compared here; a state that is not 0 sends it to the tolerant read when a tree is stored.
    if (m_HasTypeTrees && info->classID == info->typeID && type.GetEqualState() == -1)
    {
        TypeTree current(kMemTypeTree);
        GenerateTypeTree(object, &current, (TransferInstructionFlags)(m_Options | kLayoutComparison));
        type.CompareAgainstNewType(&current);
    }

    TransferInstructionFlags flags = (TransferInstructionFlags)(m_Options | kFileLocalReferences);
    if (m_FileEndianess != 0)
        flags = (TransferInstructionFlags)(flags | kSwapByteOrder);
    if (mode == kCreateObjectFromNonMainThread)
        flags = (TransferInstructionFlags)(flags | kLoadingThreadRead);

    object.SetIsPersistent(isPersistent);

    const size_t start = m_ReadOffset + info->byteStart;
    const size_t size = info->byteSize;
    const TypeTree* stored = type.GetOldType();

    // The tolerant read needs a stored tree to follow, and it is skipped when the comparison found
    // the layouts compatible. Without a tree the streamed read has to assume the current layout,
    // which is what the version check in ReadMetadata is for.
    if (stored != nullptr && stored->GetNodeCount() != 0 && type.GetEqualState() != 0)
    {
        SafeBinaryRead read;
        CachedReader& reader = read.Init(stored->Root(), (int)start, (int)size, flags, object.GetMemoryLabel());
        reader.InitRead(*m_ReadFile, start, size);
        // Fields the stored layout lacks get no value from the read, so the object is put into its
        // default state first.
        object.Reset();
        object.VirtualRedirectTransfer(read);
        reader.End();
        // What the safe read consumed is the stored layout's extent over the
        // data, measured by a walker that may look past the object's bytes.
        SafeBinaryRead walker;
        // The walker may go on to the end of the readable range: with start 100, size 40 and a
        // readable end of 500 it gets 400 bytes. Its positions are ints, hence the cap that keeps
        // start plus length within INT_MAX.
        size_t walkable = m_ReadEndOffset > start ? m_ReadEndOffset - start : 0;
        if (walkable > (size_t)INT_MAX - start)
            walkable = (size_t)INT_MAX - start;
        walker.Init(stored->Root(), (int)start, (int)walkable, flags, object.GetMemoryLabel())
            .InitRead(*m_ReadFile, start, walkable);
        int extent = (int)start;
        walker.Walk(stored->Root(), extent);
        walker.GetCachedReader().End();
        // Only an overrun is reported: with start 100 and size 40, an extent of 144 is shown as 44
        // bytes read where 40 were expected.
        if ((size_t)extent > start + size)
            OutOfBoundsReadingError(info->classID, size, (size_t)extent - start, object, *this, pathID);
        if (didTypeTreeChange != nullptr)
            *didTypeTreeChange = true;
    }
    else if (m_FileEndianess != 0)
    {
        ReadStreamed<true>(*m_ReadFile, object, flags, start, size, nullptr, info->classID, *this, pathID);
    }
    else
    {
        ReadStreamed<false>(*m_ReadFile, object, flags, start, size, &m_ResourceImageGroup, info->classID, *this,
                            pathID);
    }

    // The tree still belongs to this file's type entry, so the caller must not delete it or use it
    // after the file is gone.
    if (oldType != nullptr)
        *oldType = stored;
    // Done after the transfer, so that hide flags written by the read cannot replace it.
    if ((m_Options & kBuiltinResourceFile) != 0)
        object.SetHideFlags(kAllHideFlags);
}

// ---------------------------------------------------------------------------

void Write4Alignment(dynamic_array<uint8_t>& data)
{
    // Pads with zero bytes: 5 bytes grow to 8, while 8 or an empty array stay as they are.
    while (data.size() % 4 != 0)
        data.push_back(0);
}

void Read4Alignment(const uint8_t* start, const uint8_t*& cursor, const uint8_t* end)
{
    (void)end;
    const size_t offset = (size_t)(cursor - start);
    // Rounds the offset up to a multiple of four: 5 becomes 8, and 8 stays 8. The result can lie
    // beyond the end, so the caller has to check it, as MetadataCursor::Align4 does.
    cursor = start + ((offset + 3) & ~(size_t)3);
}

bool IsSerializedFileTextFile(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // The nine characters fit the 32-byte buffer below; a longer magic string would need a larger
    // one. A file that cannot be opened or is shorter than this counts as not being text.
    const size_t length = strlen(kOrvelTextMagicString);
    char buffer[32] = {};
    const size_t read = fread(buffer, 1, length, file);
    fclose(file);
    return read == length && memcmp(buffer, kOrvelTextMagicString, length) == 0;
}
