/*
 * Checks how a wind asset joins the process-wide SpeedTreeWindManager and how it is stored.
 * Registration is observed from outside, by counting the manager's entries that point at the
 * asset's own wind: awakening adds one entry, and cleanup or destruction must take it away. The
 * storage tests pin the exact byte layout, a round trip and the type tree, and show that a
 * reference-remapping pass leaves the wind's memory untouched.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Trees/Tests/WindTestSupport.h"

using namespace windtests;

namespace
{
class WindAssetTest : public WindZoneTest
{
protected:
    SpeedTreeWindAsset& NewAsset()
    {
        return *NewObject<SpeedTreeWindAsset>(ClassTraits_SpeedTreeWindAsset::kClassID);
    }

    // Compares addresses, not contents, so winds with equal settings are told apart. A result
    // above 1 would mean a duplicate entry.
    static size_t Registrations(const SpeedTreeWind& wind)
    {
        size_t count = 0;
        for (const SpeedTreeWindManager::GlobalWindEntry& entry : SpeedTreeWindManager::GetInstance().GetGlobalWinds())
            count += entry.wind == &wind ? 1 : 0;
        return count;
    }
};

/// Counts every reference the remapping pass visits.
struct CountingFunctor : GenerateIDFunctor
{
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags) override
    {
        ++visits;
        // The ID is changed on purpose: a wind field wrongly taken for a reference would then fail
        // the byte comparison as well as the visit count.
        return oldInstanceID + 2;
    }
    int visits = 0;
};
}

TEST_F(WindAssetTest, AwakeningRegistersTheWindOnceAndCleanUpUnregistersIt)
{
    SpeedTreeWindAsset& asset = NewAsset();
    EXPECT_EQ(0u, Registrations(asset.GetWind()));
    asset.MainThreadCleanup(); // never registered: nothing
    asset.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The second awakening must find the entry already there, so the count stays 1 instead of
    // becoming 2.
    asset.AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(1u, Registrations(asset.GetWind()));
    asset.MainThreadCleanup();
    EXPECT_EQ(0u, Registrations(asset.GetWind()));

    // Destroying an awoken asset unregisters it before its memory goes.
    SpeedTreeWindAsset& destroyed = NewAsset();
    destroyed.AwakeFromLoad(kDefaultAwakeFromLoad);
    const SpeedTreeWind* wind = &destroyed.GetWind();
    DestroySingleObject(&destroyed);
    EXPECT_EQ(0u, Registrations(*wind));
}

TEST_F(WindAssetTest, StoredFormIsTheNameThenTheWindWithoutPadding)
{
    SpeedTreeWindAsset& asset = NewAsset();
    asset.SetName("Sapling");
    asset.GetWind().m_sParams.m_fStrengthResponse = 2.0f;
    asset.GetWind().SetOption(SpeedTreeWind::ROLLING, true);
    dynamic_array<uint8_t> bytes;
    WriteObjectToVector(asset, &bytes);
    // The first 4 bytes hold the name's length, so the total is 4 + 8 + 1376 = 1388.
    ASSERT_EQ(4u + 8u + 1376u, bytes.size()); // "Sapling" is 7 characters, aligned to 8
    EXPECT_EQ(1, bytes.back()) << "ROLLING is the last byte";
    float strengthResponse;
    // The wind starts after the length and the padded name, at 4 + 8 = 12, and this setting is its
    // first float.
    std::memcpy(&strengthResponse, bytes.data() + 12, 4);
    EXPECT_EQ(2.0f, strengthResponse);

    SpeedTreeWindAsset& read = NewAsset();
    ReadObjectFromVector(&read, bytes);
    EXPECT_STREQ("Sapling", read.GetName());
    EXPECT_EQ(2.0f, read.GetWind().GetParams().m_fStrengthResponse);
    EXPECT_TRUE(read.GetWind().IsOptionEnabled(SpeedTreeWind::ROLLING));

    TypeTree tree;
    GenerateTypeTree(asset, &tree);
    EXPECT_STREQ("SpeedTreeWindAsset", tree.Root().Type());
    TypeTreeIterator last = tree.Root().Children().Last();
    EXPECT_STREQ("m_Wind", last.Name());
    EXPECT_STREQ("SpeedTreeWind", last.Type());
    EXPECT_EQ(0u, last.GetNode().m_MetaFlag);
}

TEST_F(WindAssetTest, RemappingVisitsNoWindField)
{
    SpeedTreeWindAsset& asset = NewAsset();
    SpeedTreeWind& wind = asset.GetWind();
    wind.SetTreeValues(Vector3f(1, 2, 3), 4.0f);
    unsigned char before[sizeof(SpeedTreeWind)];
    std::memcpy(before, &wind, sizeof(wind));
    CountingFunctor functor;
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, true);
    transfer.SetGenerateIDFunctor(&functor);
    asset.VirtualRedirectTransfer(transfer);
    EXPECT_EQ(0, functor.visits);
    EXPECT_EQ(0, std::memcmp(before, &wind, sizeof(wind)));
}
