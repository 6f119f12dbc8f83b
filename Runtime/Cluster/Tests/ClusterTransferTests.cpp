/*
 * Writes the frame state a master sends, applies it again and compares the result byte for byte.
 * The state is global: the random words, the time manager and the cluster input, so one process
 * plays both sides by writing, disturbing what it holds and reading back. One test pins the byte
 * layout of the cluster input part. The last two feed in truncated or altered states and expect a
 * refusal that leaves the receiver as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Cluster/ClusterTransfer.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Core/Jobs/ScriptingRand.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Serialize/BuildTarget.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
class ClusterTransferTest : public ObjectModelTest
{
protected:
    // The first entry is a custom one, whose value the tests set by hand. The order matters, since
    // they reach it by index 0.
    std::vector<ClusterInput> TwoProjectEntries()
    {
        return {ClusterInput("Wheel", "", "", 0, kClusterInputCustom),
                ClusterInput("Stick", "Joystick", "127.0.0.1:1", 0, kClusterInputAxis)};
    }

    // Writing is not free of effects: it leaves words 1 to 3 of the global random state derived
    // from word 0. Tests that need the former words must save them first.
    dynamic_array<uint8_t> Write()
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ClusterTransfer().TransferToBuffer(bytes);
        return bytes;
    }

    // The sizes are compared first, so memcmp does not read past the shorter array.
    static bool SameBytes(const dynamic_array<uint8_t>& a, const dynamic_array<uint8_t>& b)
    {
        return a.size() == b.size() && memcmp(a.data(), b.data(), a.size()) == 0;
    }

    /// Changes every part of the frame state away from what was written.
    void Disturb(ClusterTestManagers& managers)
    {
        // An exclusive or with a nonzero constant changes the word whatever it held.
        GetScriptingRand().words[0] ^= 0x5A5A5A5Au;
        for (int i = 0; i < 3; ++i)
            managers.time->Update();
        managers.clusterInput->GetProjectInputs()[0].SetValue(99.0f);
        managers.clusterInput->GetRuntimeInputs().clear();
    }
};

TEST_F(ClusterTransferTest, TheAppliedStateIsTheMastersAndTheRandomWordsFollowWordZero)
{
    ClusterTestManagers managers(TwoProjectEntries());
    managers.clusterInput->GetProjectInputs()[0].SetValue(2.5f);
    managers.clusterInput->AddInput("Extra", "Dev", "127.0.0.1:2", 1, kClusterInputCustom);
    managers.clusterInput->GetRuntimeInputs()[0].SetValue(true);
    for (int i = 0; i < 5; ++i)
        managers.time->Update();
    GetScriptingRand().words[0] = 12345u;

    const dynamic_array<uint8_t> master = Write();
    // Taken after Write, when the other words have been derived from word 0.
    const ScriptingRandState masterRandom = GetScriptingRand();
    EXPECT_EQ(12345u, masterRandom.words[0]);
    // Each word is the one before times 1812433253 plus 1, modulo 2^32. From 12345 the next word
    // is 2003863422.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(masterRandom.words[i - 1] * 1812433253u + 1u, masterRandom.words[i]);

    Disturb(managers);
    // A copy is handed over, so the master's bytes stay as they are for the last comparison.
    dynamic_array<uint8_t> received = master;
    EXPECT_TRUE(ClusterTransfer().TransferFromBuffer(received));
    EXPECT_EQ(0, memcmp(masterRandom.words, GetScriptingRand().words, sizeof(masterRandom.words)));
    EXPECT_FLOAT_EQ(2.5f, managers.clusterInput->GetProjectInputs()[0].m_AxisValue);
    ASSERT_EQ(1u, managers.clusterInput->GetRuntimeInputs().size());
    EXPECT_EQ("Extra", managers.clusterInput->GetRuntimeInputs()[0].m_Name);
    EXPECT_TRUE(managers.clusterInput->GetRuntimeInputs()[0].m_ButtonValue);
    // Writing again gives the master's bytes: time (frame count included) and input came along.
    EXPECT_TRUE(SameBytes(master, Write()));
}

TEST_F(ClusterTransferTest, ClusterInputStateHoldsValuesCountDefinitionsThenRuntimeValues)
{
    ClusterTestManagers managers(TwoProjectEntries());
    ASSERT_TRUE(managers.clusterInput->AddInput("Knobs", "Joy", "127.0.0.1:9", 4, kClusterInputTracker));
    managers.clusterInput->GetRuntimeInputs()[0].SetValue(Vector3f(1.0f, 2.0f, 3.0f));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter memory(bytes);
        StreamedBinaryWrite<false> write;
        CachedWriter& writer = write.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget());
        writer.InitWrite(memory);
        // Transfers the manager directly rather than through ClusterTransfer, so the bytes hold no
        // random words or time and the offsets start at the first input value.
        managers.clusterInput->VirtualTransferState(write);
        // Finishes the cached writing, so the array's size and contents are complete before they
        // are checked.
        writer.CompleteWriting();
    }
    // After 66 bytes of values and the count (at 66), the definition: each
    // string is its length, its bytes and zero padding to the stream's 4-byte
    // alignment: "Knobs" 70..79, "Joy" 80..87, "127.0.0.1:9" 88..103, then index and type.
    const size_t definition = 112 - 70;
    // An entry's values take 33 bytes, so two project entries make 66. With 4 for the count, 42
    // for the definition and 33 for the one run-time entry the total is 145.
    ASSERT_EQ(66u + 4u + definition + 33u, bytes.size());
    uint32_t count = 0;
    // Offset 66 is not a multiple of 4, so the count is copied out instead of being read through a
    // cast pointer.
    memcpy(&count, bytes.data() + 66, 4);
    EXPECT_EQ(1u, count);
    uint32_t nameLength = 0;
    memcpy(&nameLength, bytes.data() + 70, 4);
    EXPECT_EQ(5u, nameLength);
    // Six bytes: the five letters and the zero that pads the string up to offset 80.
    EXPECT_EQ(0, memcmp(bytes.data() + 74, "Knobs\0", 6));
    int32_t index = 0, type = 0;
    memcpy(&index, bytes.data() + 104, 4);
    memcpy(&type, bytes.data() + 108, 4);
    EXPECT_EQ(4, index);
    EXPECT_EQ((int)kClusterInputTracker, type);
    // The run-time entry's values: button byte, axis, then the position.
    float position[3];
    // 70 + 42 + 5 = 117, past the button byte and the four bytes of the axis.
    memcpy(position, bytes.data() + 70 + definition + 5, sizeof(position));
    EXPECT_FLOAT_EQ(1.0f, position[0]);
    EXPECT_FLOAT_EQ(3.0f, position[2]);
}

TEST_F(ClusterTransferTest, AStateShorterThanItsPartsIsRefusedWhole)
{
    ClusterTestManagers managers(TwoProjectEntries());
    managers.clusterInput->AddInput("Extra", "Dev", "127.0.0.1:2", 1, kClusterInputCustom);
    GetScriptingRand().words[0] = 777u;
    const dynamic_array<uint8_t> master = Write();

    Disturb(managers);
    // The receiver's entry has another name than the master's "Extra", so a partly applied state
    // would show.
    managers.clusterInput->AddInput("Mine", "", "", 0, kClusterInputCustom);
    const ScriptingRandState own = GetScriptingRand();
    const dynamic_array<uint8_t> ownBytes = Write();
    // Write has just replaced words 1 to 3, so the saved words go back before the first refusal is
    // tried.
    GetScriptingRand() = own;

    // Cut at every part: in word 0, in the input state, in the time state, in the cluster input.
    for (size_t keep : {size_t(2), size_t(20), master.size() / 2, master.size() - 40, master.size() - 1})
    {
        SCOPED_TRACE(keep);
        LogCapture log;
        dynamic_array<uint8_t> cut = master;
        cut.resize_uninitialized(keep);
        EXPECT_FALSE(ClusterTransfer().TransferFromBuffer(cut));
        EXPECT_EQ(1, log.Count("Cluster Renderer : Refused a frame state"));
        EXPECT_EQ(own.words[0], GetScriptingRand().words[0]);
        ASSERT_EQ(1u, managers.clusterInput->GetRuntimeInputs().size());
        EXPECT_EQ("Mine", managers.clusterInput->GetRuntimeInputs()[0].m_Name);
        GetScriptingRand() = own;
        // Writing again covers the time and the input values too, which the checks above do not
        // look at.
        EXPECT_TRUE(SameBytes(ownBytes, Write()));
        GetScriptingRand() = own;
    }
}

TEST_F(ClusterTransferTest, ARuntimeCountBeyondTheBytesLeftIsRefusedWithoutAResize)
{
    ClusterTestManagers managers(TwoProjectEntries());
    dynamic_array<uint8_t> master = Write();
    // The run-time count is the last four bytes of a state without run-time entries.
    for (uint32_t count : {1u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(count);
        dynamic_array<uint8_t> forged = master;
        // No bytes follow the count, so even 1 is too many. The two largest values would overflow
        // 32 bits when multiplied by an entry's size, and the last is -1 if read as signed.
        memcpy(forged.data() + forged.size() - 4, &count, 4);
        EXPECT_FALSE(ClusterTransfer().TransferFromBuffer(forged));
        EXPECT_EQ(0u, managers.clusterInput->GetRuntimeInputs().size());
    }
}
} // namespace
