#pragma once

// Writes asset-bundle archives for tests and fuzz seeds: one OrvelFS archive
// holding a serialized file (node "<cab>" with prefix "<cab>/") whose object 1
// is the AssetBundle and whose other objects are text assets and, optionally,
// a manifest. The bundle's references are written file-local.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bundlefixture
{
struct Asset
{
    /// The container key (stored as given).
    std::string path;
    /// Local ID of the asset (a text asset named after its ID).
    int64_t localID;
    /// Local IDs of its preload slice.
    std::vector<int64_t> preload;
};

struct Manifest
{
    struct Bundle
    {
        int index;
        std::string name;
        uint8_t hashSeed;
        std::vector<int> dependencies;
    };
    int64_t localID = 0;
    std::vector<Bundle> bundles;
    std::vector<int> variants;
};

struct BundleLayout
{
    /// The serialized file's node path, e.g. "CAB-77e0".
    std::string cab = "CAB-77e0";
    std::string bundleName;
    std::vector<Asset> assets;
    /// Index into assets of the main asset, or -1.
    int mainAsset = -1;
    uint32_t runtimeCompatibility = 1;
    std::vector<std::string> dependencies;
    bool scenes = false;
    /// A manifest object when its localID is not 0.
    Manifest manifest;
    /// LZ4 blocks; raw blocks otherwise (fuzz seeds whose mutations reach the file).
    bool compressed = true;
    /// Names of text assets by local ID; the others are named "asset<localID>".
    std::map<int64_t, std::string> names;
    /// The whole stream as one LZMA stream block (an archive that must be converted to be read).
    bool lzmaStream = false;
    /// The archive's form: "OrvelFS" (0), the older "OrvelWeb" (1) or "OrvelRaw" (2).
    int form = 0;
};

/// The archive's bytes. Needs the object model registered (text assets and
/// the bundle classes are described by their own transfers).
std::string WriteBundleArchive(const BundleLayout& layout);
/// The serialized file alone.
std::vector<uint8_t> WriteBundleSerializedFile(const BundleLayout& layout);
}

class AssetBundle;
class ArchiveStorageReader;

namespace bundlefixture
{
/// Archive bytes loaded the way the bundle load does: a reader over a copy of
/// the bytes, the first node's prefix, the archive mounted under the root,
/// every serialized node opened as a stream, the bundle object (object class
/// 142 of those files) read, given the reader and registered. The destructor
/// unloads the bundle with its objects unless the test did.
class LoadedBundle
{
public:
    explicit LoadedBundle(const std::string& bytes);
    ~LoadedBundle();
    LoadedBundle(const LoadedBundle&) = delete;
    LoadedBundle& operator=(const LoadedBundle&) = delete;

    /// The archive opened and mounted.
    bool IsMounted() const { return m_Reader != nullptr; }
    /// Null when the archive holds no readable bundle object.
    AssetBundle* GetBundle() const;
    /// The instance IDs of the objects of a class in the bundle's files.
    std::vector<int> ObjectsOfClass(int classID) const;
    const std::vector<std::string>& GetPaths() const { return m_Paths; }
    /// Unloads now (what the destructor would do).
    void Unload(bool unloadAllLoadedObjects);

private:
    std::vector<char> m_Bytes;
    ArchiveStorageReader* m_Reader;
    std::vector<std::string> m_Paths;
    int m_BundleID;
};
}
