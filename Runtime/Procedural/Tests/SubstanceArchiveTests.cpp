/*
 * Checks how a substance archive holds, serializes and shares its package data. Each test makes an
 * archive through the fixture and works mainly on the reference-counted data object behind it,
 * which carries the package bytes, a link back to the archive and linked binaries stored by name.
 * The serialization test writes an archive, checks the bytes by offset and reads them into a
 * second archive, with and without byte swapping. The rest cover refusals to store and the
 * lifetime of the data after its archive is destroyed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"

namespace
{
class SubstanceArchiveTest : public ObjectModelTest
{
protected:
    SubstanceArchive* NewArchive(const char* name = "Tiles")
    {
        SubstanceArchive* archive = static_cast<SubstanceArchive*>(Produce(SubstanceArchive::GetClassIDStatic()));
        archive->SetName(name);
        return archive;
    }
};

// Takes four bytes at any offset in the host's byte order; memcpy keeps this valid where the
// offset is not aligned. Nothing is checked here, so at + 4 must not pass the end.
uint32_t ReadWord(const dynamic_array<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

TEST_F(SubstanceArchiveTest, ANewArchiveHoldsTheOnlyReferenceToAnEmptyData)
{
    SubstanceArchive* archive = NewArchive();
    SubstanceArchiveData* data = archive->GetArchiveData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(kMemSubstance, data->GetMemLabel());
    EXPECT_TRUE(data->m_PackageData.empty());
    EXPECT_EQ(0, data->m_Archive.GetInstanceID());
    EXPECT_TRUE(data->m_LinkedBinaryData.empty());
    EXPECT_FALSE(data->m_PushedToLinker);
    EXPECT_TRUE(data->m_LinkedPrototypes.empty());
}

TEST_F(SubstanceArchiveTest, AwakeFromLoadPointsTheDataBackAtTheArchiveInEveryMode)
{
    // Each mode gets a fresh archive, so a link set under one mode cannot make the next one pass.
    for (AwakeFromLoadMode mode : {kDefaultAwakeFromLoad, kDidLoadFromDisk, kInstantiateOrCreateFromCodeAwakeFromLoad})
    {
        SubstanceArchive* archive = NewArchive();
        archive->AwakeFromLoad(mode);
        EXPECT_EQ(archive->GetInstanceID(), archive->GetArchiveData()->m_Archive.GetInstanceID()) << (int)mode;
    }
}

TEST_F(SubstanceArchiveTest, ThePackageIsStoredAfterTheNameAsACountAndPaddedBytes)
{
    // Name "Tiles": 4 + 5 bytes, padded to 12; then the package.
    struct Case
    {
        std::vector<uint8_t> package;
        size_t expectedSize;
    };
    // The count word sits at 12 and the package starts at 16, with the total rounded up to a
    // multiple of 4: three bytes give 19, padded to 20, four give exactly 20, and five give 21,
    // padded to 24.
    const Case cases[] = {{{}, 16}, {{1, 2, 3}, 20}, {{1, 2, 3, 4}, 20}, {{9, 8, 7, 6, 5}, 24}};
    for (const Case& c : cases)
    {
        SubstanceArchive* archive = NewArchive();
        archive->GetArchiveData()->m_PackageData.assign(c.package.data(), c.package.data() + c.package.size());
        dynamic_array<uint8_t> bytes = WriteStreamed(*archive);
        // A wrong size stops the test, because the checks below read at fixed offsets.
        ASSERT_EQ(c.expectedSize, bytes.size()) << c.package.size();
        EXPECT_EQ(5u, ReadWord(bytes, 0));
        EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "Tiles", 5));
        EXPECT_EQ(c.package.size(), ReadWord(bytes, 12));
        if (!c.package.empty())
        {
            EXPECT_EQ(0, std::memcmp(bytes.data() + 16, c.package.data(), c.package.size()));
        }
        for (size_t at = 16 + c.package.size(); at < bytes.size(); ++at)
            EXPECT_EQ(0, bytes[at]) << "padding at " << at;

        // The copy starts without a name or package, so a match can only come from the stream. The
        // count returned must be the full size, trailing padding included.
        SubstanceArchive* copy = NewArchive("");
        EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
        EXPECT_STREQ("Tiles", copy->GetName());
        const dynamic_array<uint8_t>& read = copy->GetArchiveData()->m_PackageData;
        EXPECT_EQ(c.package, std::vector<uint8_t>(read.begin(), read.end()));

        dynamic_array<uint8_t> swapped = WriteStreamed<true>(*archive);
        SubstanceArchive* swappedCopy = NewArchive("");
        EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *swappedCopy));
        const dynamic_array<uint8_t>& swappedRead = swappedCopy->GetArchiveData()->m_PackageData;
        EXPECT_EQ(c.package, std::vector<uint8_t>(swappedRead.begin(), swappedRead.end()));
    }
}

TEST_F(SubstanceArchiveTest, LinkedBinariesAreCopiedKeptByExactNameAndNeverReplaced)
{
    SubstanceArchiveData* data = NewArchive()->GetArchiveData();
    const unsigned char first[] = {1, 2, 3, 4, 5};
    const unsigned char second[] = {9, 9};
    LogCapture log;

    ASSERT_TRUE(data->SaveLinkedBinaryData("Tiles", first, 5));
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_TRUE(data->IsCloneDataAvailable("Tiles"));
    unsigned char* stored = data->GetLinkedBinaryData("Tiles");
    ASSERT_NE(nullptr, stored);
    // A different address shows that the bytes were copied, so the caller's buffer need not live
    // on.
    EXPECT_NE(first, stored);
    EXPECT_EQ(0, std::memcmp(first, stored, 5));
    EXPECT_EQ(0u, (uintptr_t)stored % 32);

    // The second buffer differs in length and content, so an overwrite would show below. The
    // earlier pointer has to stay good as well, since a linked substance can use the stored buffer
    // directly.
    EXPECT_FALSE(data->SaveLinkedBinaryData("Tiles", second, 2));
    EXPECT_EQ(1, log.Count("Trying to save linked substance data to a package that already has it"));
    EXPECT_TRUE(log.AllModesAre(512));
    EXPECT_EQ(stored, data->GetLinkedBinaryData("Tiles"));
    EXPECT_EQ(0, std::memcmp(first, stored, 5));

    // A prefix, a longer name, another letter case and the empty name must all miss.
    for (const char* other : {"Tile", "Tiles2", "tiles", ""})
    {
        EXPECT_FALSE(data->IsCloneDataAvailable(other)) << other;
        EXPECT_EQ(nullptr, data->GetLinkedBinaryData(other)) << other;
    }
}

TEST_F(SubstanceArchiveTest, AnAllocationThatCannotBeHadIsRefusedWithAWarning)
{
    SubstanceArchiveData* data = NewArchive()->GetArchiveData();
    const unsigned char bytes[] = {1};
    LogCapture log;
    // The failed request must leave no entry behind, or the name would be reported as available
    // without data.
    EXPECT_FALSE(data->SaveLinkedBinaryData("Tiles", bytes, -1));
    EXPECT_EQ(1, log.Count("Could not allocate memory for a Substance package linked data"));
    EXPECT_TRUE(log.AllModesAre(512));
    EXPECT_FALSE(data->IsCloneDataAvailable("Tiles"));
}

TEST_F(SubstanceArchiveTest, TheDataOutlivesItsArchiveWhileAnotherHolderHasIt)
{
    SubstanceArchive* archive = NewArchive();
    archive->GetArchiveData()->m_PackageData.resize_initialized(3, 7);
    archive->AwakeFromLoad(kDefaultAwakeFromLoad);
    const int archiveID = archive->GetInstanceID();
    SubstanceArchiveData* data = archive->GetArchiveData();
    // This takes the count from 1 to 2; destroying the archive gives up its own reference, which
    // leaves the 1 checked below.
    data->AddRef();
    const unsigned char linked[] = {4, 5, 6};
    ASSERT_TRUE(data->SaveLinkedBinaryData("Tiles", linked, 3));

    Forget(archive);
    DestroySingleObject(archive);

    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(3u, data->m_PackageData.size());
    EXPECT_EQ(7, data->m_PackageData[2]);
    // The link back is held as an instance ID, so it can still be compared once the archive is
    // gone.
    EXPECT_EQ(archiveID, data->m_Archive.GetInstanceID());
    EXPECT_EQ(0, std::memcmp(linked, data->GetLinkedBinaryData("Tiles"), 3));
    // Gives up the last reference; the data must not be touched after this.
    data->Release();
}
}
