// Fuzz entry of the generated-texture cache's reader. The bytes become the
// file "21.cache" in a temporary folder, read for a texture of runtime format
// RGBA 32 bit twice: a check-only read, then a full one.
// Properties: nothing crashes or reads outside the file; a pixel buffer the
// full read allocates is handed over in the results (and freed here), and a
// refused read leaves none.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Tests/Support/TemporaryFolder.h"

namespace
{
const uint32_t kFuzzCacheUID = 21;

/// Once per process: a quiet log and the file system.
bool InitializeCacheFuzz()
{
    FuzzEntrySupport::InitializeFuzzEntry();
    FileSystem::Start();
    return true;
}

const std::string& FuzzCacheFolder()
{
    // Made once for the process and removed when it ends.
    static const std::string folder = [] {
        const std::string made = testsupport::MakeTemporaryFolder("orvel-procedural-cache-fuzz");
        if (made.empty())
            abort();
        return made;
    }();
    static const bool removedAtExit = std::atexit([] { testsupport::RemoveTree(folder); }) == 0;
    (void)removedAtExit;
    return folder;
}

ProceduralTextureData FuzzCacheTexture()
{
    ProceduralTextureData texture;
    texture.m_ProceduralTexture.SetInstanceID(1234);
    texture.m_RuntimeFormat = kTexFormatRGBA32;
    texture.m_SubstanceTextureUID = ((uint64_t)kFuzzCacheUID << 32) | kFuzzCacheUID;
    return texture;
}

void WriteFuzzCacheFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        if (size != 0)
            fwrite(data, 1, size, file);
        fclose(file);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeCacheFuzz();
    (void)initialized;
    const std::string folder = FuzzCacheFolder();
    const std::string path = folder + "/" + std::to_string(kFuzzCacheUID) + ".cache";
    WriteFuzzCacheFile(path, data, size);

    ProceduralMaterialData material;
    const ProceduralTextureData texture = FuzzCacheTexture();
    std::map<int, SubstanceTexture_> results;
    OrvelStr readPath;
    const bool valid = material.ReadCachedTexture(readPath, results, folder.c_str(), texture, true);
    if (!results.empty())
        abort();
    const bool read = material.ReadCachedTexture(readPath, results, folder.c_str(), texture, false);
    if (read && !valid)
        abort();
    for (auto& entry : results)
    {
        if (!read && entry.second.buffer != nullptr)
            abort();
        SubstanceSystem::OnFree(entry.second.buffer);
    }
    unlink(path.c_str());
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    static const bool initialized = InitializeCacheFuzz();
    (void)initialized;
    // The writer asks the current cache for room first: give it all it asks.
    GetCachingManager().GetCurrentCache().SetMaximumDiskSpaceAvailable(INT64_MAX);
    ProceduralMaterialData material;
    const ProceduralTextureData texture = FuzzCacheTexture();
    const struct { const char* name; int side; int mips; } seeds[] = {
        {"rgba-4x4-one-level", 4, 1}, {"rgba-16x8-full-chain", 16, 0}, {"rgba-64x64-two-levels", 64, 2},
    };
    for (const auto& seed : seeds)
    {
        const int height = seed.side == 16 ? 8 : seed.side;
        const int levels = seed.mips == 0 ? CalculateMipMapCount3D(seed.side, height, 1) : seed.mips;
        std::vector<uint8_t> pixels((size_t)CalculateMipMapOffset(seed.side, height, kTexFormatRGBA32, levels));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (uint8_t)(i * 31 + 7);
        SubstanceTexture_ record{};
        record.buffer = pixels.data();
        record.level0Width = (uint16_t)seed.side;
        record.level0Height = (uint16_t)height;
        record.mipmapCount = (uint8_t)seed.mips;
        OrvelStr written;
        const std::string cacheFolder = FuzzCacheFolder();
        if (!material.WriteCachedTexture(written, cacheFolder.c_str(), texture, record))
            continue;
        std::vector<uint8_t> bytes;
        if (FILE* file = fopen(written.c_str(), "rb"))
        {
            uint8_t buffer[4096];
            size_t got;
            while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0)
                bytes.insert(bytes.end(), buffer, buffer + got);
            fclose(file);
        }
        unlink(written.c_str());
        FuzzEntrySupport::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
    }
}

// The caching manager's index threads are joined before the replay ends.
extern "C" void OrvelFinishFuzzReplay()
{
    StopCachingManagerThreads();
}
