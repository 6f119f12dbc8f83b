/*
 * Checks that the outputs of procedural materials are stored on disk, read back by a later
 * material with the same hash, and generated again when a stored file is unusable. Some tests run
 * whole materials through NewCachedMaterial(), others call ReadCachedTexture(),
 * WriteCachedTexture(), PreProcess() and PostProcess() on a ProceduralMaterialData directly. The
 * hash links both routes, since it names the folder that holds the .cache files and __info. The
 * fixture lifts the cache's size limit for the length of a test, and the last two tests also clear
 * the global SubstanceSystem pointer and put it back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Files/AssetBundles/CachingManager.h"
#include "Runtime/FileIO/FileHelpers.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/FileIO/Tests/FilesTestSupport.h"
#include "Runtime/Procedural/ProceduralMaterialData.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Procedural/Tests/ProceduralSystemTestSupport.h"
#include "Runtime/TextureFormats/TextureFormat.h"
#include "Tests/Support/ScopedEnv.h"

namespace
{
using namespace proceduraltests;

/// Procedural materials with a caching root of their own under a fresh HOME.
class ProceduralCacheTest : public ProceduralSystemTest
{
protected:
    // Members are built in declaration order, so m_Folder already has a path when m_Home points
    // HOME at it.
    ProceduralCacheTest() : m_Home("HOME", m_Folder.Path().c_str())
    {
        // The cache object outlives the fixture, so its limit is kept here and put back by the
        // destructor. INT64_MAX keeps a small limit from interfering with the files a test expects
        // to find.
        Cache& cache = GetCachingManager().GetCurrentCache();
        m_SavedMaximum = cache.GetMaximumDiskSpace();
        cache.SetMaximumDiskSpaceAvailable(INT64_MAX);
    }
    // The body runs before the members are destroyed, so the limit goes back while m_Home and
    // m_Folder still exist.
    ~ProceduralCacheTest() override { GetCachingManager().GetCurrentCache().SetMaximumDiskSpaceAvailable(m_SavedMaximum); }

    /// A linked and generated material of behaviour with the given hash.
    ProceduralMaterial* NewCachedMaterial(int behavior, uint8_t hashByte = 7)
    {
        // Two materials made with the same hashByte share a cache folder, which is how a second
        // one finds the files of the first. The hash is set before AwakeFromLoad() and
        // RebuildTextures(), so the folder name is settled before the cache is consulted. Pump()
        // then lets the requested work run, so that callers can check textures and files at once.
        ProceduralMaterial* material = NewMaterial(NewArchive(CheckerPackage({"Tiles"})), {NewOutputTexture()}, behavior);
        Hash128 hash;
        std::memset(hash.hashData.bytes, hashByte, 16);
        material->SetHash(hash);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        material->RebuildTextures();
        Pump();
        return material;
    }

    std::string CacheFile(ProceduralMaterial* material) const
    {
        return std::string(material->GetData().GetCacheFolder().c_str()) + "/" + std::to_string(kDiffuseUID) + ".cache";
    }

    static std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        // A file that can't be opened gives an empty vector, not an error, so a test that needs
        // the file asserts its presence or size first.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // The old content is replaced whole, and the stream closes at the end of the scope, so a
        // read after this call sees the new bytes. The folder has to exist already.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    }

    // Must stay above m_Home, whose initializer uses the path. Destruction goes the other way
    // round, so m_Home is gone before the folder is.
    filestest::TempFolder m_Folder;
    ScopedEnv m_Home;
    int64_t m_SavedMaximum = 0;
};

TEST_F(ProceduralCacheTest, TheFolderIsNamedByTheHashBytesInDecimal)
{
    // Each of the 16 bytes is written as a plain decimal number without padding: 0x00 gives "0"
    // and 16 characters, 0xFF gives "255" and 48, 0x0A gives "10" and 32. Two-digit hexadecimal
    // would also give 32 characters for 0x0A, but "0a" fails the digits-only check.
    const struct { uint8_t byte; size_t length; } cases[] = {{0x00, 16}, {0xFF, 48}, {0x0A, 32}};
    for (const auto& c : cases)
    {
        ProceduralMaterialData data;
        std::memset(data.m_Hash.hashData.bytes, c.byte, 16);
        const std::string folder = data.GetCacheFolder().c_str();
        const std::string name = folder.substr(folder.rfind('/') + 1);
        EXPECT_EQ(c.length, name.size()) << name;
        EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789")) << name;
    }
}

TEST_F(ProceduralCacheTest, AMaterialThatCachesWritesOnceAndALaterOneReadsInsteadOfGenerating)
{
    ProceduralMaterial* first = NewCachedMaterial(kProceduralDoNothingAndCache);
    EXPECT_NE(0u, first->GetFlags() & kProceduralCacheWritten);
    const std::string path = CacheFile(first);
    ASSERT_TRUE(IsFileCreated(path));
    EXPECT_TRUE(first->GetData().IsCachedDataAvailable());
    // The uploaded pixels are copied now, as the reference for what the second material uploads
    // from the file.
    const texturetests::TextureUpload* generated = LastUpload(first->GetTextures()[0]);
    ASSERT_NE(nullptr, generated);
    const std::vector<uint8_t> pixels = generated->bytes;

    // With the log cleared, the count below covers the second material alone. No start call means
    // that its texture was filled without generating, though its state still ends as generated.
    SubstanceStandIn::ClearCallLog();
    ProceduralMaterial* second = NewCachedMaterial(kProceduralDoNothingAndCache);
    EXPECT_EQ(0, CountKitCalls("substanceHandleStart("));
    ProceduralTexture* texture = second->GetTextures()[0];
    EXPECT_EQ(kProceduralTextureGenerated, texture->GetGenerationState());
    const texturetests::TextureUpload* read = LastUpload(texture);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(pixels, read->bytes);
}

TEST_F(ProceduralCacheTest, DamagedFilesAreDeletedAndTheOutputGenerated)
{
    ProceduralMaterial* first = NewCachedMaterial(kProceduralCache);
    const std::string path = CacheFile(first);
    const std::vector<uint8_t> good = ReadBytes(path);
    // The edits below touch bytes 12 to 19 and headerOnly keeps the first 20, so the good file
    // must hold more than that.
    ASSERT_GT(good.size(), 20u);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> noPixels = good;
    // The four bytes at offset 16 follow the compressed size. Setting them to 0, and to 16 in
    // shortPixels, makes the header disagree with the pixels while the file length stays right.
    std::memset(noPixels.data() + 16, 0, 4);
    std::vector<uint8_t> shortPixels = good;
    const uint32_t sixteen = 16;
    std::memcpy(shortPixels.data() + 16, &sixteen, 4);
    // One byte too few here and one too many in longer: the length has to match exactly, not just
    // be large enough.
    const std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    const std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    // A compressed size the file does not hold, at the largest the field allows.
    std::vector<uint8_t> hugeCompressed = good;
    const uint32_t most = 0xFFFFFFFFu;
    std::memcpy(hugeCompressed.data() + 12, &most, 4);
    const std::vector<std::vector<uint8_t> > damaged = {longer, noPixels, shortPixels, shorter, headerOnly, hugeCompressed};
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        // Each round starts from a complete file, because the round before ended with the good
        // bytes back in place. This write then damages it in one way only.
        WriteBytes(path, damaged[i]);
        std::map<int, SubstanceTexture_> results;
        OrvelStr readPath;
        EXPECT_FALSE(first->GetData().ReadCachedTexture(readPath, results, first->GetData().GetCacheFolder(),
                                                         first->GetData().m_Textures[0], false)) << i;
        // A refused read may still have left entries in results. Their buffers belong to the
        // caller and go back through OnFree().
        for (auto& entry : results)
            SubstanceSystem::OnFree(entry.second.buffer);

        // The second half takes the whole route: a new material with the same hash must push its
        // output at least once and leave a file equal to the good one byte for byte. This relies
        // on the generation giving the same pixels each time.
        SubstanceStandIn::ClearCallLog();
        ProceduralMaterial* again = NewCachedMaterial(kProceduralCache);
        EXPECT_EQ(kProceduralTextureGenerated, ((ProceduralTexture*)again->GetTextures()[0])->GetGenerationState()) << i;
        EXPECT_LE(1, CountKitCalls("substanceHandlePushOutputs(2,")) << i;
        EXPECT_EQ(good, ReadBytes(path)) << i;
    }
}

TEST_F(ProceduralCacheTest, CompressedBytesPastTheFirstReadAreReadWholeAndAFileThatEndsShortIsRefused)
{
    // 1024 x 1024 pixels of noise: about 4 MB of compressed bytes, read in
    // more than one piece; the same file cut short is refused.
    ProceduralMaterialData data;
    ProceduralTextureData texture;
    texture.m_ProceduralTexture.SetInstanceID(4242);
    texture.m_RuntimeFormat = kTexFormatRGBA32;
    texture.m_SubstanceTextureUID = ((uint64_t)99 << 32) | 99;
    std::vector<uint8_t> pixels((size_t)1024 * 1024 * 4);
    // A fixed seed gives the same noise on each run, and the unsigned product simply wraps at 32
    // bits. The top byte is used because the low bits of such a generator repeat after short
    // periods, which would let the data compress well.
    uint32_t state = 12345;
    for (uint8_t& byte : pixels)
    {
        state = state * 1664525u + 1013904223u;
        byte = (uint8_t)(state >> 24);
    }
    // The record only borrows the memory of pixels, which must outlive the write. One mip level of
    // 1024 x 1024 x 4 bytes is 4194304 bytes, the exact size of the vector.
    SubstanceTexture_ record{};
    record.buffer = pixels.data();
    record.level0Width = 1024;
    record.level0Height = 1024;
    record.mipmapCount = 1;
    const OrvelStr folder = m_Folder.Path().c_str();
    OrvelStr path;
    ASSERT_TRUE(data.WriteCachedTexture(path, folder, texture, record));
    const std::vector<uint8_t> written = ReadBytes(path.c_str());
    // Guards the premise of the test: if the noise compressed to 2 MB or less, the read in several
    // pieces might no longer be exercised.
    ASSERT_GT(written.size(), (size_t)(2u << 20));

    // Copies the pixels out before the buffer is freed, and returns an empty vector when no buffer
    // came back. The copy takes pixels.size() bytes, so it counts on a buffer of the full
    // decompressed size.
    const auto read = [&](bool* ok) {
        std::map<int, SubstanceTexture_> results;
        OrvelStr readPath;
        *ok = data.ReadCachedTexture(readPath, results, folder, texture, false);
        std::vector<uint8_t> got;
        for (auto& entry : results)
        {
            if (entry.second.buffer != nullptr)
                got.assign(static_cast<uint8_t*>(entry.second.buffer), static_cast<uint8_t*>(entry.second.buffer) + pixels.size());
            SubstanceSystem::OnFree(entry.second.buffer);
        }
        return got;
    };
    bool ok = false;
    EXPECT_EQ(pixels, read(&ok));
    EXPECT_TRUE(ok);
    // Drops half of what follows the 20 byte header: a file of 4000020 bytes would lose 2000000.
    // The header stays whole and still announces the full sizes, so only the missing data can give
    // the file away.
    WriteBytes(path.c_str(), std::vector<uint8_t>(written.begin(), written.end() - (written.size() - 20) / 2));
    EXPECT_TRUE(read(&ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(ProceduralCacheTest, AnInputChangeStopsReadingAndWriting)
{
    ProceduralMaterial* material = NewCachedMaterial(kProceduralCache, 9);
    const std::string path = CacheFile(material);
    ASSERT_TRUE(IsFileCreated(path));
    // Both traces of the first generation are removed. If the file stayed, its presence below
    // would prove nothing, and if the written flag stayed, that flag could be the reason why no
    // file appears. What remains is the changed input.
    DeleteFile(path);
    material->SetFlags(material->GetFlags() & ~(uint32_t)kProceduralCacheWritten);
    material->SetSubstanceFloat("Tiling", 2.0f);
    EXPECT_NE(0u, material->GetFlags() & kProceduralInputChangedSinceLoad);
    material->RebuildTextures();
    Pump();
    EXPECT_FALSE(IsFileCreated(path));
    EXPECT_FALSE(material->GetData().IsCachedDataAvailable());
}

TEST_F(ProceduralCacheTest, CachedDataIsAvailableOnlyWhenEveryOutputHasAFile)
{
    ProceduralMaterial* material = NewCachedMaterial(kProceduralCache, 11);
    EXPECT_TRUE(material->GetData().IsCachedDataAvailable());
    // Works on a copy, so the material itself keeps its single output. The added entry differs
    // only in its UID, for which no file was written, and one such entry is enough to turn the
    // answer to false.
    ProceduralMaterialData data = material->GetData();
    ProceduralTextureData missing = data.m_Textures[0];
    missing.m_SubstanceTextureUID = (uint64_t)999 << 32;
    data.m_Textures.push_back(missing);
    EXPECT_FALSE(data.IsCachedDataAvailable());
}
} // namespace

TEST_F(ProceduralCacheTest, AHitLeavesTheInfoFileWithTheListAndTheTimeOfTheHit)
{
    // One output written to the cache, then its info file replaced before
    // each hit; the hit must leave "-1", its time, the count and the list,
    // whatever the file held (the reader drops empty lines and ignores lines
    // beyond the list).
    ProceduralMaterialData data;
    data.m_LoadingBehavior = kProceduralCache;
    std::memset(data.m_Hash.hashData.bytes, 0x33, 16);
    ProceduralTextureData texture;
    texture.m_ProceduralTexture.SetInstanceID(91);
    texture.m_RuntimeFormat = kTexFormatRGBA32;
    texture.m_SubstanceTextureUID = ((uint64_t)kDiffuseUID << 32) | kDiffuseUID;
    data.m_Textures.push_back(texture);
    // 16 * 16 * 4 * 4 / 3 + 64 is 1429 bytes, enough for the whole mip chain of a 16 x 16 RGBA32
    // image: 341 pixels, or 1364 bytes.
    std::vector<uint8_t> pixels(16 * 16 * 4 * 4 / 3 + 64, 0x5C);
    SubstanceTexture_ record{};
    record.buffer = pixels.data();
    record.level0Width = 16;
    record.level0Height = 16;
    // The key 91 is the instance ID given to the texture above, which pairs the record with its
    // entry in m_Textures.
    data.PostProcess({{91, record}}, {});
    const std::string folder = data.GetCacheFolder().c_str();
    const std::string info = folder + "/__info";
    const std::string file = folder + "/" + std::to_string(kDiffuseUID) + ".cache";
    ASSERT_TRUE(IsFileCreated(file));

    // The pointer stays null while PreProcess() is called directly. The checks up to the restore
    // are EXPECTs, which carry on after a failure, so the restore is reached.
    SubstanceSystem* system = SubstanceSystem::g_SubstanceSystem;
    SubstanceSystem::g_SubstanceSystem = nullptr;
    const std::string canonicalTail = "\n1\n" + file + "\n";
    const std::vector<std::function<std::string(int32_t now)>> before = {
        // A stale time, but not an expired one: the cache's index thread
        // deletes an entry past the expiration delay wherever it finds one.
        [&](int32_t now) { return "-1\n" + std::to_string(now - 100) + canonicalTail; },
        [&](int32_t now) { return "-1\n" + std::to_string(now) + canonicalTail; },
        [&](int32_t now) { return "-1\n" + std::to_string(now) + "\n1\n" + file + "\nextra\n"; },
        [&](int32_t now) { return "-1\n\n" + std::to_string(now) + "\n1\n\n" + file + "\n"; },
        [&](int32_t now) { return "-7\n" + std::to_string(now) + canonicalTail; },
    };
    for (size_t i = 0; i < before.size(); ++i)
    {
        // The time of the hit isn't known exactly, only that it lies between start and end. The
        // loop below accepts each value in that range, so a clock that ticks during the call
        // doesn't fail the test. A stale time of start - 100 left in the file would.
        const int32_t start = (int32_t)CachingManager::GenerateTimeStamp();
        const std::string text = before[i](start);
        WriteBytes(info, std::vector<uint8_t>(text.begin(), text.end()));
        std::set<unsigned> cached;
        EXPECT_TRUE(data.PreProcess(cached)) << i;
        EXPECT_EQ(1u, cached.count(kDiffuseUID)) << i;
        const int32_t end = (int32_t)CachingManager::GenerateTimeStamp();
        const std::vector<uint8_t> after = ReadBytes(info);
        const std::string written(after.begin(), after.end());
        bool matches = false;
        for (int32_t t = start; t <= end; ++t)
            matches = matches || written == "-1\n" + std::to_string(t) + canonicalTail;
        EXPECT_TRUE(matches) << i << ": " << written;
    }
    SubstanceSystem::g_SubstanceSystem = system;
}

TEST_F(ProceduralCacheTest, AMissLeavesTheMaterialsFolderCreatedAndAHitReadsWithoutOne)
{
    // Without an info file a generation misses, and its folder is there
    // afterwards for the writes after it; a file in the folder's place, or a
    // folder in the info file's place, is a miss too.
    ProceduralMaterialData data;
    data.m_LoadingBehavior = kProceduralCache;
    std::memset(data.m_Hash.hashData.bytes, 0x21, 16);
    ProceduralTextureData texture;
    texture.m_ProceduralTexture.SetInstanceID(92);
    texture.m_RuntimeFormat = kTexFormatRGBA32;
    texture.m_SubstanceTextureUID = ((uint64_t)kDiffuseUID << 32) | kDiffuseUID;
    data.m_Textures.push_back(texture);
    // The hash byte 0x21 is 33 in decimal, so sixteen of them give a name of 32 threes. Asking the
    // cache by that name checks the folder without going through data, whose calls might create
    // it.
    const std::string folder = GetCachingManager().GetCurrentCache().GetFolder(std::string(32, '3'), false);
    ASSERT_FALSE(IsDirectoryCreated(folder));
    SubstanceSystem* system = SubstanceSystem::g_SubstanceSystem;
    SubstanceSystem::g_SubstanceSystem = nullptr;
    std::set<unsigned> cached;
    EXPECT_FALSE(data.PreProcess(cached));
    EXPECT_TRUE(cached.empty());
    EXPECT_TRUE(IsDirectoryCreated(folder));
    EXPECT_EQ(folder, std::string(data.GetCacheFolder().c_str()));

    // A directory now occupies the info file's name. It must count as a miss and be left as it is.
    ASSERT_TRUE(CreateDirectoryRecursive(folder + "/__info"));
    EXPECT_FALSE(data.PreProcess(cached));
    EXPECT_TRUE(IsDirectoryCreated(folder + "/__info"));
    ASSERT_TRUE(DeleteFileOrDirectory(folder));

    // The folder was deleted just before, so a plain file can take its path. PreProcess() must
    // neither replace it nor add to cached, which has collected nothing over the three misses.
    WriteBytes(folder, {1, 2, 3});
    EXPECT_FALSE(data.PreProcess(cached));
    EXPECT_TRUE(IsFileCreated(folder));
    EXPECT_TRUE(cached.empty());
    ASSERT_TRUE(DeleteFile(folder));

    // Written after the miss, read by the next generation.
    std::vector<uint8_t> pixels(16 * 16 * 4 * 4 / 3 + 64, 0x6D);
    SubstanceTexture_ record{};
    record.buffer = pixels.data();
    record.level0Width = 16;
    record.level0Height = 16;
    // This miss creates the folder again, which PostProcess() needs for its files. The hit after
    // it shows that PostProcess() left an info file too, since without one the lookup would miss.
    EXPECT_FALSE(data.PreProcess(cached));
    data.PostProcess({{92, record}}, {});
    EXPECT_TRUE(data.PreProcess(cached));
    EXPECT_EQ(1u, cached.count(kDiffuseUID));
    SubstanceSystem::g_SubstanceSystem = system;
}
