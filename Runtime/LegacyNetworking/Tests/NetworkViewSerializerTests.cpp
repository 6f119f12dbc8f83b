// The transform's synchronised state: its layout, the change thresholds that
// decide what a delta message carries, and what a receiver makes of short or
// delta-compressed messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Platform/RakNet/BitStream.h"
#include "Runtime/LegacyNetworking/NetworkViewSerializers.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Packs and unpacks a transform through bit streams and compares the results with the values
// placed in it. In delta mode each side keeps a byte record of the last state: packing compares
// the transform with it, unpacking fills unsent values from it, and both then replace it. The
// helpers carry that record from call to call, so messages must be unpacked in the order they were
// packed. Full mode uses no record and has only the stream.
class TransformStateTest : public GameObjectTest
{
protected:
    Transform& NewTransform(const char* name)
    {
        Orvel::GameObject& go = NewGameObject(name);
        return *static_cast<Transform*>(go.GetComponentPtrAtIndex(0));
    }

    static void Place(Transform& transform, const Vector3f& position)
    {
        transform.SetLocalTRS(position, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    }

    /// Packs in delta mode against previous (empty for an initial state).
    static bool PackDelta(Transform& transform, BitStream& stream, std::vector<uint8_t>& previous)
    {
        std::vector<uint8_t> next;
        // An empty record goes in as a null pointer of size 0, which leaves the packer nothing to
        // compare with, so the first call writes a whole initial state. The packer fills next,
        // which becomes the record for the following call.
        BitstreamPacker packer(stream, &next, previous.empty() ? nullptr : previous.data(), (int)previous.size(), false);
        const bool changed = PackTransform(transform, packer);
        previous = next;
        return changed;
    }

    static void UnpackDelta(Transform& transform, BitStream& stream, std::vector<uint8_t>& record)
    {
        // Sized like the old record but kept apart from it, because the packer reads the old
        // values while it writes the new ones. On the first message both are empty and unpacking
        // has to enlarge next itself.
        std::vector<uint8_t> next(record.size(), 0);
        BitstreamPacker packer(stream, &next, record.empty() ? nullptr : record.data(), (int)record.size(), true);
        UnpackTransform(transform, packer);
        record = next;
    }
};

void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
}

TEST_F(TransformStateTest, DeltaCarriesOnlyTheCoordinatesThatMovedBeyondTheirThreshold)
{
    struct Case
    {
        int axis;
        float moved;
        bool sent;
    };
    const Case cases[] = {
        { 0, 0.000005f, false }, { 1, 0.000005f, false }, { 2, -0.000005f, false },
        { 0, 0.00002f, true },   { 1, 0.00002f, true },   { 2, -0.00002f, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " moved " << c.moved);
        Transform& transform = NewTransform("Sender");
        const Vector3f start(1.0f, 2.0f, 3.0f);
        Place(transform, start);
        BitStream stream;
        // A fresh transform and an empty record for each case, so no earlier move counts towards
        // the threshold.
        std::vector<uint8_t> record;
        PackDelta(transform, stream, record);
        ASSERT_EQ(40u, record.size()) << "ten floats of state";

        Vector3f moved = start;
        (&moved.x)[c.axis] += c.moved;
        Place(transform, moved);
        // Drops the initial state's bits; the reads below must start at the delta's first change
        // bit.
        stream.Reset();
        EXPECT_EQ(c.sent, PackDelta(transform, stream, record));

        // Ten change bits; a set one is followed by the coordinate's value.
        for (int value = 0; value < 10; ++value)
        {
            const bool carried = stream.ReadBit();
            EXPECT_EQ(c.sent && value == c.axis, carried) << "value " << value;
            if (carried)
            {
                float read = 0.0f;
                ASSERT_TRUE(stream.Read(read));
                // The message carries the coordinate itself and not the difference: for axis 0 the
                // value read is about 1.00002, not 0.00002. It is the same float that was placed,
                // so the comparison is exact.
                EXPECT_EQ((&moved.x)[c.axis], read);
            }
        }
        // A delta with nothing to send is 10 bits long, one with a single coordinate 10 + 32 = 42.
        EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
    }
}

TEST_F(TransformStateTest, RotationAndScaleUseTheirOwnThresholds)
{
    Transform& transform = NewTransform("Sender");
    Place(transform, Vector3f(0.0f, 0.0f, 0.0f));
    BitStream stream;
    std::vector<uint8_t> record;
    PackDelta(transform, stream, record);

    // 0.00005 is below the rotation threshold but above the scale's.
    transform.SetLocalTRS(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.00005f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f));
    stream.Reset();
    EXPECT_FALSE(PackDelta(transform, stream, record));
    // The rotation is the same as in the step before, so the changed result can come only from the
    // scale's x.
    transform.SetLocalTRS(Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.00005f, 0.0f, 0.0f, 1.0f), Vector3f(1.00005f, 1.0f, 1.0f));
    stream.Reset();
    EXPECT_TRUE(PackDelta(transform, stream, record));
}

TEST_F(TransformStateTest, ReceiverFollowsInitialAndDeltaStates)
{
    Transform& sender = NewTransform("Sender");
    Transform& receiver = NewTransform("Receiver");
    std::vector<uint8_t> sent, received;
    BitStream stream;

    Place(sender, Vector3f(1.0f, -2.0f, 0.5f));
    PackDelta(sender, stream, sent);
    UnpackDelta(receiver, stream, received);
    ExpectNear(Vector3f(1.0f, -2.0f, 0.5f), receiver.GetLocalPosition(), 0.0f);
    EXPECT_EQ(sent, received) << "both sides hold the same record";

    Place(sender, Vector3f(1.5f, -2.0f, 0.5f));
    stream.Reset();
    PackDelta(sender, stream, sent);
    UnpackDelta(receiver, stream, received);
    ExpectNear(Vector3f(1.5f, -2.0f, 0.5f), receiver.GetLocalPosition(), 0.0f);
    EXPECT_EQ(sent, received);
}

TEST_F(TransformStateTest, ShortMessagesNeverApplyArbitraryValues)
{
    Transform& sender = NewTransform("Sender");
    Place(sender, Vector3f(4.0f, 5.0f, 6.0f));

    // Full mode: a message cut after five floats leaves the receiver as it was.
    BitStream full;
    BitstreamPacker writer(full, false);
    EXPECT_TRUE(PackTransform(sender, writer));
    // Twenty bytes hold the three position floats and two more. The position could be read in
    // full, yet it is not applied: in full mode a message counts as a whole or not at all.
    BitStream cut(full.GetData(), 20, true);
    Transform& receiver = NewTransform("Receiver");
    Place(receiver, Vector3f(7.0f, 8.0f, 9.0f));
    BitstreamPacker reader(cut, true);
    UnpackTransform(receiver, reader);
    EXPECT_FALSE(reader.HasReadOK());
    ExpectNear(Vector3f(7.0f, 8.0f, 9.0f), receiver.GetLocalPosition(), 0.0f);

    // Delta mode: the values the message cannot supply keep their recorded ones.
    std::vector<uint8_t> sent, received;
    BitStream stream;
    PackDelta(sender, stream, sent);
    Transform& follower = NewTransform("Follower");
    UnpackDelta(follower, stream, received);
    Place(sender, Vector3f(40.0f, 50.0f, 60.0f));
    stream.Reset();
    PackDelta(sender, stream, sent);
    // Five bytes are 40 bits. The bit and value of x take 33 and y's bit one more, which leaves 6
    // of the 32 that y's value needs. So x becomes 40 while y and z stay at the recorded 5 and 6.
    BitStream shortDelta(stream.GetData(), 5, true); // x's bit and its value, then y's bit
    UnpackDelta(follower, shortDelta, received);
    ExpectNear(Vector3f(40.0f, 5.0f, 6.0f), follower.GetLocalPosition(), 0.0f);
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), follower.GetLocalScale());
}
