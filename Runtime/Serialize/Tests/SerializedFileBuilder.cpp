#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TypeTreeIO.h"

namespace
{
const size_t kHeaderSize = 20;

/// Appends values in one byte order; alignment counts from a given start.
class Writer
{
public:
    Writer(std::vector<uint8_t>& out, bool bigEndian) : m_Out(out), m_BigEndian(bigEndian) {}

    template<class T>
    void Value(T value)
    {
        uint8_t raw[sizeof(T)];
        memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            m_Out.push_back(raw[m_BigEndian ? sizeof(T) - 1 - i : i]);
    }
    void CString(const std::string& text)
    {
        m_Out.insert(m_Out.end(), text.begin(), text.end());
        m_Out.push_back(0);
    }
    void Hash(const SerializedHash128& hash)
    {
        for (uint32_t word : hash.words)
            Value(word);
    }
    void AlignFrom(size_t start)
    {
        while ((m_Out.size() - start) % 4 != 0)
            m_Out.push_back(0);
    }

private:
    std::vector<uint8_t>& m_Out;
    bool m_BigEndian;
};

void PutBigEndian(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    bytes[offset] = (uint8_t)(value >> 24);
    bytes[offset + 1] = (uint8_t)(value >> 16);
    bytes[offset + 2] = (uint8_t)(value >> 8);
    bytes[offset + 3] = (uint8_t)value;
}

void WriteRecursiveNode(const TypeTreeIterator& node, int version, Writer& writer)
{
    const TypeTreeNode& data = node.GetNode();
    writer.CString(node.Type());
    writer.CString(node.Name());
    writer.Value<int32_t>(data.m_ByteSize);
    if (version == 3)
    {
        writer.Value<int32_t>(data.m_IsArray);
        writer.Value<int32_t>(data.m_Version);
    }
    else
    {
        if (version == 2)
            writer.Value<int32_t>(0);
        writer.Value<int32_t>(data.m_Index);
        writer.Value<int32_t>(data.m_IsArray);
        writer.Value<int32_t>(data.m_Version);
        writer.Value<uint32_t>(data.m_MetaFlag);
    }
    int32_t children = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++children;
    writer.Value<int32_t>(children);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        WriteRecursiveNode(child, version, writer);
}
}

SerializedFileBuilder::SerializedFileBuilder(int version, bool bigEndian)
    : m_Version(version),
      m_BigEndian(bigEndian),
      m_VersionString(kOrvelBuildVersionString),
      m_TargetPlatform(5),
      m_TypeTreesPresent(true),
      m_ByteOrderPatch(-1),
      m_TruncateTo((size_t)-1)
{
}

SerializedFileBuilder& SerializedFileBuilder::SetVersionString(const std::string& text)
{
    m_VersionString = text;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::SetTargetPlatform(int platform)
{
    m_TargetPlatform = platform;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::SetTypeTreesPresent(bool present)
{
    m_TypeTreesPresent = present;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::SetUserInformation(const std::string& text)
{
    m_UserInformation = text;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::AddType(int typeID, const TypeTree* tree, const SerializedHash128& scriptID,
                                                      const SerializedHash128& layoutHash)
{
    TypeEntry entry{typeID, tree != nullptr, tree != nullptr ? *tree : TypeTree(), scriptID, layoutHash};
    m_Types.push_back(std::move(entry));
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::AddObject(int64_t pathID, int classID, const dynamic_array<uint8_t>& bytes,
                                                        int scriptTypeIndex, int typeID, uint8_t stripped)
{
    ObjectEntry entry;
    entry.classID = classID;
    entry.typeID = typeID == kClassIDAsTypeID ? classID : typeID;
    entry.scriptTypeIndex = scriptTypeIndex;
    entry.stripped = stripped;
    entry.bytes.assign(bytes.begin(), bytes.end());
    m_Objects[pathID] = entry;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::AddScriptType(int localFileIndex, int64_t pathID)
{
    m_ScriptTypes.push_back(std::make_pair(localFileIndex, pathID));
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::AddExternal(const std::string& pathName, const SerializedHash128& guid,
                                                          int type)
{
    m_Externals.push_back(External{pathName, guid, type});
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::PatchHeader(HeaderField field, uint32_t value)
{
    m_HeaderPatches[(int)field] = value;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::PatchByteOrderByte(uint8_t value)
{
    m_ByteOrderPatch = value;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::PatchCount(CountField field, int32_t value)
{
    m_CountPatches[(int)field] = value;
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::PatchObjectPlacement(int64_t pathID, uint32_t byteStart, uint32_t byteSize)
{
    m_PlacementPatches[pathID] = std::make_pair(byteStart, byteSize);
    return *this;
}

SerializedFileBuilder& SerializedFileBuilder::Truncate(size_t size)
{
    m_TruncateTo = size;
    return *this;
}

std::vector<uint8_t> SerializedFileBuilder::BuildMetadata(
    const std::map<int64_t, std::pair<uint32_t, uint32_t> >& placement) const
{
    std::vector<uint8_t> out;
    Writer writer(out, m_BigEndian);
    const int version = m_Version;
    const size_t start = 0;
    auto count = [this](CountField field, size_t actual) {
        std::map<int, int32_t>::const_iterator patch = m_CountPatches.find((int)field);
        return patch != m_CountPatches.end() ? patch->second : (int32_t)actual;
    };

    if (version >= 7)
        writer.CString(m_VersionString);
    if (version >= 8)
        writer.Value<int32_t>(m_TargetPlatform);
    if (version >= 13)
        writer.Value<uint8_t>(m_TypeTreesPresent ? 1 : 0);

    writer.Value<int32_t>(count(kTypeCount, m_Types.size()));
    for (const TypeEntry& type : m_Types)
    {
        writer.Value<int32_t>(type.typeID);
        bool writeTree = true;
        if (version >= 13)
        {
            if (type.typeID < 0)
                writer.Hash(type.scriptID);
            writer.Hash(type.layoutHash);
            writeTree = m_TypeTreesPresent;
        }
        if (!writeTree)
            continue;
        if (version < 12 && version != 10)
        {
            WriteRecursiveTypeTree(type.tree, version, m_BigEndian, out);
        }
        else
        {
            dynamic_array<uint8_t> blob(kMemTempAlloc);
            WriteTypeTree(type.tree, blob, m_BigEndian);
            out.insert(out.end(), blob.begin(), blob.end());
        }
    }

    if (version >= 7 && version <= 13)
        writer.Value<uint32_t>(0);

    writer.Value<int32_t>(count(kObjectCount, m_Objects.size()));
    for (const std::pair<const int64_t, ObjectEntry>& entry : m_Objects)
    {
        const ObjectEntry& object = entry.second;
        if (version >= 14)
        {
            writer.AlignFrom(start);
            writer.Value<int64_t>(entry.first);
        }
        else
        {
            writer.Value<int32_t>((int32_t)entry.first);
        }
        const std::pair<uint32_t, uint32_t>& place = placement.at(entry.first);
        writer.Value<uint32_t>(place.first);
        writer.Value<uint32_t>(place.second);
        writer.Value<int32_t>(object.typeID);
        writer.Value<int16_t>((int16_t)object.classID);
        if (version >= 11)
            writer.Value<int16_t>((int16_t)object.scriptTypeIndex);
        else
            writer.Value<int16_t>(0);
        if (version >= 15)
            writer.Value<uint8_t>(object.stripped);
    }

    if (version >= 11)
    {
        writer.Value<int32_t>(count(kScriptTypeCount, m_ScriptTypes.size()));
        for (const std::pair<int, int64_t>& script : m_ScriptTypes)
        {
            writer.Value<int32_t>(script.first);
            if (version >= 14)
            {
                writer.AlignFrom(start);
                writer.Value<int64_t>(script.second);
            }
            else
            {
                writer.Value<int32_t>((int32_t)script.second);
            }
        }
    }

    writer.Value<int32_t>(count(kExternalCount, m_Externals.size()));
    for (const External& external : m_Externals)
    {
        if (version >= 5)
        {
            if (version >= 6)
                writer.CString("");
            writer.Hash(external.guid);
            writer.Value<int32_t>(external.type);
        }
        writer.CString(external.pathName);
    }

    if (version >= 5)
        writer.CString(m_UserInformation);
    return out;
}

void SerializedFileBuilder::PlaceObjects(std::vector<uint8_t>& data,
                                         std::map<int64_t, std::pair<uint32_t, uint32_t> >& placement) const
{
    // Each object starts at a multiple of 8 from the data start.
    const size_t dataBase = m_Version < 9 ? kHeaderSize : 0;
    for (const std::pair<const int64_t, ObjectEntry>& entry : m_Objects)
    {
        while (data.size() % 8 != 0)
            data.push_back(0);
        placement[entry.first] = std::make_pair((uint32_t)(data.size() + dataBase), (uint32_t)entry.second.bytes.size());
        data.insert(data.end(), entry.second.bytes.begin(), entry.second.bytes.end());
    }
    for (const std::pair<const int64_t, std::pair<uint32_t, uint32_t> >& patch : m_PlacementPatches)
        placement[patch.first] = patch.second;
}

std::vector<uint8_t> SerializedFileBuilder::Build() const
{
    std::vector<uint8_t> data;
    std::map<int64_t, std::pair<uint32_t, uint32_t> > placement;
    PlaceObjects(data, placement);
    const std::vector<uint8_t> metadata = BuildMetadata(placement);
    // Room for the whole file at once: the header, the metadata, the padding
    // and the objects (one allocation, and no reallocating insert).
    std::vector<uint8_t> file;
    file.reserve(kHeaderSize + metadata.size() + 16 + data.size() + 1);
    file.resize(kHeaderSize, 0);
    uint32_t metadataSize;
    uint32_t dataOffset = 0;
    if (m_Version >= 9)
    {
        metadataSize = (uint32_t)metadata.size();
        file.insert(file.end(), metadata.begin(), metadata.end());
        while (file.size() % 16 != 0)
            file.push_back(0);
        dataOffset = (uint32_t)file.size();
        file.insert(file.end(), data.begin(), data.end());
        file[16] = m_BigEndian ? 1 : 0;
        if (m_ByteOrderPatch >= 0)
            file[16] = (uint8_t)m_ByteOrderPatch;
    }
    else
    {
        file.insert(file.end(), data.begin(), data.end());
        metadataSize = (uint32_t)metadata.size() + 1;
        file.push_back(m_ByteOrderPatch >= 0 ? (uint8_t)m_ByteOrderPatch : (m_BigEndian ? 1 : 0));
        file.insert(file.end(), metadata.begin(), metadata.end());
    }
    const uint32_t fields[4] = {metadataSize, (uint32_t)file.size(), (uint32_t)m_Version, dataOffset};
    for (int field = 0; field < 4; ++field)
    {
        std::map<int, uint32_t>::const_iterator patch = m_HeaderPatches.find(field);
        PutBigEndian(file, (size_t)field * 4, patch != m_HeaderPatches.end() ? patch->second : fields[field]);
    }
    if (m_TruncateTo < file.size())
        file.resize(m_TruncateTo);
    return file;
}

size_t SerializedFileBuilder::GetMetadataOffset() const
{
    if (m_Version >= 9)
        return kHeaderSize;
    std::vector<uint8_t> data;
    std::map<int64_t, std::pair<uint32_t, uint32_t> > placement;
    PlaceObjects(data, placement);
    return kHeaderSize + data.size();
}

size_t SerializedFileBuilder::GetMetadataStart() const
{
    return m_Version >= 9 ? kHeaderSize : GetMetadataOffset() + 1;
}

bool SerializedFileBuilder::WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

bool SerializedFileBuilder::WriteToFile(const std::string& path) const
{
    return WriteBytesToFile(path, Build());
}

dynamic_array<uint8_t> SerializedFileBuilder::WriteNativeObjectBytes(Object& object, TransferInstructionFlags flags)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(object, &data, flags);
    return data;
}

void SerializedFileBuilder::AppendReference(dynamic_array<uint8_t>& bytes, int32_t fileID, int64_t pathID, bool bigEndian)
{
    AppendValue(bytes, fileID, bigEndian);
    AppendValue(bytes, pathID, bigEndian);
}

void SerializedFileBuilder::WriteRecursiveTypeTree(const TypeTree& tree, int version, bool bigEndian,
                                                   std::vector<uint8_t>& out)
{
    Writer writer(out, bigEndian);
    if (tree.GetNodeCount() != 0)
        WriteRecursiveNode(tree.Root(), version, writer);
}
