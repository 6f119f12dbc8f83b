/*
 * Builds asset bundle fixtures from a BundleLayout and loads them the way the engine would see
 * them. The layout is first turned into a serialized file holding the bundle object, text assets
 * and an optional manifest, and that file is then packed into an archive. LoadedBundle takes such
 * archive bytes, mounts them in the shared bundle file system, registers the serialized files with
 * the persistent manager and hands the bundle object to the bundle manager. Unloading undoes this,
 * and the destructor does it if the test has not.
 */
#include "Runtime/Files/Tests/AssetBundleFixtureWriter.h"

#include <map>
#include <set>

#include "Runtime/FileIO/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleUtility.h"
#include "Runtime/FileIO/Memory/MemoryFile.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Files/AssetBundles/AssetBundleManifest.h"
#include "Runtime/FileIO/Tests/ArchiveTestWriter.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"

namespace bundlefixture
{
namespace
{
// These IDs go into the written file and select the class to produce; LoadedBundle looks for the
// bundle by the same 142, written as a literal.
const int kTextAssetClassID = 49;
const int kAssetBundleClassID = 142;
const int kManifestClassID = 290;

// Writes the length, the characters, then zeros until the whole buffer is a multiple of four. From
// an aligned start, "abc" takes 4 + 3 bytes and one zero, 8 in all; an empty string is just its
// length.
void AppendString(dynamic_array<uint8_t>& bytes, const std::string& text)
{
    SerializedFileBuilder::AppendValue<int32_t>(bytes, (int32_t)text.size(), false);
    bytes.insert(bytes.end(), (const uint8_t*)text.data(), (const uint8_t*)text.data() + text.size());
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Index and size pick a run of the preload table, and the reference names the asset itself.
void AppendInfo(dynamic_array<uint8_t>& bytes, int32_t index, int32_t size, int64_t localID)
{
    SerializedFileBuilder::AppendValue<int32_t>(bytes, index, false);
    SerializedFileBuilder::AppendValue<int32_t>(bytes, size, false);
    SerializedFileBuilder::AppendReference(bytes, 0, localID, false);
}

/// The streamed bytes of the bundle object, references file-local.
dynamic_array<uint8_t> BundleBytes(const BundleLayout& layout)
{
    // The fields are written by hand in the order the AssetBundle type tree describes, so a change
    // to that class's serialized layout must be repeated here.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    AppendString(bytes, layout.cab);
    std::vector<int64_t> table;
    std::vector<std::pair<int32_t, int32_t> > slices;
    for (const Asset& asset : layout.assets)
    {
        // Each asset's run starts where the table ends so far: preload lists of 2 and 3 IDs give
        // the slices (0, 2) and (2, 3). IDs shared by assets are repeated.
        slices.push_back(std::make_pair((int32_t)table.size(), (int32_t)asset.preload.size()));
        table.insert(table.end(), asset.preload.begin(), asset.preload.end());
    }
    SerializedFileBuilder::AppendValue<int32_t>(bytes, (int32_t)table.size(), false);
    for (int64_t localID : table)
        SerializedFileBuilder::AppendReference(bytes, 0, localID, false);
    // The container in key order, as a multimap stores it.
    std::multimap<std::string, size_t> order;
    // The value is the asset's position in the layout, which still finds its slice after sorting.
    // Assets with equal paths keep their layout order.
    for (size_t i = 0; i < layout.assets.size(); ++i)
        order.insert(std::make_pair(layout.assets[i].path, i));
    SerializedFileBuilder::AppendValue<int32_t>(bytes, (int32_t)order.size(), false);
    for (const auto& entry : order)
    {
        AppendString(bytes, entry.first);
        AppendInfo(bytes, slices[entry.second].first, slices[entry.second].second, layout.assets[entry.second].localID);
    }
    // An index outside the asset list, such as -1, writes an empty main asset.
    if (layout.mainAsset >= 0 && layout.mainAsset < (int)layout.assets.size())
        AppendInfo(bytes, slices[layout.mainAsset].first, slices[layout.mainAsset].second,
                   layout.assets[layout.mainAsset].localID);
    else
        AppendInfo(bytes, 0, 0, 0);
    SerializedFileBuilder::AppendValue<uint32_t>(bytes, layout.runtimeCompatibility, false);
    AppendString(bytes, layout.bundleName);
    SerializedFileBuilder::AppendValue<int32_t>(bytes, (int32_t)layout.dependencies.size(), false);
    for (const std::string& dependency : layout.dependencies)
        AppendString(bytes, dependency);
    // The flag takes one byte, so padding follows to restore four-byte alignment.
    bytes.push_back(layout.scenes ? 1 : 0);
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// The cast is unchecked, so classID must belong to T. The caller destroys the object.
template<class T>
T* Produce(int classID)
{
    return static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
}
}

std::vector<uint8_t> WriteBundleSerializedFile(const BundleLayout& layout)
{
    SerializedFileBuilder builder(15, false);

    // This instance only supplies the type tree; the object's data comes from BundleBytes.
    AssetBundle* bundle = Produce<AssetBundle>(kAssetBundleClassID);
    TypeTree bundleTree;
    GenerateTypeTree(*bundle, &bundleTree, kSerializedFileSource);
    DestroySingleObject(bundle);
    builder.AddType(kAssetBundleClassID, &bundleTree);
    // Local ID 1 is reserved for the bundle object, which is why assets and the manifest need
    // higher IDs.
    builder.AddObject(1, kAssetBundleClassID, BundleBytes(layout));

    // One TextAsset is refilled for each ID, its bytes being taken before the next round
    // overwrites it.
    TextAsset* text = Produce<TextAsset>(kTextAssetClassID);
    TypeTree textTree;
    GenerateTypeTree(*text, &textTree, kSerializedFileSource);
    builder.AddType(kTextAssetClassID, &textTree);
    std::set<int64_t> written;
    for (const Asset& asset : layout.assets)
    {
        std::vector<int64_t> ids = asset.preload;
        ids.push_back(asset.localID);
        for (int64_t id : ids)
        {
            // Skips null and the bundle's own ID, the manifest, which is written below, and
            // repeats. Asset 5 with preload {5, 6} lists 5, 6, 5 and yields two objects.
            if (id <= 1 || id == layout.manifest.localID || !written.insert(id).second)
                continue;
            const std::map<int64_t, std::string>::const_iterator named = layout.names.find(id);
            text->SetName(named != layout.names.end() ? named->second.c_str() : ("asset" + std::to_string(id)).c_str());
            text->SetScriptDontDirty(OrvelStr(("text of " + std::to_string(id)).c_str()));
            builder.AddObject(id, kTextAssetClassID, SerializedFileBuilder::ObjectBytes(*text, false));
        }
    }
    DestroySingleObject(text);

    if (layout.manifest.localID > 1)
    {
        AssetBundleManifest* manifest = Produce<AssetBundleManifest>(kManifestClassID);
        for (const Manifest::Bundle& entry : layout.manifest.bundles)
        {
            manifest->AssetBundleNames.push_unsorted(std::make_pair(entry.index, ConstantString()));
            // The name is assigned in place, in the pair just appended at the end.
            manifest->AssetBundleNames.begin()[manifest->AssetBundleNames.size() - 1].second.assign(entry.name.c_str(),
                                                                                                    kMemString);
            AssetBundleManifest::AssetBundleInfo info;
            for (int i = 0; i < 16; ++i)
                info.AssetBundleHash.hashData.bytes[i] = (uint8_t)(entry.hashSeed + i);
            for (int dependency : entry.dependencies)
                info.AssetBundleDependencies.push_unsorted(dependency);
            manifest->AssetBundleInfos.push_unsorted(std::make_pair(entry.index, info));
        }
        for (int variant : layout.manifest.variants)
            manifest->AssetBundlesWithVariant.push_unsorted(variant);
        TypeTree manifestTree;
        GenerateTypeTree(*manifest, &manifestTree, kSerializedFileSource);
        builder.AddType(kManifestClassID, &manifestTree);
        builder.AddObject(layout.manifest.localID, kManifestClassID, SerializedFileBuilder::ObjectBytes(*manifest, false));
        DestroySingleObject(manifest);
    }
    return builder.Build();
}

std::string WriteBundleArchive(const BundleLayout& layout)
{
    const std::vector<uint8_t> file = WriteBundleSerializedFile(layout);
    archivetest::ArchiveTestWriter writer;
    // The serialized file goes in first because LoadedBundle derives the mount prefix from the
    // first node.
    writer.AddFile(layout.cab, std::string(file.begin(), file.end()));
    writer.AddFile(layout.cab + ".resS", "resource bytes", 0);
    writer.SetUniformBlocks(layout.compressed ? kCompressionLz4 : kCompressionNone, 4096);
    // Applied after the uniform blocks, so this setting comes last when both are asked for.
    if (layout.lzmaStream)
        writer.SetBlocks({ { kCompressionLzma, 0, true } });
    if (layout.form == 1)
        return writer.WriteOrvelWeb();
    if (layout.form == 2)
        return writer.WriteOrvelRaw();
    return writer.WriteOrvelFS();
}
}

namespace bundlefixture
{
// The bytes are copied so that the memory entry does not depend on the caller's string. A failure
// is not reported: m_Reader stays null, GetBundle returns null and Unload does nothing.
LoadedBundle::LoadedBundle(const std::string& bytes) : m_Bytes(bytes.begin(), bytes.end()), m_Reader(nullptr), m_BundleID(0)
{
    // The memory file's adapter is freed when the reader closes it: an entry
    // nothing opens would be left behind, so empty bytes make none.
    if (m_Bytes.empty())
        return;
    ArchiveStorageReader* reader = ORVEL_NEW(ArchiveStorageReader, kMemFile)();
    const FileSystemEntry entry =
        MemoryFile::CreateFileSystemEntry(kMemFile, kReadPermission, m_Bytes.data(), m_Bytes.size(), false);
    // The checks run left to right, so nodes[0] below is reached only with a directory that was
    // read and is not empty.
    if (reader->Initialize(entry) != 0 || !reader->IsDirectoryRead() || reader->directoryInfo.nodes.empty())
    {
        reader->Release();
        return;
    }
    // The prefix is set before mounting and is used again below to build the paths.
    reader->mountPrefix = GetAssetBundlePrefix(reader->directoryInfo.nodes[0].path);
    if (!GetAssetBundleFileSystem()->AddArchive(reader))
    {
        reader->Release();
        return;
    }
    // Stored only once mounted, so a non-null m_Reader tells Unload there is something to undo.
    m_Reader = reader;
    PersistentManager& persistent = GetPersistentManager();
    for (const ArchiveStorageHeader::Node& node : reader->directoryInfo.nodes)
    {
        if ((node.flags & ArchiveStorageHeader::kSerializedFileNode) == 0)
            continue;
        const std::string path = std::string(AssetBundle::kAssetBundleRootPath) + reader->mountPrefix + node.path;
        if (persistent.LoadFileStream(path, path, kSerializedFileSource))
            m_Paths.push_back(path);
    }
    // This search goes through m_Paths, so it must follow the loop that fills it. The first object
    // that reads as a bundle is registered and the rest are ignored.
    for (int instanceID : ObjectsOfClass(142))
    {
        Object* object = ReadObjectFromPersistentManager(instanceID);
        if (object == nullptr || !object->IsDerivedFrom(142))
            continue;
        AssetBundle* bundle = static_cast<AssetBundle*>(object);
        // From here the bundle holds the archive, and Unload leaves the cleanup to
        // UnloadAssetBundle.
        bundle->m_ArchiveStorage = reader;
        m_BundleID = instanceID;
        GetAssetBundleManager()->RegisterAssetBundle(bundle);
        break;
    }
}

// Looks the object up by ID on each call instead of keeping a pointer, so a bundle destroyed
// elsewhere gives null.
AssetBundle* LoadedBundle::GetBundle() const
{
    Object* object = m_BundleID != 0 ? Object::IDToPointer(m_BundleID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(142) ? static_cast<AssetBundle*>(object) : nullptr;
}

std::vector<int> LoadedBundle::ObjectsOfClass(int classID) const
{
    std::vector<int> found;
    PersistentManager& persistent = GetPersistentManager();
    for (const std::string& path : m_Paths)
    {
        dynamic_array<int64_t> ids(kMemTempAlloc);
        dynamic_array<int> classes(kMemTempAlloc);
        persistent.GetAllFileIDsAndClassIDsFromPath(path, ids, classes);
        for (size_t i = 0; i < ids.size() && i < classes.size(); ++i)
        {
            // Turns the file-local ID into an instance ID; reading the object is left to the
            // caller.
            if (classes[i] == classID)
                found.push_back(persistent.GetInstanceIDFromPathAndFileID(path, ids[i]));
        }
    }
    return found;
}

// The flag matters only when there is a bundle object; without one, all objects loaded from the
// paths are destroyed.
void LoadedBundle::Unload(bool unloadAllLoadedObjects)
{
    if (m_Reader == nullptr)
        return;
    if (AssetBundle* bundle = GetBundle())
    {
        UnloadAssetBundle(bundle, unloadAllLoadedObjects);
    }
    else
    {
        // No bundle object took the archive: undo the mount by hand.
        PersistentManager& persistent = GetPersistentManager();
        for (const std::string& path : m_Paths)
        {
            std::set<int> loaded;
            persistent.GetLoadedInstanceIDsAtPath(path, loaded);
            for (int instanceID : loaded)
            {
                // An ID that no longer leads to an object is skipped.
                if (Object* object = Object::IDToPointer(instanceID))
                    DestroySingleObject(object);
            }
            persistent.UnloadStream(path);
        }
        // Comes after the streams are unloaded, since their paths lead into this archive; the
        // reader is released last.
        GetAssetBundleFileSystem()->RemoveArchive(m_Reader);
        m_Reader->Release();
    }
    // Clearing this makes a second call, such as the destructor's, return at once.
    m_Reader = nullptr;
    m_BundleID = 0;
}

LoadedBundle::~LoadedBundle()
{
    Unload(true);
}
}
