// The disk cache of generated textures: one folder per material in the
// caching manager's current cache, named from the material's hash, and one
// LZ4-compressed file "<package UID>.cache" per output, listed in the folder's
// info file. Read at the start of a generation, written after it, on the
// procedural-texture thread.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/Archive/Compression.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/TextureFormats/TextureFormat.h"

namespace
{
const uint32_t kSubstanceCachePreamble = 0xF0000D01u;
const size_t kSubstanceCacheHeaderSize = 20;
const int kSubstanceCacheCompressionLevel = 3;

/// Passed where a results map is required but check-only reads fill nothing.
std::map<int, SubstanceTexture_> unusedMap;

bool UsesProceduralCache(const ProceduralMaterialData& data)
{
    return data.m_LoadingBehavior == kProceduralCache || data.m_LoadingBehavior == kProceduralDoNothingAndCache;
}

uint32_t CachePackageUID(const ProceduralTextureData& texture)
{
    return (uint32_t)(texture.m_SubstanceTextureUID >> 32);
}

void RemoveCachePath(std::vector<std::string>& paths, const std::string& path)
{
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
}

/// The material's folder in the current cache, named by its hash bytes in
/// decimal; created when create is set. Empty for a name the cache refuses or
/// a folder that cannot be created.
std::string CacheFolderPath(const ProceduralMaterialData& data, bool create)
{
    std::string name;
    for (uint8_t byte : data.m_Hash.hashData.bytes)
        name += Format("%d", (int)byte);
    return GetCachingManager().GetCurrentCache().GetFolder(name, create);
}

/// The most bytes an LZ4 block decompresses to for each byte of it.
const uint64_t kLz4MostBytesPerByte = 255;
/// A compressed block is first read into this much (or its stored size when
/// that is less), then into twice the room while the file gives more.
const uint32_t kCompressedReadStart = 1u << 20;

/// Reads the size compressed bytes that follow in file into a kMemTempAlloc
/// block of exactly that size; null when the file ends before them (or a
/// block cannot be had). A stored size the file does not hold costs no more
/// than twice the bytes that are there.
void* ReadCompressedBytes(File& file, uint32_t size)
{
    uint32_t capacity = std::min(size, kCompressedReadStart);
    void* block = malloc_internal(capacity > 0 ? capacity : 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                                  __FILE__, __LINE__);
    uint32_t got = 0;
    while (block != nullptr)
    {
        const size_t read = file.Read(static_cast<uint8_t*>(block) + got, capacity - got);
        got += (uint32_t)read;
        if (got == size)
            return block;
        if (got < capacity)
            break;  // the file ended first
        const uint32_t grown = (uint32_t)std::min<uint64_t>((uint64_t)capacity * 2, size);
        void* larger = realloc_internal(block, grown, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
        if (larger == nullptr)
            break;
        block = larger;
        capacity = grown;
    }
    if (block != nullptr)
        ORVEL_FREE(kMemTempAlloc, block);
    return nullptr;
}

/// The bytes of levels mip levels of a w x h texture in format, the full
/// chain for 0.
uint64_t CachedLevelBytes(int width, int height, int levels, TextureFormat format)
{
    if (levels == 0)
        levels = CalculateMipMapCount3D(width, height, 1);
    return (uint64_t)(uint32_t)CalculateMipMapOffset(width, height, format, levels);
}
} // namespace

OrvelStr ProceduralMaterialData::GetCacheFolder() const
{
    return CacheFolderPath(*this, true).c_str();
}

OrvelStr ProceduralMaterialData::GetCacheFilename(const ProceduralTextureData& texture) const
{
    return Format("%u.cache", CachePackageUID(texture)).c_str();
}

bool ProceduralMaterialData::ReadCachedTexture(OrvelStr& pathOut, std::map<int, SubstanceTexture_>& results,
                                               const OrvelStr& folder, const ProceduralTextureData& texture,
                                               bool checkOnly) const
{
    pathOut = (std::string(folder.c_str()) + "/" + GetCacheFilename(texture).c_str()).c_str();
    File file;
    if (!file.Open(pathOut.c_str(), kReadPermission))
        return false;
    // The whole header in one read: the fields are taken from it as far as
    // the file reaches.
    uint8_t bytes[kSubstanceCacheHeaderSize] = {};
    const size_t got = file.Read(bytes, kSubstanceCacheHeaderSize);
    uint32_t magic = 0;
    uint32_t compressedSize = 0;
    std::memcpy(&magic, bytes, 4);
    std::memcpy(&compressedSize, bytes + 12, 4);
    const bool headerValid = got >= 4 && magic == kSubstanceCachePreamble && got >= 16;
    if (checkOnly)
    {
        const bool valid = headerValid && file.GetFileLength() == (uint64_t)compressedSize + kSubstanceCacheHeaderSize;
        file.Close();
        return valid;
    }
    SubstanceTexture_& entry = results[texture.m_ProceduralTexture.GetInstanceID()];
    const uint8_t* header = bytes + 4;
    uint32_t uncompressedSize = 0;
    std::memcpy(&uncompressedSize, bytes + 16, 4);
    if (!headerValid || got != kSubstanceCacheHeaderSize || uncompressedSize == 0)
    {
        file.Close();
        return false;
    }
    std::memcpy(&entry.level0Width, header, 2);
    std::memcpy(&entry.level0Height, header + 2, 2);
    entry.pixelFormat = header[4];
    entry.channelsOrder = header[5];
    entry.mipmapCount = header[6];
    // The pixels must be exactly the levels the header names in the texture's
    // format: the upload reads that many bytes.
    if ((uint64_t)uncompressedSize != CachedLevelBytes(entry.level0Width, entry.level0Height, entry.mipmapCount, texture.m_RuntimeFormat))
    {
        file.Close();
        return false;
    }
    // LZ4 gives at most 255 bytes for each byte it reads: pixels that many
    // compressed bytes cannot make are refused before anything is allocated.
    if ((uint64_t)uncompressedSize > (uint64_t)compressedSize * kLz4MostBytesPerByte)
    {
        file.Close();
        return false;
    }
    // The file must end right after the compressed bytes. A hit reads on from
    // the header and finds the end by a read that gets nothing, which costs
    // less than asking for the length by path; the compressed bytes are taken
    // into a block that grows only as the file gives them.
    void* compressed = ReadCompressedBytes(file, compressedSize);
    uint8_t beyond = 0;
    if (compressed == nullptr || file.Read(&beyond, 1) != 0)
    {
        if (compressed != nullptr)
            ORVEL_FREE(kMemTempAlloc, compressed);
        file.Close();
        return false;
    }
    void* pixels = SubstanceSystem::OnMalloc(uncompressedSize, 16);
    bool decompressed = false;
    if (pixels != nullptr)
    {
        Lz4Decompressor decompressor;
        size_t sourceSize = compressedSize;
        size_t destinationSize = uncompressedSize;
        decompressed = decompressor.DecompressMemory(compressed, &sourceSize, pixels, &destinationSize)
            && destinationSize == uncompressedSize;
    }
    ORVEL_FREE(kMemTempAlloc, compressed);
    file.Close();
    if (!decompressed)
    {
        SubstanceSystem::OnFree(pixels);
        entry.buffer = nullptr;
        return false;
    }
    entry.buffer = pixels;
    return true;
}

bool ProceduralMaterialData::WriteCachedTexture(OrvelStr& pathOut, const OrvelStr& folder, const ProceduralTextureData& texture,
                                                const SubstanceTexture_& pixels) const
{
    pathOut = (std::string(folder.c_str()) + "/" + GetCacheFilename(texture).c_str()).c_str();
    const std::string path = pathOut.c_str();
    if (IsFileCreated(path) && (texture.m_GenerationState == kProceduralTextureBaked || texture.m_GenerationState == kProceduralTextureGenerated))
        return true;
    const uint64_t bytes = CachedLevelBytes(pixels.level0Width, pixels.level0Height, pixels.mipmapCount, texture.m_RuntimeFormat);
    File file;
    if (!file.Open(path, kWritePermission))
        return false;
    Lz4Compressor compressor;
    const size_t bound = compressor.CalculateCompressedBufferSize((size_t)bytes);
    void* compressed = malloc_internal(bound > 0 ? bound : 1, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    bool written = false;
    do
    {
        if (compressed == nullptr)
        {
            ErrorString(Format("Could not allocate %d bytes for cache data compression", (int)bound));
            break;
        }
        size_t compressedSize = bound;
        if (!compressor.CompressMemory(pixels.buffer, (size_t)bytes, compressed, &compressedSize, kSubstanceCacheCompressionLevel))
        {
            ErrorString("LZ4 compression failure during cache data compression");
            break;
        }
        if (!GetCachingManager().GetCurrentCache().FreeSpace((int64_t)compressedSize + (int64_t)kSubstanceCacheHeaderSize))
            break;
        uint8_t header[8] = {};
        std::memcpy(header, &pixels.level0Width, 2);
        std::memcpy(header + 2, &pixels.level0Height, 2);
        header[4] = pixels.pixelFormat;
        header[5] = pixels.channelsOrder;
        header[6] = pixels.mipmapCount;
        const uint32_t c = (uint32_t)compressedSize;
        const uint32_t u = (uint32_t)bytes;
        bool ok = file.Write(&kSubstanceCachePreamble, 4) && file.Write(header, 8);
        if (ok && c != 0)
            ok = file.Write(&c, 4);
        if (ok && u != 0)
            ok = file.Write(&u, 4);
        if (ok)
            ok = file.Write(compressed, compressedSize);
        if (!ok)
        {
            ErrorString("Error while writing compressed cache data");
            break;
        }
        written = true;
    } while (false);
    if (compressed != nullptr)
        ORVEL_FREE(kMemTempAlloc, compressed);
    file.Close();
    return written;
}

bool ProceduralMaterialData::IsCachedDataAvailable() const
{
    const OrvelStr folder = GetCacheFolder();
    std::vector<std::string> paths;
    if (folder.empty() || !CachingManager::ReadInfoFile(folder.c_str(), nullptr, &paths) || paths.empty())
        return false;
    for (const ProceduralTextureData& texture : m_Textures)
    {
        OrvelStr path;
        if (!ReadCachedTexture(path, unusedMap, folder, texture, true))
            return false;
    }
    return true;
}

bool ProceduralMaterialData::PreProcess(std::set<unsigned>& cachedOutputs)
{
    if (!UsesProceduralCache(*this) || HasFlag(kProceduralInputChangedSinceLoad))
        return false;
    // A folder whose info file reads exists: only a miss needs the folder
    // created (for the writes after the generation), and every generation of
    // a cached material starts here.
    const std::string folder = CacheFolderPath(*this, false);
    std::vector<std::string> paths;
    if (folder.empty())
        return false;
    CachingManager::ReadInfoFile(folder, nullptr, &paths);
    if (paths.empty())
    {
        CacheFolderPath(*this, true);
        return false;
    }
    std::map<int, SubstanceTexture_> results;
    bool allHit = true;
    for (const ProceduralTextureData& texture : m_Textures)
    {
        if (texture.m_ProceduralTexture.GetInstanceID() == 0)
            continue;
        OrvelStr path;
        if (ReadCachedTexture(path, results, folder.c_str(), texture, false))
        {
            cachedOutputs.insert(CachePackageUID(texture));
            continue;
        }
        results.erase(texture.m_ProceduralTexture.GetInstanceID());
        DeleteFile(path.c_str());
        RemoveCachePath(paths, path.c_str());
        allHit = false;
    }
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->ForceSubstanceResults(results);
    else
        for (auto& entry : results)
            SubstanceSystem::OnFree(entry.second.buffer);
    if (paths.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    const int64_t now = CachingManager::GenerateTimeStamp();
    CachingManager::WriteInfoFile(folder, paths, now);
    GetCachingManager().GetCurrentCache().UpdateTimestamp(folder, now);
    return allHit;
}

void ProceduralMaterialData::PostProcess(const std::map<int, SubstanceTexture_>& results, const std::set<unsigned>& cachedOutputs)
{
    if (!UsesProceduralCache(*this) || HasFlag(kProceduralCacheWritten) || HasFlag(kProceduralInputChangedSinceLoad))
        return;
    const OrvelStr folder = GetCacheFolder();
    if (folder.empty())
        return;
    std::vector<std::string> paths;
    CachingManager::ReadInfoFile(folder.c_str(), nullptr, &paths);
    for (const auto& result : results)
    {
        const ProceduralTextureData* texture = nullptr;
        for (const ProceduralTextureData& candidate : m_Textures)
        {
            if (candidate.m_ProceduralTexture.GetInstanceID() == result.first)
            {
                texture = &candidate;
                break;
            }
        }
        if (texture == nullptr || cachedOutputs.count(CachePackageUID(*texture)) != 0 || result.second.buffer == nullptr)
            continue;
        OrvelStr path;
        if (WriteCachedTexture(path, folder, *texture, result.second))
        {
            if (std::find(paths.begin(), paths.end(), path.c_str()) == paths.end())
                paths.push_back(path.c_str());
        }
        else
        {
            DeleteFile(path.c_str());
            RemoveCachePath(paths, path.c_str());
        }
    }
    if (paths.empty())
    {
        DeleteFileOrDirectory(folder.c_str());
        return;
    }
    CachingManager::WriteInfoFile(folder.c_str(), paths);
    m_Flags |= kProceduralCacheWritten;
}
