/*
 * Checks how many bits BitstreamPacker spends and what a reader gets back, in delta mode, where
 * values are compared with a record of the previous tick, and in full mode, where they are written
 * whole. Most delta tests pair a sending and a receiving DeltaSide: one tick fills a fresh
 * BitStream, the other side reads that stream with the same calls in the same order, and the
 * records of the two can then be compared. The remaining tests drive a packer directly, to cut a
 * stream short, read past its end or supply a record that is too short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/LegacyNetworking/BitstreamPacker.h"

namespace
{
/// One side of a delta-synchronised value: the record it keeps between ticks.
struct DeltaSide
{
    // Empty until the first Tick, which the packer then sees as having no previous record.
    std::vector<uint8_t> record;

    // Runs serialize once through a delta packer over the stream. Sender and receiver have to tick
    // in step, since a change is decoded against the record left by the tick before.
    template<class F> void Tick(BitStream& stream, bool reading, F serialize, bool* changed = nullptr, bool* readOK = nullptr)
    {
        std::vector<uint8_t> next;
        // The packer reads the old record while it fills next, so the two must be separate
        // buffers.
        BitstreamPacker packer(stream, &next, record.empty() ? nullptr : record.data(), (int)record.size(), reading);
        serialize(packer);
        if (changed != nullptr)
            *changed = packer.m_Changed;
        if (readOK != nullptr)
            *readOK = packer.m_ReadOK;
        // Swapped in after serialize has finished; the packer holds a pointer into the old record
        // until then.
        record.swap(next);
    }
};
}

TEST(BitstreamPacker, AFloatDriftIsSentOnlyOnceItExceedsMaxDeltaFromTheHeldValue)
{
    DeltaSide sender, receiver;
    const float maxDelta = 1.0f;
    float value = 0.0f;
    std::vector<int> sentAtTick;
    for (int tick = 0; tick < 8; ++tick)
    {
        BitStream s;
        bool changed = false;
        sender.Tick(s, false, [&](BitstreamPacker& p) { p.Serialize(value, maxDelta); }, &changed);
        if (changed)
            sentAtTick.push_back(tick);
        // A changed float costs its flag bit plus 32 bits; an unchanged one costs the flag alone.
        EXPECT_EQ(changed ? 33u : 1u, s.GetNumberOfBitsUsed());
        float received = -99.0f;
        receiver.Tick(s, true, [&](BitstreamPacker& p) { p.Serialize(received, maxDelta); });
        // At tick 1 the sender's value is 0.5 but its record still holds 0. Recording the drifted
        // value instead would let slow movement go unsent forever.
        EXPECT_EQ(sender.record, receiver.record) << "both sides hold the same value";
        // Steps of 0.5 are exact in binary, so the value 1.0 tests the limit itself: a difference
        // equal to maxDelta is not sent.
        value += 0.5f * maxDelta;
    }
    // Held 0: 0.5 and 1.0 stay within the delta, 1.5 goes; held 1.5: 2.0, 2.5 stay, 3.0 goes.
    EXPECT_EQ((std::vector<int>{ 3, 6 }), sentAtTick);
}

TEST(BitstreamPacker, WithoutAPreviousRecordZerosCostOneBitAndTheReceiverRebuildsThem)
{
    unsigned char byte = 0;
    short word = -5;
    unsigned int number = 0;
    float f = 2.5f;
    bool flag = true;
    NetworkViewID id;
    std::string text;
    auto all = [&](BitstreamPacker& p) {
        p.Serialize(byte);
        p.Serialize(word);
        p.Serialize(number);
        p.Serialize(f, 0.0f);
        p.Serialize(flag);
        p.Serialize(id);
        p.Serialize(text);
    };
    DeltaSide sender, receiver;
    BitStream s;
    sender.Tick(s, false, all);
    // byte 1, word 1+16, number 1, float 1+32, bool 1, id 1, string 1
    EXPECT_EQ(1u + 17u + 1u + 33u + 1u + 1u + 1u, s.GetNumberOfBitsUsed());
    // Every variable now differs from what was sent, so the expectations below fail if the reader
    // leaves one untouched.
    byte = 9;
    word = 0;
    number = 9;
    f = 0;
    flag = false;
    id.SetAllocatedID(3);
    text = "x";
    receiver.Tick(s, true, all);
    EXPECT_EQ(0, byte);
    EXPECT_EQ(-5, word);
    EXPECT_EQ(0u, number);
    EXPECT_EQ(2.5f, f);
    EXPECT_TRUE(flag);
    EXPECT_EQ(NetworkViewID(), id);
    EXPECT_EQ("", text);
    EXPECT_EQ(sender.record, receiver.record);
}

TEST(BitstreamPacker, AnUnchangedStringCostsOneBitAndKeepsTheRecordAligned)
{
    std::string text = "hello";
    unsigned int after = 77;
    auto both = [&](BitstreamPacker& p) {
        p.Serialize(text);
        p.Serialize(after);
    };
    DeltaSide sender, receiver;
    for (int tick = 0; tick < 3; ++tick)
    {
        // Changing just the number shows that it is still compared at its right place behind the
        // string's bytes.
        if (tick == 2)
            after = 78;
        BitStream s;
        bool changed = false;
        sender.Tick(s, false, both, &changed);
        if (tick == 1)
        {
            EXPECT_EQ(2u, s.GetNumberOfBitsUsed()) << "string and number both unchanged";
            EXPECT_FALSE(changed);
        }
        if (tick == 2)
        {
            // One bit for the unchanged string, then flag and 32 bits for the number.
            EXPECT_EQ(1u + 33u, s.GetNumberOfBitsUsed());
        }
        std::string gotText;
        unsigned int gotAfter = 0;
        receiver.Tick(s, true, [&](BitstreamPacker& p) {
            p.Serialize(gotText);
            p.Serialize(gotAfter);
        });
        EXPECT_EQ("hello", gotText);
        EXPECT_EQ(after, gotAfter);
    }
    // 13 bytes: 5 are the characters of "hello", the last 4 the number, and the first 4 come with
    // the string.
    EXPECT_EQ(4u + 5u + 4u, sender.record.size());
}

TEST(BitstreamPacker, AQuaternionCutAfterItsThirdFloatClearsReadOK)
{
    const Quaternionf sent(0.1f, 0.2f, 0.3f, 0.9f);
    // Full mode: 4 floats of 32 bits; cut after 96 bits. w keeps the caller's value.
    {
        BitStream whole;
        Quaternionf q = sent;
        BitstreamPacker writer(whole, false);
        writer.Serialize(q, 0.0f);
        // 12 bytes are exactly three floats, so the read of w finds nothing left.
        BitStream cut(whole.GetData(), 12, true);
        Quaternionf got(9, 9, 9, 7.0f);
        BitstreamPacker reader(cut, true);
        reader.Serialize(got, 0.0f);
        EXPECT_FALSE(reader.m_ReadOK);
        EXPECT_EQ(0.3f, got.z);
        EXPECT_EQ(7.0f, got.w);
    }
    // Delta mode: w takes the recorded value.
    {
        DeltaSide sender, receiver;
        BitStream first;
        Quaternionf q = sent;
        sender.Tick(first, false, [&](BitstreamPacker& p) { p.Serialize(q, 0.0f); });
        Quaternionf got;
        receiver.Tick(first, true, [&](BitstreamPacker& p) { p.Serialize(got, 0.0f); });
        // All four components differ from the first tick, so each takes 33 bits and the cut
        // position can be calculated.
        q = Quaternionf(0.4f, 0.5f, 0.6f, 0.7f);
        BitStream second;
        sender.Tick(second, false, [&](BitstreamPacker& p) { p.Serialize(q, 0.0f); });
        BitStream exact; // the first three changed floats: 3 x 33 bits
        // 99 bits are 12 bytes and 3 bits. Cutting at 13 whole bytes would leave w's flag bit
        // readable; false takes the last 3 bits from the high end of their byte, where the stream
        // put them.
        exact.WriteBits(second.GetData(), 99, false);
        // Starts as true so that the false expected below must come from the packer.
        bool readOK = true;
        Quaternionf back(9, 9, 9, 5.0f);
        receiver.Tick(exact, true, [&](BitstreamPacker& p) { p.Serialize(back, 0.0f); }, nullptr, &readOK);
        EXPECT_FALSE(readOK);
        EXPECT_EQ(0.6f, back.z);
        EXPECT_EQ(0.9f, back.w) << "the recorded value";
    }
}

TEST(BitstreamPacker, ATransformRecordIsFortyBytes)
{
    Vector3f position(1, 2, 3), scale(1, 1, 1);
    Quaternionf rotation;
    DeltaSide sender;
    BitStream s;
    sender.Tick(s, false, [&](BitstreamPacker& p) {
        p.Serialize(position, 0.0f);
        p.Serialize(rotation, 0.0f);
        p.Serialize(scale, 0.0f);
    });
    // 3 + 4 + 3 floats of 4 bytes; the record's size does not depend on how many of them were
    // sent.
    EXPECT_EQ(40u, sender.record.size());
}

TEST(BitstreamPacker, FullModeWritesEveryValueAndReadsFailQuietly)
{
    BitStream s;
    BitstreamPacker writer(s, false);
    std::string longText(5000, 'a');
    unsigned int n = 0x01020304;
    char block[3] = { 'a', 'b', 'c' };
    int blockLength = 3;
    writer.Serialize(n);
    writer.Serialize(longText);
    writer.Serialize(block, blockLength);
    EXPECT_TRUE(writer.m_Changed);
    // The 5000 characters are cut to 4095, with 16 bits besides them. The block adds just its 3
    // bytes, so the reader has to know its length already.
    EXPECT_EQ(32u + 16u + 4095u * 8u + 24u, s.GetNumberOfBitsUsed());

    BitstreamPacker reader(s, true);
    unsigned int m = 0;
    std::string t;
    char got[3] = { 0, 0, 0 };
    reader.Serialize(m);
    reader.Serialize(t);
    reader.Serialize(got, blockLength);
    EXPECT_TRUE(reader.m_ReadOK);
    EXPECT_EQ(n, m);
    EXPECT_EQ(std::string(4095, 'a'), t);
    EXPECT_EQ(std::string("abc"), std::string(got, 3));
    // The stream is used up here: a failed number read keeps the caller's 5, unlike the string
    // below.
    unsigned int untouched = 5;
    reader.Serialize(untouched);
    EXPECT_FALSE(reader.m_ReadOK);
    EXPECT_EQ(5u, untouched);
    std::string empty = "was";
    reader.Serialize(empty);
    EXPECT_EQ("", empty) << "a failed string decode gives the empty string";
}

TEST(BitstreamPacker, APreviousRecordShorterThanTheValuesReadsAsZeros)
{
    std::vector<uint8_t> shortRecord = { 5, 0 }; // a byte 5, then only one byte of a 4-byte value
    std::vector<uint8_t> next;
    BitStream s;
    unsigned char byte = 5;
    unsigned int number = 0;
    BitstreamPacker packer(s, &next, shortRecord.data(), (int)shortRecord.size(), false);
    packer.Serialize(byte);
    packer.Serialize(number);
    EXPECT_EQ(2u, s.GetNumberOfBitsUsed()) << "5 equals the record; 0 equals the zero past its end";
    EXPECT_FALSE(packer.m_Changed);
    // The new record has full size, 1 + 4 bytes, although the previous one had 2, so the next tick
    // would compare against complete values.
    EXPECT_EQ(5u, next.size());
}
