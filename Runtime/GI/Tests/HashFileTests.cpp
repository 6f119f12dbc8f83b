/*
 * Checks how precomputed GI data is found by hash, opened, read through a cached stream and turned
 * into objects. The fixture mounts a memory file system that records opens, reads and writes, so
 * the tests can check how often a file was touched as well as what came out of it. Most tests put
 * bytes under the path derived from one fixed hash, call ReadHashedData with a typed pointer and
 * look at the result, the log and the live allocations. Objects that load have to be freed inside
 * the test, because the fixture compares the allocation total at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Platform/Enlighten/Tests/MemoryGeoStream.h"
#include "Runtime/Core/Hash/SpookyV2.h"
#include "Runtime/FileIO/FileSystem/FileAccessor.h"
#include "Runtime/FileIO/FileSystem/FileSystemEntry.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/GI/ProbeSetPositions.h"
#include "Runtime/GI/Tests/GITestFiles.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
const char kFileMount[] = "gifiles:";
const std::string kFileFolder = "gifiles:/Scenes/GI/Cave";

// The bytes run from 0x10 to 0x1f, with the first two replaced so that the printed name begins
// with 7f0c. The first byte gives the folder 7f, and 0x0c shows that a leading zero is kept.
Hash128 FileTestHash()
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.hashData.bytes[i] = (uint8_t)(0x10 + i);
    h.hashData.bytes[0] = 0x7f;
    h.hashData.bytes[1] = 0x0c;
    return h;
}

// The same 16 bytes as the hash, taken as two 64-bit words, so the GUID inside a written file
// agrees with the name it is stored under.
Geo::GeoGuid FileTestGuid()
{
    const Hash128 h = FileTestHash();
    Geo::GeoGuid g;
    g.A = h.hashData.u64[0];
    g.B = h.hashData.u64[1];
    return g;
}

Enlighten::TestData::SystemDescription FileTestSystem()
{
    Enlighten::TestData::SystemDescription system = Enlighten::TestData::TwoQuadSystem();
    system.guid = FileTestGuid();
    return system;
}

// Lays the words out as 32-bit values in the machine's byte order. For a chart mask, { 1, 1, 42 }
// is width 1, height 1 and the single id 42.
std::vector<uint8_t> FileTestBytes(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t i = 0;
    for (int32_t w : words)
        memcpy(&bytes[4 * i++], &w, 4);
    return bytes;
}

// The file system is a member, so it is mounted before SetUp and unmounted after TearDown. A test
// body's locals are gone by TearDown, which leaves just unreleased objects to upset the count.
class GIFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_LiveBefore = Enlighten::StandIn::TotalLiveAllocations();
        // Cleared so that a search for the last call of some operation cannot find one from an
        // earlier test.
        Enlighten::StandIn::CallLog::Clear();
    }
    void TearDown() override { EXPECT_EQ(m_LiveBefore, Enlighten::StandIn::TotalLiveAllocations()); }

    // Putting the same kind again replaces the bytes the next read sees; several tests rely on
    // that to try one path with different contents.
    void PutKind(const std::string& extension, const std::vector<uint8_t>& bytes)
    {
        m_Files.Put(kFileFolder + "/" + GetRelativeHashFilePath(FileTestHash(), extension), bytes);
    }

    CountingMemoryFileSystem m_Files{ kFileMount };
    int64_t m_LiveBefore = 0;
};
} // namespace

TEST(GIDataPaths, PostfixesAndSolverTypes)
{
    // Four solver numbers have a name of their own; the others, negative ones included, give
    // "nil".
    const struct
    {
        int solver;
        const char* postfix;
    } postfixes[] = { { 0, "ref" }, { 1, "sse" }, { 3, "ps3" }, { 5, "neo" }, { 2, "nil" }, { 4, "nil" }, { 6, "nil" }, { -1, "nil" } };
    for (const auto& p : postfixes)
        EXPECT_STREQ(p.postfix, GetEnlightenPlatformPostfix(p.solver)) << p.solver;
    // Here -1 stands for the running platform's own solver and gives "sse", unlike the lookup
    // above, where -1 is just an unknown number.
    EXPECT_STREQ("sse", GetCurrentPlatformExtension(-1));
    EXPECT_STREQ("neo", GetCurrentPlatformExtension(5));

    // The solver found here decides the file ending: target 2 gives solver 1 and so "sse", while
    // target 1 gives solver 0 and so "ref".
    const struct
    {
        int target;
        int solver;
    } targets[] = { { 2, 1 }, { 33, 1 }, { 19, 1 }, { 9, 5 }, { 37, 5 }, { 13, 5 }, { 1, 0 }, { 3, 0 }, { 38, 0 }, { 8, 0 } };
    for (const auto& t : targets)
        EXPECT_EQ(t.solver, (int)GetSolverTypeForBuildTarget(t.target)) << t.target;

    EXPECT_STREQ("ref", GetPlatformSpecificExtension<Enlighten::RadSystemCore>(nullptr));
    Enlighten::TestData::SystemDescription system = FileTestSystem();
    // The ending of a loaded core comes from the solver type stored in it and not from the running
    // platform, so the file is written with a type other than the default to tell the two apart.
    system.solverType = Enlighten::SOLVER_NEO;
    Geo::MemoryGeoStream stream(Enlighten::TestData::WriteRadSystemCoreFile(system));
    Enlighten::RadSystemCore* core = Enlighten::ReadRadSystemCore(&stream, 4);
    ASSERT_NE(nullptr, core);
    EXPECT_STREQ("neo", GetPlatformSpecificExtension(core));
    Enlighten::DeleteRadSystemCore(core);
}

TEST(GIDataPaths, RelativePathAndHashVariant)
{
    const std::string name = Hash128ToString(FileTestHash());
    // The first two digits of the name are repeated as the folder, and the extension follows after
    // a dot.
    EXPECT_EQ("7f/" + name + ".iws.sse", GetRelativeHashFilePath(FileTestHash(), "iws.sse"));
    // An empty extension leaves out the dot as well.
    EXPECT_EQ("7f/" + name, GetRelativeHashFilePath(FileTestHash(), ""));
    EXPECT_EQ(0, name.compare(0, 4, "7f0c"));
    Hash128 zero;
    EXPECT_EQ("00/" + Hash128ToString(zero) + ".vis", GetRelativeHashFilePath(zero, "vis"));

    const Hash128 h = FileTestHash();
    // Spooky takes these two words as its seeds and writes the result over them. Seeding with the
    // old hash makes the variant depend on both the text and the hash.
    uint64_t w[2] = { h.hashData.u64[0], h.hashData.u64[1] };
    SpookyHash::Hash128("abc", 3, &w[0], &w[1]);
    const Hash128 variant = CreateHashVariant("abc", h);
    EXPECT_EQ(w[0], variant.hashData.u64[0]);
    EXPECT_EQ(w[1], variant.hashData.u64[1]);
}

TEST_F(GIFilesTest, EveryKindIsReadFromItsFileWithItsMask)
{
    const Enlighten::TestData::SystemDescription system = FileTestSystem();
    Enlighten::TestData::ProbeSetDescription probes = Enlighten::TestData::FourProbeSet(system);
    probes.guid = FileTestGuid();
    Enlighten::TestData::CubeMapDescription cube;
    cube.guid = FileTestGuid();
    // Four kinds hold data for one solver and carry its postfix after the extension (iws, rsc, rpc
    // and rcc); the other five have a plain extension.
    PutKind("iws.sse", Enlighten::TestData::WriteInputWorkspaceFile(system));
    PutKind("vis", Enlighten::TestData::WriteVisibilityFile(system));
    PutKind("caw", Enlighten::TestData::WriteMaterialDataFile(system));
    PutKind("rsc.sse", Enlighten::TestData::WriteRadSystemCoreFile(system));
    PutKind("rgb", Enlighten::TestData::WriteRGBXTextureFile(system));
    PutKind("ecm", Enlighten::TestData::WriteChartMaskFile(system));
    PutKind("rpc.sse", Enlighten::TestData::WriteProbeSetCoreFile(probes));
    PutKind("pos", Enlighten::TestData::WriteProbePositionsFile(probes));
    PutKind("rcc.sse", Enlighten::TestData::WriteCubeMapCoreFile(cube));

    const Hash128 hash = FileTestHash();
    struct Mask
    {
        const char* operation;
        int64_t mask;
    };
    Enlighten::InputWorkspace* iws = nullptr;
    // The type of the result pointer picks the extension and the reader, so the nine calls differ
    // in nothing else. The -1 asks for the running platform's postfix, which has to match the
    // names used above.
    ASSERT_TRUE(ReadHashedData(&iws, kFileFolder, hash, -1, false));
    Enlighten::PrecomputedVisibilityData* vis = nullptr;
    ASSERT_TRUE(ReadHashedData(&vis, kFileFolder, hash, -1, false));
    Enlighten::ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
    ASSERT_TRUE(ReadHashedData(&caw, kFileFolder, hash, -1, false));
    Enlighten::RadSystemCore* rsc = nullptr;
    ASSERT_TRUE(ReadHashedData(&rsc, kFileFolder, hash, -1, false));
    Geo::GeoRGBXTexture* rgb = nullptr;
    ASSERT_TRUE(ReadHashedData(&rgb, kFileFolder, hash, -1, false));
    ChartMask* ecm = nullptr;
    ASSERT_TRUE(ReadHashedData(&ecm, kFileFolder, hash, -1, false));
    Enlighten::RadProbeSetCore* rpc = nullptr;
    ASSERT_TRUE(ReadHashedData(&rpc, kFileFolder, hash, -1, false));
    ProbeSetPositions* pos = nullptr;
    ASSERT_TRUE(ReadHashedData(&pos, kFileFolder, hash, -1, false));
    Enlighten::RadCubeMapCore* rcc = nullptr;
    ASSERT_TRUE(ReadHashedData(&rcc, kFileFolder, hash, -1, false));
    // Nine kinds and nine opens: each file was found at the first path tried.
    EXPECT_EQ(9, m_Files.opens);

    // These readers take a mask as their first argument, and the value differs by kind. The log
    // keeps it, so a wrong mask shows even if the load succeeds.
    const Mask masks[] = { { "ReadInputWorkspace", 0xFFFFFFFF }, { "ReadClusterAlbedoWorkspaceMaterialData", 1 }, { "ReadRadSystemCore", 4 },
                           { "ReadRadProbeSetCore", 0xFFFFFFFF }, { "ReadRadCubeMapCore", 1 } };
    for (const Mask& m : masks)
    {
        Enlighten::StandIn::CallRecord record;
        ASSERT_TRUE(Enlighten::StandIn::CallLog::FindLast(m.operation, record)) << m.operation;
        ASSERT_GE(record.argumentCount, 1) << m.operation;
        EXPECT_EQ(m.mask, record.arguments[0]) << m.operation;
    }
    // The chart mask has two ids for each albedo texel along its width.
    EXPECT_EQ(system.albedoWidth * 2, ecm->GetWidth());
    EXPECT_EQ(probes.positions.size(), pos->m_Positions.size());
    EXPECT_EQ(probes.positions[1].y, pos->m_Positions[1].y);

    Enlighten::DeleteInputWorkspace(iws);
    // This kind is one plain block without a delete function of its own, so it is freed by the
    // description it was allocated under. The other kinds go through their own delete or release
    // calls.
    Geo::AlignedFree(vis, "PrecomputedVisibilityData");
    Enlighten::DeleteClusterAlbedoWorkspaceMaterialData(caw);
    Enlighten::DeleteRadSystemCore(rsc);
    rgb->Release();
    ecm->Release();
    Enlighten::DeleteRadProbeSetCore(rpc);
    ProbeSetPositions::Release(pos);
    Enlighten::DeleteRadCubeMapCore(rcc);
}

TEST_F(GIFilesTest, MissingAndDamagedFiles)
{
    const std::string relative = GetRelativeHashFilePath(FileTestHash(), "rsc.sse");
    {
        LogCapture log;
        // A non-null marker that is never followed. It tells a result left alone from one that was
        // set to null, which a null start could not.
        Enlighten::RadSystemCore* core = reinterpret_cast<Enlighten::RadSystemCore*>(this);
        EXPECT_FALSE(ReadHashedData(&core, kFileFolder, FileTestHash(), -1, false));
        EXPECT_EQ(reinterpret_cast<Enlighten::RadSystemCore*>(this), core) << "the result is untouched";
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(1, log.Count("Failed opening GI file: '" + relative + "'."));
        EXPECT_TRUE(log.AllModesAre(kLogModeError));
        EXPECT_EQ(1, m_Files.opens) << "an ordinary folder gets no second try";
    }
    {
        LogCapture log;
        Enlighten::RadSystemCore* core = nullptr;
        // With the last argument true a missing file still returns false, but nothing is logged.
        EXPECT_FALSE(ReadHashedData(&core, kFileFolder, FileTestHash(), -1, true));
        EXPECT_TRUE(log.Messages().empty());
    }
    std::vector<uint8_t> damaged = Enlighten::TestData::WriteRadSystemCoreFile(FileTestSystem());
    // The file still opens, so the failure now comes from the reader and has a message of its own.
    damaged.resize(damaged.size() - 5);
    PutKind("rsc.sse", damaged);
    {
        LogCapture log;
        Enlighten::RadSystemCore* core = nullptr;
        EXPECT_FALSE(ReadHashedData(&core, kFileFolder, FileTestHash(), -1, false));
        EXPECT_EQ(nullptr, core);
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_EQ(1, log.Count("Failed reading from: '" + relative + "'."));
        EXPECT_TRUE(log.AllModesAre(kLogModeError));
    }
    {
        LogCapture log;
        Enlighten::RadSystemCore* core = reinterpret_cast<Enlighten::RadSystemCore*>(this);
        // With the last argument true a damaged file returns true and sets the result to null. A
        // true return therefore does not prove there is data, and callers that pass true have to
        // test the pointer too.
        EXPECT_TRUE(ReadHashedData(&core, kFileFolder, FileTestHash(), -1, true));
        EXPECT_EQ(nullptr, core);
        EXPECT_TRUE(log.Messages().empty());
    }
}

TEST_F(GIFilesTest, BundleFolderFallsBackToLightmapsBesideTheScene)
{
    CountingMemoryFileSystem archive("archive:");
    const std::string relative = GetRelativeHashFilePath(FileTestHash(), "ecm");
    // The read below asks for archive:/Levels/GI/Cave. The fallback drops the last two folders and
    // looks in Lightmaps beside them, with the same relative path below it.
    archive.Put("archive:/Levels/Lightmaps/" + relative, FileTestBytes({ 1, 1, 42 }));
    ChartMask* mask = nullptr;
    LogCapture log;
    ASSERT_TRUE(ReadHashedData(&mask, "archive:/Levels/GI/Cave", FileTestHash(), -1, false));
    ASSERT_NE(nullptr, mask);
    EXPECT_EQ(42, mask->GetData()[0]);
    // One failed open in the folder asked for and one that succeeds in the fallback. The first
    // failure is not logged, since the read as a whole worked.
    EXPECT_EQ(2, archive.opens);
    EXPECT_TRUE(log.Messages().empty());
    mask->Release();
}

TEST_F(GIFilesTest, RelativeFolderIsMadeAbsolute)
{
    const std::string relative = GetRelativeHashFilePath(FileTestHash(), "ecm");
    m_Files.Put(std::string(kFileMount) + "/Levels/GI/Cave/" + relative, FileTestBytes({ 1, 1, 7 }));
    // The current directory belongs to the whole process, so it is put back before the first
    // ASSERT, which could leave the test early and pass the change on to later ones.
    const std::string before = FileSystem::CurrentDirectory();
    FileSystem::SetCurrentDirectory(std::string(kFileMount) + "/Levels");
    ChartMask* mask = nullptr;
    const bool read = ReadHashedData(&mask, "GI/Cave", FileTestHash(), -1, false);
    FileSystem::SetCurrentDirectory(before);
    ASSERT_TRUE(read);
    EXPECT_EQ(7, mask->GetData()[0]);
    mask->Release();

    FileAccessor file;
    // The folder is absolute here, so the open works with the old current directory back in place.
    EXPECT_TRUE(OpenFileForReading(file, std::string(kFileMount) + "/Levels", "GI/Cave/" + relative, false));
}

TEST_F(GIFilesTest, VisibilityBlockMustFitTheFile)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    // The file starts with a 32-bit length that has to agree with the bytes after it. Dropping the
    // last byte leaves that length one too large.
    std::vector<uint8_t> good = Enlighten::TestData::WriteVisibilityFile(FileTestSystem());
    std::vector<uint8_t> shorter = good;
    shorter.pop_back();
    // The damaged cases cover a length one byte too large, one below zero, one far beyond the four
    // bytes that follow, and a file of two bytes that cannot even hold the length.
    const Case cases[] = {
        { "as written", good, true },
        { "shorter than its prefix", shorter, false },
        { "negative length", FileTestBytes({ -4, 0 }), false },
        { "huge length", FileTestBytes({ 0x7fffffff, 0 }), false },
        { "no prefix", { 1, 2 }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PutKind("vis", c.bytes);
        LogCapture log;
        Enlighten::PrecomputedVisibilityData* vis = nullptr;
        EXPECT_EQ(c.loads, ReadHashedData(&vis, kFileFolder, FileTestHash(), -1, false));
        EXPECT_EQ(c.loads, vis != nullptr);
        EXPECT_EQ(c.loads ? 0 : 1, log.Count("Failed reading from:"));
        // In the failing cases this is given null. The count after it then shows that the failed
        // read kept no block of its own.
        Geo::AlignedFree(vis, "PrecomputedVisibilityData");
        EXPECT_EQ(0, Enlighten::StandIn::LiveAllocations("PrecomputedVisibilityData"));
    }
}

TEST_F(GIFilesTest, MoveFileReplacesTheTarget)
{
    m_Files.Put(std::string(kFileMount) + "/a.bin", FileTestBytes({ 1 }));
    m_Files.Put(std::string(kFileMount) + "/b.bin", FileTestBytes({ 2, 3 }));
    EXPECT_TRUE(MoveFile(std::string(kFileMount) + "/a.bin", std::string(kFileMount) + "/b.bin"));
    EXPECT_FALSE(FileSystemEntry((std::string(kFileMount) + "/a.bin").c_str()).Exists());
    // The old target had 8 bytes and the source has 4, so the size tells which contents survived.
    EXPECT_EQ(4u, FileSystemEntry((std::string(kFileMount) + "/b.bin").c_str()).Size());
}

TEST_F(GIFilesTest, StreamReads)
{
    std::vector<uint8_t> bytes(10000);
    // Neighbouring bytes differ by 7, so a read that is off by a few bytes does not compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t)(i * 7);
    const std::string path = std::string(kFileMount) + "/stream.bin";
    m_Files.Put(path, bytes);
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadPermission, 3));
    OrvelGeoStream stream(file);
    uint8_t buffer[64];

    // An item size or a count of zero returns 0 before the file is touched.
    EXPECT_EQ(0u, stream.Read(buffer, 0, 5));
    EXPECT_EQ(0u, stream.Read(buffer, 4, 0));
    EXPECT_TRUE(m_Files.reads.empty());

    // Across the page boundary: straight from the file, the cache untouched.
    stream.SetPosition(4090);
    // Bytes 4090 to 4101 lie on both sides of the boundary at 4096. The result counts items and
    // not bytes, so one item of 12 gives 1.
    EXPECT_EQ(1u, stream.Read(buffer, 12, 1));
    ASSERT_EQ(1u, m_Files.reads.size());
    EXPECT_EQ(std::make_pair((uint64_t)4090, (uint64_t)12), m_Files.reads[0]);
    EXPECT_EQ(0u, stream.GetCacheSize());
    EXPECT_EQ(0, memcmp(buffer, &bytes[4090], 12));
    EXPECT_EQ(4102u, stream.GetPosition());

    // Inside the first page: the page is cached, a second read needs no file access.
    stream.SetPosition(4080);
    // The last byte needed is 4091, still inside the first page, so that page is read whole from 0
    // and not just the 12 bytes asked for.
    EXPECT_EQ(3u, stream.Read(buffer, 4, 3));
    ASSERT_EQ(2u, m_Files.reads.size());
    EXPECT_EQ(std::make_pair((uint64_t)0, (uint64_t)4096), m_Files.reads[1]);
    EXPECT_EQ(0u, stream.GetCacheStart());
    EXPECT_EQ(4096u, stream.GetCacheSize());
    EXPECT_EQ(0, memcmp(buffer, &bytes[4080], 12));
    stream.SetPosition(100);
    EXPECT_EQ(2u, stream.Read(buffer, 2, 2));
    EXPECT_EQ(2u, m_Files.reads.size());

    // Past the end: the whole items there were, not ok, position kept.
    stream.SetPosition(9990);
    // Ten bytes are left from 9990 to 10000, which is two whole items of four. Those 8 bytes are
    // delivered, and the caller has to use the returned count, since the position does not move.
    EXPECT_EQ(2u, stream.Read(buffer, 4, 5));
    EXPECT_FALSE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(9990u, stream.GetPosition());
    EXPECT_EQ(0, memcmp(buffer, &bytes[9990], 8));
}

TEST_F(GIFilesTest, StreamWritesGatherInTheWindow)
{
    const std::string path = std::string(kFileMount) + "/written.bin";
    uint8_t chunk[10];
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kWritePermission, 3));
        OrvelGeoStream stream(file);
        for (int i = 0; i < 10; ++i)
        {
            memset(chunk, i, sizeof(chunk));
            EXPECT_EQ(1u, stream.Write(chunk, 10, 1));
        }
        // Ten writes of 10 bytes fit the window, so they wait in memory as 100 bytes.
        EXPECT_TRUE(m_Files.writes.empty());
        EXPECT_EQ(100u, stream.GetCacheSize());
        // Leaving the window flushes it.
        stream.SetPosition(8000);
        // Ten items of one byte give 10, where one item of ten bytes gave 1 above.
        EXPECT_EQ(10u, stream.Write(chunk, 1, 10));
        ASSERT_EQ(1u, m_Files.writes.size());
        EXPECT_EQ(std::make_pair((uint64_t)0, (uint64_t)100), m_Files.writes[0]);
        // A write that does not fit the rest of the window flushes too.
        std::vector<uint8_t> big(4090, 1);
        // The window holds 10 bytes from 8000, and 10 + 4090 is 4100, more than 4096. The 10 go
        // out first and the new bytes start a window at 8010.
        EXPECT_EQ(1u, stream.Write(big.data(), big.size(), 1));
        ASSERT_EQ(2u, m_Files.writes.size());
        EXPECT_EQ(std::make_pair((uint64_t)8000, (uint64_t)10), m_Files.writes[1]);
        EXPECT_TRUE(stream.FlushWriteCache());
        ASSERT_EQ(3u, m_Files.writes.size());
        EXPECT_EQ(std::make_pair((uint64_t)8010, (uint64_t)4090), m_Files.writes[2]);
        // With an empty window a flush succeeds without a write.
        EXPECT_TRUE(stream.FlushWriteCache());
        EXPECT_EQ(3u, m_Files.writes.size());
        // Cached bytes are lost when the stream goes without a flush.
        stream.SetPosition(20000);
        EXPECT_EQ(1u, stream.Write(chunk, 10, 1));
    }
    // The stream is declared after the file and so is destroyed first, yet it adds no write.
    // Whoever writes through it has to call FlushWriteCache before it goes.
    EXPECT_EQ(3u, m_Files.writes.size());
    // The size is the end of the last flushed write, 12100. The gap between 100 and 8000 counts
    // towards it, and the lost bytes at 20000 do not.
    EXPECT_EQ(8010u + 4090u, FileSystemEntry(path.c_str()).Size());
}

TEST(ChartMask, SaveLoadAndEmptySizes)
{
    ChartMask* mask = ChartMask::Create(3, 2);
    ASSERT_NE(nullptr, mask);
    for (int i = 0; i < 6; ++i)
        mask->data[i] = i * 11 - 5;
    Geo::MemoryGeoStream out;
    ASSERT_TRUE(mask->Save(out));
    // A mask without ids has no data block, so GetData may return null. Load then sets the size
    // and makes the block.
    ChartMask* loaded = ChartMask::Create(0, 0);
    EXPECT_EQ(nullptr, loaded->GetData());
    Geo::MemoryGeoStream in(out.GetBytes());
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(3, loaded->GetWidth());
    EXPECT_EQ(2, loaded->GetHeight());
    // Six ids of four bytes each.
    EXPECT_EQ(0, memcmp(mask->GetData(), loaded->GetData(), 24));

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        // Says whether the mask still has its earlier data and size after the load, which is not
        // the same as whether the load succeeded.
        bool keepsData;
    };
    // A zero side succeeds and leaves the old mask in place. The sides -2 and -3 multiply to a
    // harmless-looking 6, so the signs have to be checked before the product. 2^15 times 2^13 + 1
    // is 2^28 + 32768, just over the limit. The last case promises four ids and brings three: the
    // sizes pass, so the old data has already been given up when the read fails.
    const Case cases[] = {
        { "width 0", FileTestBytes({ 0, 5 }), true, true },
        { "height 0", FileTestBytes({ 5, 0 }), true, true },
        { "no height", FileTestBytes({ 5 }), false, true },
        { "negative side", FileTestBytes({ -2, -3 }), false, true },
        { "beyond 2^28 ids", FileTestBytes({ 1 << 15, (1 << 13) + 1 }), false, true },
        { "short ids", FileTestBytes({ 2, 2, 1, 2, 3 }), false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChartMask* target = ChartMask::Create(0, 0);
        Geo::MemoryGeoStream first(out.GetBytes());
        // Each case starts from a good 3 by 2 mask, so that kept data can be told from none.
        ASSERT_TRUE(target->Load(first));
        const int32_t* before = target->GetData();
        Geo::MemoryGeoStream stream(c.bytes);
        EXPECT_EQ(c.result, target->Load(stream));
        if (c.keepsData)
        {
            EXPECT_EQ(before, target->GetData());
            EXPECT_EQ(3, target->GetWidth());
        }
        target->Release();
    }
    mask->Release();
    loaded->Release();
}

TEST(ProbeSetPositions, LoadSaveAndHash)
{
    const Vector3f points[3] = { Vector3f(1, 2, 3), Vector3f(-4, 5, 6), Vector3f(7, 8, -9) };
    ProbeSetPositions made(3, points);
    ASSERT_EQ(3u, made.m_Positions.size());
    // The points have three components and are stored with four; the added w is 0.
    EXPECT_EQ(0.0f, made.m_Positions[2].w);
    EXPECT_EQ(-9.0f, made.m_Positions[2].z);
    Geo::MemoryGeoStream out;
    ASSERT_TRUE(made.Save(out));
    // A 32-bit count and then three positions of 16 bytes.
    EXPECT_EQ(4u + 48u, out.GetBytes().size());

    ProbeSetPositions* loaded = ProbeSetPositions::Create();
    Geo::MemoryGeoStream in(out.GetBytes());
    ASSERT_TRUE(loaded->Load(in));
    // Loading a small set reserves exactly its count.
    EXPECT_EQ(3u, loaded->m_Positions.capacity());
    EXPECT_TRUE(Hash128Equal(made.GetHash(), loaded->GetHash()));
    // The hash follows the stored positions, so changing one coordinate from 1 to 1.5 is enough to
    // alter it.
    loaded->m_Positions[0].x = 1.5f;
    EXPECT_FALSE(Hash128Equal(made.GetHash(), loaded->GetHash()));

    Geo::MemoryGeoStream empty(FileTestBytes({ 0 }));
    // A count of zero is valid and clears what was loaded before.
    EXPECT_TRUE(loaded->Load(empty));
    EXPECT_EQ(0u, loaded->m_Positions.size());
    // The count claims a million positions, or 16,000,000 bytes, but the four words after it make
    // up just one. The list has to grow in steps as data arrives and not by the claimed count.
    Geo::MemoryGeoStream lying(FileTestBytes({ 1000000, 1, 2, 3, 4 }));
    EXPECT_FALSE(loaded->Load(lying));
    EXPECT_LE(loaded->m_Positions.capacity(), 65536u) << "a count the file cannot back costs at most one step";
    ProbeSetPositions::Release(loaded);
    // Null is accepted, so callers can release without a test.
    ProbeSetPositions::Release(nullptr);
    EXPECT_EQ(0, Enlighten::StandIn::LiveAllocations("ProbeSetPositions"));
}

TEST_F(GIFilesTest, ProbePositionsWithTooLargeACountAreReleased)
{
    // Five positions are promised and the four words after the count hold one.
    PutKind("pos", FileTestBytes({ 5, 0, 0, 0, 0 }));
    LogCapture log;
    ProbeSetPositions* positions = nullptr;
    EXPECT_FALSE(ReadHashedData(&positions, kFileFolder, FileTestHash(), -1, false));
    EXPECT_EQ(nullptr, positions);
    // The object made for the load is released on failure, so the caller gets null and has nothing
    // to free.
    EXPECT_EQ(0, Enlighten::StandIn::LiveAllocations("ProbeSetPositions"));
    PutKind("pos", FileTestBytes({ 0 }));
    // An empty set loads as an object without positions and not as null, so it still has to be
    // released.
    ASSERT_TRUE(ReadHashedData(&positions, kFileFolder, FileTestHash(), -1, false));
    EXPECT_EQ(0u, positions->m_Positions.size());
    ProbeSetPositions::Release(positions);
}
