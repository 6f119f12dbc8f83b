#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/ObjectTypes.h"
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"
#include "Runtime/Serialize/SerializedObjectIdentifier.h"
#include "Runtime/Serialize/TransferFlags.h"

class CacheReaderBase;
class Object;
class TypeTree;

/// The version string of this build, written into every serialized file it
/// makes and required of files that carry no type trees.
extern const char* const kOrvelBuildVersionString;
/// What the text after the first line break of a bundle's version string must be.
extern const char* const kAssetBundleVersionNumber;
/// The first bytes of a serialized file in text form.
extern const char* const kOrvelTextMagicString;

/// The newest format version this reader opens.
const int kCurrentSerializeVersion = 15;

/// A file the persistent manager refers to: its path, and for files named by
/// another file's external table a GUID and a type.
struct FileIdentifier
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

/// Four 32-bit words.
struct SerializedHash128
{
    uint32_t words[4] = {0, 0, 0, 0};
};

/// Format gates by version.
inline bool HasScriptTypeIndex(int version)
{
    return version > 10;
}
inline bool HasTypeTreeHashes(int version)
{
    return version > 12;
}
inline bool CanHaveStrippedObject(int version)
{
    return version > 14;
}
inline bool IsTypeIDScript(int typeID)
{
    return typeID < 0;
}

/// A serialized file opened for reading: header, metadata (types with their
/// stored layouts, the object table, script references, externals) and the
/// block reader over its object data. Objects are read by the streamed reader
/// when their stored layout equals the class's, else by the safe reader.
class SerializedFile
{
public:
    struct ObjectInfo
    {
        uint32_t byteStart = 0;
        uint32_t byteSize = 0;
        int32_t typeID = 0;
        int16_t classID = 0;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
    };

    class Type
    {
    public:
        Type() = default;
        ~Type();
        Type(const Type&) = delete;
        Type& operator=(const Type&) = delete;
        Type(Type&& other) noexcept;
        Type& operator=(Type&& other) noexcept;

        /// Takes ownership of the stored tree (null for none).
        void SetOldType(TypeTree* tree);
        void SetOldTypeHash(const SerializedHash128& hash) { m_OldTypeHash = hash; }
        const SerializedHash128& GetOldTypeHash() const { return m_OldTypeHash; }
        const TypeTree* GetOldType() const { return m_OldType; }
        /// 0 when both trees exist and the stored one can be read by the streamed reader, else 1.
        void CompareAgainstNewType(const TypeTree* newType);
        int GetEqualState() const { return m_Equals; }

        SerializedHash128 scriptID;

    private:
        SerializedHash128 m_OldTypeHash;
        TypeTree* m_OldType = nullptr;
        int m_Equals = -1;
    };

    typedef std::vector<std::pair<int64_t, ObjectInfo> > ObjectMap;

    SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    /// Opens the file at path for reading. 0 usable, 1 a format version above
    /// 15, -1 any other failure (the caller releases the file). A readable
    /// length of 0xFFFFFFFF means the file's length; the resource images are
    /// taken over.
    int InitializeRead(const std::string& path, ResourceImageGroup& resourceImages, size_t cacheSize,
                       size_t cacheCount, TransferInstructionFlags flags, size_t readOffset = 0,
                       size_t readableLength = 0xFFFFFFFF);
    /// The same over any block source, which the file takes over.
    int InitializeReadFromSource(CacheReaderBase* source, ResourceImageGroup& resourceImages,
                                 TransferInstructionFlags flags, size_t readOffset = 0,
                                 size_t readableLength = 0xFFFFFFFF);
    /// Sets the flags (plus kSerializedFileSource) and the starting byte order,
    /// then reads the header when there is a block reader.
    int FinalizeInit(TransferInstructionFlags flags);

    /// Fills an already created object from the data of pathID.
    void ReadObject(int64_t pathID, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldType,
                    bool* didTypeTreeChange, Object& object);

    /// False for an unknown path ID; else the class ID, the script reference
    /// ((-1, 0) for none) and the memory label of objects made from it.
    bool GetProduceData(int64_t pathID, int& classID, LocalSerializedObjectIdentifier& script,
                        MemLabelIdentifier& label) const;

    bool IsAvailable(int64_t pathID) const { return FindObject(pathID) != nullptr; }
    int GetClassID(int64_t pathID) const;
    uint32_t GetByteStart(int64_t pathID) const;
    uint32_t GetByteSize(int64_t pathID) const;
    /// The stored type tree of the object's type, or null.
    const TypeTree* GetTypeTree(int64_t pathID) const;
    /// The highest path ID; 0 for an empty table.
    int64_t GetHighestID() const { return m_Objects.empty() ? 0 : m_Objects.back().first; }
    /// The path IDs of all objects whose class the registry can create, in table order.
    void GetAllFileIDs(dynamic_array<int64_t>& out) const;
    void GetAllFileIDsUnchecked(dynamic_array<int64_t>& out) const;
    size_t GetObjectCount() const { return m_Objects.size(); }

    const std::vector<FileIdentifier>& GetExternalRefs() const { return m_Externals; }
    void AddExternalRef(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    /// The stored types by type ID (script types have negative IDs).
    const std::map<int, Type>& GetTypes() const { return m_Types; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// Destroys the file when the count reaches 0.
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    bool IsBigEndian() const { return m_FileEndianess != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    int GetVersion() const { return m_Version; }
    const std::string& GetUnityVersion() const { return m_VersionString; }
    TransferInstructionFlags GetOptions() const { return m_Options; }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImageGroup; }
    std::string GetPathName() const;

    /// 241 gives 240, 243 gives 273, 245 gives 272, 1012 gives 1011; others stay.
    static int RemapClassIDToNewClassID(int classID, bool unused = false);
    /// 218 for path ID 12000 of the built-in resources file, else -1.
    static int RemapDizoDadurizedToBuiltinClassID(const FileIdentifier& file, int64_t pathID);

    /// Use Release; public only for the allocator's delete.
    ~SerializedFile();

private:
    int ReadHeader();
    template<bool kSwap>
    bool ReadMetadata(int version, uint32_t dataOffset, const uint8_t* data, size_t size, uint64_t dataEnd);
    /// Whether count entries of at least entrySize bytes fit in the remaining
    /// metadata bytes; a count that does not is reported, naming the table.
    bool CountFitsMetadata(int32_t count, size_t entrySize, size_t remaining, const char* table) const;
    bool ExtractLegacyScriptReferences();
    void PatchRemapDeprecatedClasses();
    const ObjectInfo* FindObject(int64_t pathID) const;
    Type& GetOrCreateType(int typeID) { return m_Types[typeID]; }

    std::map<int, Type> m_Types;
    ObjectMap m_Objects;
    int m_FileEndianess = 0;
    TransferInstructionFlags m_Options = kNoTransferInstructionFlags;
    bool m_HasTypeTrees = false;
    int m_TargetPlatform = -2;
    int m_Version = 0;
    std::string m_VersionString;
    MemLabelIdentifier m_MemoryLabel = kMemBaseObject;
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes;
    std::vector<FileIdentifier> m_Externals;
    CacheReaderBase* m_ReadFile = nullptr;
    ResourceImageGroup m_ResourceImageGroup;
    size_t m_ReadOffset = 0;
    size_t m_ReadEndOffset = 0;
    std::atomic<int> m_RefCount;
};

/// Appends zero bytes up to a multiple of 4.
void Write4Alignment(dynamic_array<uint8_t>& data);
/// Moves cursor to start plus its offset rounded up to a multiple of 4.
void Read4Alignment(const uint8_t* start, const uint8_t*& cursor, const uint8_t* end);
/// Whether the file begins with kOrvelTextMagicString.
bool IsSerializedFileTextFile(const std::string& path);
