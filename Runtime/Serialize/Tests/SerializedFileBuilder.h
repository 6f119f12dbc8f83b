#pragma once

// Test support: writes serialized files (format versions 2 to 15, either byte
// order) for the reader, the persistent manager, fixtures and the sample
// game. Never linked into the player.
//
//     SerializedFileBuilder builder(15);
//     TypeTree tree;
//     GenerateTypeTree(object, &tree);
//     builder.AddType(classID, &tree);
//     builder.AddObject(1, classID, SerializedFileBuilder::ObjectBytes(object, false));
//     builder.WriteToFile(path);

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

class SerializedFileBuilder
{
public:
    /// Header fields the corruption hooks can overwrite.
    enum HeaderField
    {
        kHeaderMetadataSize = 0,
        kHeaderFileSize = 1,
        kHeaderVersion = 2,
        kHeaderDataOffset = 3
    };
    /// Counts the corruption hooks can overwrite.
    enum CountField
    {
        kTypeCount = 0,
        kObjectCount = 1,
        kScriptTypeCount = 2,
        kExternalCount = 3
    };

    explicit SerializedFileBuilder(int version = kCurrentSerializeVersion, bool bigEndian = false);

    int GetVersion() const { return m_Version; }
    bool IsBigEndian() const { return m_BigEndian; }

    /// Defaults to the build's version string.
    SerializedFileBuilder& SetVersionString(const std::string& text);
    /// Defaults to 5.
    SerializedFileBuilder& SetTargetPlatform(int platform);
    /// Versions 13 and later: whether type entries carry their trees (default
    /// true). Earlier versions always write a tree per type entry.
    SerializedFileBuilder& SetTypeTreesPresent(bool present);
    SerializedFileBuilder& SetUserInformation(const std::string& text);

    /// A type entry; the tree is copied (null: none). Layout hashes are never
    /// checked by the reader, so zeros serve.
    SerializedFileBuilder& AddType(int typeID, const TypeTree* tree, const SerializedHash128& scriptID = SerializedHash128(),
                                   const SerializedHash128& layoutHash = SerializedHash128());
    /// An object; the type ID defaults to the class ID. Entries are written in
    /// ascending path-ID order whatever the order of the calls.
    SerializedFileBuilder& AddObject(int64_t pathID, int classID, const dynamic_array<uint8_t>& bytes,
                                     int scriptTypeIndex = -1, int typeID = kClassIDAsTypeID, uint8_t stripped = 0);
    /// A script reference (versions 11 and later write the table).
    SerializedFileBuilder& AddScriptType(int localFileIndex, int64_t pathID);
    /// An external file reference.
    SerializedFileBuilder& AddExternal(const std::string& pathName, const SerializedHash128& guid = SerializedHash128(),
                                       int type = 0);

    // Corruption hooks, applied when the file is built.

    SerializedFileBuilder& PatchHeader(HeaderField field, uint32_t value);
    /// The byte-order byte (header byte 16, or the metadata's first byte before version 9).
    SerializedFileBuilder& PatchByteOrderByte(uint8_t value);
    SerializedFileBuilder& PatchCount(CountField field, int32_t value);
    /// The stored byte start (relative to the data offset) and size of one object.
    SerializedFileBuilder& PatchObjectPlacement(int64_t pathID, uint32_t byteStart, uint32_t byteSize);
    /// Cuts the built file to size bytes.
    SerializedFileBuilder& Truncate(size_t size);

    /// The file's bytes.
    std::vector<uint8_t> Build() const;
    /// Writes the file; false when it cannot be written.
    bool WriteToFile(const std::string& path) const;
    /// The offset of the metadata in the built file (20 from version 9, else
    /// the offset of the byte-order byte at the end).
    size_t GetMetadataOffset() const;
    /// Where the metadata proper starts (the byte after the byte-order byte before version 9).
    size_t GetMetadataStart() const;

    /// Writes any bytes to a file, for resource side files ("<path>.resG", "<path>.res").
    static bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);

    /// The streamed image of an object of class T: native order through its
    /// Transfer, or big-endian by calling its Transfer directly.
    template<class T>
    static dynamic_array<uint8_t> ObjectBytes(T& object, bool bigEndian,
                                              TransferInstructionFlags flags = kNoTransferInstructionFlags)
    {
        if (!bigEndian)
            return WriteNativeObjectBytes(object, flags);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        MemoryCacheWriter memoryWriter(data);
        StreamedBinaryWrite<true> writeStream;
        CachedWriter& writer = writeStream.Init(flags, BuildTargetSelection::NoTarget());
        writer.InitWrite(memoryWriter);
        object.Transfer(writeStream);
        writer.CompleteWriting();
        return data;
    }
    static dynamic_array<uint8_t> WriteNativeObjectBytes(Object& object, TransferInstructionFlags flags);

    /// Appends a reference as files store it: m_FileID (32 bits), m_PathID (64 bits).
    static void AppendReference(dynamic_array<uint8_t>& bytes, int32_t fileID, int64_t pathID, bool bigEndian);
    /// Appends a basic value in the given byte order.
    template<class T>
    static void AppendValue(dynamic_array<uint8_t>& bytes, T value, bool bigEndian)
    {
        uint8_t raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[bigEndian ? sizeof(T) - 1 - i : i]);
    }

    /// The older recursive form of a type tree for versions below 12 other than
    /// 10 (version 2 carries an extra integer; version 3 has no index or meta flags).
    static void WriteRecursiveTypeTree(const TypeTree& tree, int version, bool bigEndian, std::vector<uint8_t>& out);

    static constexpr int kClassIDAsTypeID = INT32_MIN;

private:
    struct TypeEntry
    {
        int typeID;
        bool hasTree;
        TypeTree tree;
        SerializedHash128 scriptID;
        SerializedHash128 layoutHash;
    };
    struct ObjectEntry
    {
        int classID;
        int typeID;
        int scriptTypeIndex;
        uint8_t stripped;
        std::vector<uint8_t> bytes;
    };
    struct External
    {
        std::string pathName;
        SerializedHash128 guid;
        int type;
    };

    void PlaceObjects(std::vector<uint8_t>& data, std::map<int64_t, std::pair<uint32_t, uint32_t> >& placement) const;
    std::vector<uint8_t> BuildMetadata(const std::map<int64_t, std::pair<uint32_t, uint32_t> >& placement) const;

    int m_Version;
    bool m_BigEndian;
    std::string m_VersionString;
    int m_TargetPlatform;
    bool m_TypeTreesPresent;
    std::string m_UserInformation;
    std::vector<TypeEntry> m_Types;
    std::map<int64_t, ObjectEntry> m_Objects;
    std::vector<std::pair<int, int64_t> > m_ScriptTypes;
    std::vector<External> m_Externals;

    std::map<int, uint32_t> m_HeaderPatches;
    int m_ByteOrderPatch;
    std::map<int, int32_t> m_CountPatches;
    std::map<int64_t, std::pair<uint32_t, uint32_t> > m_PlacementPatches;
    size_t m_TruncateTo;
};
