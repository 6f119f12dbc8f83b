/*
 * Checks that avatar constants and avatar memory survive storage. Small skeletons are built by
 * hand, turned into constants, then written as a field stream or as a blob image. A stream is read
 * back in two ways: by the streamed reader, which relies on field order alone, and by the safe
 * reader, which follows a type tree and so can cope with older versions and names. Deep comparison
 * helpers and ValidateAvatarConstant judge the results. Constants borrow the skeletons, poses and
 * humans they are given, so those must outlive the constant, while data read back lives in an
 * arena that is reset as a whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "HumanFixture.h"
#include "KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/Avatar.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/BlobWrite.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

using namespace kinetra;
using namespace kinetra::animation;
using math::_float4;

namespace
{
/// A 7-node chain with ids 10.., three axes and a pose of distinct values.
struct Rig
{
    // Builds a chain in which node i hangs from node i - 1, which makes node 0 the root with
    // parent -1. Nodes 0 to 2 take axes 0 to 2 and later nodes take -1, so both kinds of node are
    // covered: with count 4, node 3 is the one without axes.
    explicit Rig(memory::Allocator& a, int32_t count = 7) : alloc(a)
    {
        skeleton = skeleton::CreateSkeleton(count, 3, alloc);
        for (int32_t i = 0; i < count; ++i)
        {
            skeleton->m_Node[i].m_ParentId = i - 1;
            skeleton->m_Node[i].m_AxesId = i < 3 ? i : -1;
            skeleton->m_ID[i] = 10u + (uint32_t)i;
        }
        skeleton->m_AxesArray[1].m_Length = 2.5f;
        pose = skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
        // Each node gets its own translation, for example (3, 1.5, -1) for node 3, so a pose read
        // back with shifted or repeated entries fails the comparison.
        for (int32_t i = 0; i < count; ++i)
            pose->m_X[i].t = _float4((float)i, 0.5f * (float)i, -1.0f, 0);
    }
    ~Rig()
    {
        skeleton::DestroySkeletonPose(pose, alloc);
        skeleton::DestroySkeleton(skeleton, alloc);
    }
    // Held by reference and used again in the destructor, so the allocator must be declared before
    // the rig and outlive it.
    memory::Allocator& alloc;
    skeleton::Skeleton* skeleton;
    skeleton::SkeletonPose* pose;
};

// Runs the value's own Transfer through a proxy that records fields, so the tree lists the same
// names and order that the readers and writers go through. The version set by that Transfer ends
// up on node 0, where some tests overwrite it to imitate older data.
template<class T>
TypeTree TreeOf(T& value, const char* type)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(value));
    proxy.BeginTransfer("Base", type, &value, kNoTransferFlags);
    value.Transfer(proxy);
    proxy.EndTransfer();
    return tree;
}

// Reads the bytes as the tree describes them and matches them to the fields of T, so the tree may
// differ from T's present layout. Byte order is a run-time flag here, while ReadStreamedWith takes
// it as a template argument.
template<class T>
void ReadSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, T& value, memory::Allocator& alloc, bool swap = false)
{
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    // Transfer methods take no allocator argument, so it travels as the reader's user data and has
    // to be set before the transfer begins.
    transfer.SetUserData(&alloc);
    CachedReader& reader =
        transfer.Init(tree.Root(), 0, (int)bytes.size(), swap ? kSwapByteOrder : kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    transfer.Transfer(value, "Base");
    reader.End();
}

// Reads with no tree: the bytes must hold T's fields in exactly the order of its Transfer. The
// result is the position at which reading ended, and callers compare it with the size of the data
// to prove that nothing was left over or read twice.
template<bool kSwap = false, class T>
size_t ReadStreamedWith(dynamic_array<uint8_t>& bytes, T& value, memory::Allocator& alloc)
{
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<kSwap> transfer;
    transfer.SetUserData(&alloc);
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    value.Transfer(transfer);
    return transfer.GetCachedReader().End();
}

// A failed ASSERT leaves this helper but not the calling test. The count checks must come before
// the loops, because the loops index both skeletons with the counts of the first.
void ExpectSameSkeleton(const skeleton::Skeleton* a, const skeleton::Skeleton* b)
{
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(a->m_Count, b->m_Count);
    ASSERT_EQ(a->m_AxesCount, b->m_AxesCount);
    for (uint32_t i = 0; i < a->m_Count; ++i)
    {
        EXPECT_EQ(a->m_Node[i].m_ParentId, b->m_Node[i].m_ParentId) << i;
        EXPECT_EQ(a->m_Node[i].m_AxesId, b->m_Node[i].m_AxesId) << i;
        EXPECT_EQ(a->m_ID[i], b->m_ID[i]) << i;
    }
    for (uint32_t i = 0; i < a->m_AxesCount; ++i)
        EXPECT_EQ(0, std::memcmp(&a->m_AxesArray[i], &b->m_AxesArray[i], offsetof(math::Axes, m_Type) + 4)) << i; // no padding
}

// Compares transforms bit by bit, which is stricter than comparing floats: 0.0 and -0.0 count as
// different. That suits a round trip, where no arithmetic should touch the values.
void ExpectSamePose(const skeleton::SkeletonPose* a, const skeleton::SkeletonPose* b)
{
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    ASSERT_EQ(a->m_Count, b->m_Count);
    for (uint32_t i = 0; i < a->m_Count; ++i)
        EXPECT_EQ(0, std::memcmp(&a->m_X[i], &b->m_X[i], sizeof(math::trsX))) << i;
}

// Null pointers are fine when both counts are 0, since the loop then reads nothing. Callers rely
// on this for maps that were not built.
void ExpectSameArray(uint32_t countA, const int32_t* a, uint32_t countB, const int32_t* b)
{
    ASSERT_EQ(countA, countB);
    for (uint32_t i = 0; i < countA; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
}

void ExpectSameHuman(const human::Human* a, const human::Human* b)
{
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0, std::memcmp(&a->m_RootX, &b->m_RootX, sizeof(math::trsX)));
    ExpectSameSkeleton(a->m_Skeleton.GetOrNull(), b->m_Skeleton.GetOrNull());
    ExpectSamePose(a->m_SkeletonPose.GetOrNull(), b->m_SkeletonPose.GetOrNull());
    // One compare of 288 bytes spans three adjacent arrays of 24 four-byte entries: bone index,
    // bone mass and collider index. It depends on them staying next to each other in this order,
    // so a member added between them would break it.
    EXPECT_EQ(0, std::memcmp(a->m_HumanBoneIndex, b->m_HumanBoneIndex, 3 * 24 * 4));
    // Covers 35 bytes from m_Scale on: eight floats, ending with m_FeetSpacing, then the three
    // one-byte flags, ending with m_HasTDoF. Stopping there keeps padding after the flags out of
    // the compare.
    EXPECT_EQ(0, std::memcmp(&a->m_Scale, &b->m_Scale, 8 * 4 + 3));
    ASSERT_EQ(a->m_LeftHand.IsNull(), b->m_LeftHand.IsNull());
    if (!a->m_LeftHand.IsNull())
    {
        EXPECT_EQ(0, std::memcmp(a->m_LeftHand.Get(), b->m_LeftHand.Get(), sizeof(hand::Hand)));
    }
    ASSERT_EQ(a->m_ColliderCount, b->m_ColliderCount);
    for (uint32_t i = 0; i < a->m_ColliderCount; ++i)
        EXPECT_EQ(0, std::memcmp(&a->m_ColliderArray[i], &b->m_ColliderArray[i], sizeof(math::Collider))) << i;
    ASSERT_EQ(a->m_HandlesCount, b->m_HandlesCount);
    for (uint32_t i = 0; i < a->m_HandlesCount; ++i)
        EXPECT_EQ(0, std::memcmp(&a->m_Handles[i], &b->m_Handles[i], sizeof(human::Handle))) << i;
}

// Both constants need a skeleton, a pose and a default pose, because the helpers fail on null.
// Whether a human is present must match as well, so this does not suit a streamed round trip of a
// constant without a human: the null comes back as an empty human.
void ExpectSameConstant(const AvatarConstant& a, const AvatarConstant& b)
{
    ExpectSameSkeleton(a.m_AvatarSkeleton.GetOrNull(), b.m_AvatarSkeleton.GetOrNull());
    ExpectSamePose(a.m_AvatarSkeletonPose.GetOrNull(), b.m_AvatarSkeletonPose.GetOrNull());
    ExpectSamePose(a.m_DefaultPose.GetOrNull(), b.m_DefaultPose.GetOrNull());
    ASSERT_EQ(a.m_Human.IsNull(), b.m_Human.IsNull());
    if (!a.m_Human.IsNull())
        ExpectSameHuman(a.m_Human.Get(), b.m_Human.Get());
    ExpectSameArray(a.m_HumanSkeletonIndexCount, a.m_HumanSkeletonIndexArray.GetOrNull(), b.m_HumanSkeletonIndexCount,
                    b.m_HumanSkeletonIndexArray.GetOrNull());
    ExpectSameArray(a.m_HumanSkeletonReverseIndexCount, a.m_HumanSkeletonReverseIndexArray.GetOrNull(),
                    b.m_HumanSkeletonReverseIndexCount, b.m_HumanSkeletonReverseIndexArray.GetOrNull());
    ExpectSameArray(a.m_RootMotionSkeletonIndexCount, a.m_RootMotionSkeletonIndexArray.GetOrNull(),
                    b.m_RootMotionSkeletonIndexCount, b.m_RootMotionSkeletonIndexArray.GetOrNull());
    EXPECT_EQ(a.m_RootMotionBoneIndex, b.m_RootMotionBoneIndex);
    EXPECT_EQ(0, std::memcmp(&a.m_RootMotionBoneX, &b.m_RootMotionBoneX, sizeof(math::trsX)));
}

/// A humanoid avatar over the 55-node rig: its own skeleton is the human's.
struct Humanoid
{
    // Member order matters. The rig allocates from alloc and the constant points into the rig, so
    // the destructor body frees the constant first, then the rig goes, then the allocator.
    test::CountingAllocator alloc;
    test::HumanRig rig{alloc};
    AvatarConstant* constant = nullptr;
    Humanoid()
    {
        math::trsX none;
        constant = CreateAvatarConstant(rig.skeleton, rig.local, rig.defaultPose, rig.human, nullptr, -1, none, alloc);
    }
    ~Humanoid() { DestroyAvatarConstant(constant, alloc); }
};
} // namespace

// The maps are matched by node id, not by position. The inner scope ends before the final check,
// so by then the rigs have released their memory too and anything still live is a leak.
TEST(KinetraAvatarConstant, CreationBuildsTheNodeMapsItOwnsAndDestroyFreesOnlyThem)
{
    test::CountingAllocator alloc;
    {
        test::HumanRig rig(alloc);
        // An avatar skeleton with two extra nodes in front: node i of the human is node i + 2.
        const int32_t count = (int32_t)rig.skeleton->m_Count + 2;
        skeleton::Skeleton* avatar = skeleton::CreateSkeleton(count, 0, alloc);
        avatar->m_ID[0] = 7;
        avatar->m_ID[1] = 8;
        avatar->m_Node[1].m_ParentId = 0;
        // The human's root, at i == 2, hangs from extra node 1. Every other parent shifts by 2
        // like the nodes themselves, so a human node with parent 0 becomes an avatar node with
        // parent 2.
        for (int32_t i = 2; i < count; ++i)
        {
            avatar->m_ID[i] = rig.skeleton->m_ID[i - 2];
            avatar->m_Node[i].m_ParentId = i == 2 ? 1 : rig.skeleton->m_Node[i - 2].m_ParentId + 2;
        }
        // Taken after the rig and the avatar skeleton are built, so the difference counts what
        // CreateAvatarConstant allocates. A copy of the skeleton or the human would push it above
        // 3.
        const int before = alloc.allocations;
        math::trsX x;
        x.t = _float4(1, 2, 3, 0);
        AvatarConstant* c = CreateAvatarConstant(avatar, nullptr, nullptr, rig.human, nullptr, -1, x, alloc);
        EXPECT_EQ(3, alloc.allocations - before); // the record and two maps
        EXPECT_EQ(rig.skeleton->m_Count, c->m_HumanSkeletonIndexCount);
        EXPECT_EQ((uint32_t)count, c->m_HumanSkeletonReverseIndexCount);
        for (uint32_t i = 0; i < rig.skeleton->m_Count; ++i)
            EXPECT_EQ((int32_t)i + 2, c->m_HumanSkeletonIndexArray[i]);
        // The reverse map has one entry per avatar node. The two extra nodes have no human
        // counterpart and get -1, while avatar node 7 leads back to human node 7 - 2 = 5.
        EXPECT_EQ(-1, c->m_HumanSkeletonReverseIndexArray[0]);
        EXPECT_EQ(-1, c->m_HumanSkeletonReverseIndexArray[1]);
        EXPECT_EQ(5, c->m_HumanSkeletonReverseIndexArray[7]);
        EXPECT_EQ(0u, c->m_RootMotionSkeletonIndexCount);
        EXPECT_EQ(3.0f, c->m_RootMotionBoneX.t.z);
        EXPECT_TRUE(c->isHuman());
        EXPECT_TRUE(ValidateAvatarConstant(c));
        DestroyAvatarConstant(c, alloc);

        // No human, with a root motion bone: the root motion map only.
        Rig chain(alloc, 4);
        // The map has one entry for each of the 4 nodes of the root motion skeleton, even where
        // the avatar has no node with that id. The bone index 3 is stored as passed in.
        c = CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, chain.skeleton, 3, math::trsX(), alloc);
        EXPECT_EQ(0u, c->m_HumanSkeletonIndexCount);
        EXPECT_EQ(0u, c->m_HumanSkeletonReverseIndexCount);
        ASSERT_EQ(4u, c->m_RootMotionSkeletonIndexCount);
        EXPECT_EQ(-1, c->m_RootMotionSkeletonIndexArray[0]); // id 10 is not in the avatar
        EXPECT_EQ(3, c->m_RootMotionBoneIndex);
        DestroyAvatarConstant(c, alloc);

        // Neither: all three maps empty; the constant of an avatar-less instance.
        c = CreateAvatarConstant(avatar, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), alloc);
        EXPECT_TRUE(c->m_HumanSkeletonIndexArray.IsNull() && c->m_HumanSkeletonReverseIndexArray.IsNull() &&
                    c->m_RootMotionSkeletonIndexArray.IsNull());
        // Destroying after clearing must not release anything a second time, so clearing has to
        // leave the record in a state that destroy accepts.
        ClearAvatarConstant(c, alloc);
        DestroyAvatarConstant(c, alloc);
        AvatarConstant* empty = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), alloc);
        EXPECT_FALSE(empty->isHuman());
        EXPECT_EQ(-1, empty->m_RootMotionBoneIndex);
        EXPECT_TRUE(ValidateAvatarConstant(empty));
        // The record holds _float4 values, which need 16-byte alignment.
        EXPECT_EQ(0u, (uintptr_t)empty % 16);
        DestroyAvatarConstant(empty, alloc);
        DestroyAvatarConstant(nullptr, alloc);
        skeleton::DestroySkeleton(avatar, alloc);
    }
    EXPECT_TRUE(alloc.live.empty());
}

// The same bytes go through both readers, in native and in swapped byte order, and each result
// must equal the source in depth.
TEST(KinetraAvatarConstantStored, RoundTripsThroughEveryReaderInBothByteOrders)
{
    Humanoid h;
    // These values sit late in their groups: the last float, the last flag and the last of the
    // three bone arrays. A reader that loses its place on the way shows up here.
    h.rig.human->m_FeetSpacing = 0.25f;
    h.rig.human->m_HasTDoF = true;
    h.rig.human->m_ColliderIndex[3] = 2;
    h.constant->m_RootMotionBoneX.q = _float4(0, 1, 0, 0);

    const TypeTree tree = TreeOf(*h.constant, "AvatarConstant");
    EXPECT_EQ(3, tree.GetNode(0).m_Version);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(*h.constant) : WriteStreamed(*h.constant);
        EXPECT_EQ(0u, bytes.size() % 4);
        // Separate arenas keep the two results apart. The objects read are not destroyed one by
        // one; Reset drops them together with everything allocated for them.
        memory::ChainedAllocator a(4096), b(4096);
        AvatarConstant* streamed = a.Construct<AvatarConstant>();
        const size_t end = swap ? ReadStreamedWith<true>(bytes, *streamed, a) : ReadStreamedWith(bytes, *streamed, a);
        EXPECT_EQ(bytes.size(), end);
        ExpectSameConstant(*h.constant, *streamed);
        EXPECT_TRUE(ValidateAvatarConstant(streamed));

        AvatarConstant* safe = b.Construct<AvatarConstant>();
        ReadSafe(tree, bytes, *safe, b, swap);
        ExpectSameConstant(*h.constant, *safe);
        a.Reset();
        b.Reset();
    }
}

// The streamed reader finds fields by position and the safe reader by name, so changing a name or
// the order here changes what stored data means.
TEST(KinetraAvatarConstantStored, TheTypeTreeListsTheFieldsInOrder)
{
    Humanoid h;
    const TypeTree tree = TreeOf(*h.constant, "AvatarConstant");
    const char* const names[] = {"m_AvatarSkeleton", "m_AvatarSkeletonPose", "m_DefaultPose", "m_SkeletonNameIDArray",
                                 "m_Human", "m_HumanSkeletonIndexArray", "m_HumanSkeletonReverseIndexArray",
                                 "m_RootMotionBoneIndex", "m_RootMotionBoneX", "m_RootMotionSkeleton",
                                 "m_RootMotionSkeletonPose", "m_RootMotionSkeletonIndexArray"};
    const char* const types[] = {"OffsetPtr", "OffsetPtr", "OffsetPtr", "vector", "OffsetPtr", "vector", "vector",
                                 "int", "xform", "OffsetPtr", "OffsetPtr", "vector"};
    TypeTreeIterator field = tree.Root().Children();
    TypeTreeIterator human;
    for (int i = 0; i < 12; ++i, field = field.Next())
    {
        ASSERT_FALSE(field.IsNull()) << i;
        EXPECT_STREQ(names[i], field.Name());
        EXPECT_STREQ(types[i], field.Type());
        // Entry 4 is m_Human. An OffsetPtr node has the pointed-to record as its child, named
        // "data", and the human's own fields are listed below that child.
        if (i == 4)
            human = field.Children();
    }
    // The twelfth step must land past the last sibling, which proves that no extra field follows
    // the expected ones.
    EXPECT_TRUE(field.IsNull());
    EXPECT_STREQ("data", human.Name());
    EXPECT_STREQ("Human", human.Type());
    const char* const humanFields[] = {"m_RootX", "m_Skeleton", "m_SkeletonPose", "m_LeftHand", "m_RightHand",
                                       "m_Handles", "m_ColliderArray", "m_HumanBoneIndex", "m_HumanBoneMass",
                                       "m_ColliderIndex", "m_Scale", "m_ArmTwist", "m_ForeArmTwist", "m_UpperLegTwist",
                                       "m_LegTwist", "m_ArmStretch", "m_LegStretch", "m_FeetSpacing", "m_HasLeftHand",
                                       "m_HasRightHand", "m_HasTDoF"};
    TypeTreeIterator f = human.Children();
    for (const char* name : humanFields)
    {
        ASSERT_FALSE(f.IsNull()) << name;
        EXPECT_STREQ(name, f.Name());
        f = f.Next();
    }
    EXPECT_TRUE(f.IsNull());
    // Seven steps from the first child reach m_HumanBoneIndex, whose type is a fixed-size array
    // and not a plain vector. Three steps reach m_LeftHand, whose child is the Hand record.
    EXPECT_STREQ("staticvector", human.Children().Next().Next().Next().Next().Next().Next().Next().Type());
    EXPECT_STREQ("Hand", human.Children().Next().Next().Next().Children().Type());
}

// With version 1 data and a valid root motion bone, the safe reader fills in the root motion
// skeleton, its pose and the map from the avatar's own. With bone -1 it leaves them as stored.
TEST(KinetraAvatarConstantStored, AVersionOneAvatarRebuildsItsRootMotionSkeleton)
{
    test::CountingAllocator heap;
    Rig rig(heap);
    for (int32_t bone : {3, -1})
    {
        AvatarConstant* source = CreateAvatarConstant(rig.skeleton, rig.pose, nullptr, nullptr, nullptr, -1, math::trsX(), heap);
        // Set after creation, which gives a constant that names a root motion bone but has no root
        // motion skeleton, the state the rebuild has to handle.
        source->m_RootMotionBoneIndex = bone;
        TypeTree tree = TreeOf(*source, "AvatarConstant");
        // The version lives in the tree and not in the bytes, so changing it here is enough to
        // make the safe reader treat fresh data as old.
        tree.GetNode(0).m_Version = 1;
        dynamic_array<uint8_t> bytes = WriteStreamed(*source);
        memory::ChainedAllocator a(4096);
        AvatarConstant* read = a.Construct<AvatarConstant>();
        ReadSafe(tree, bytes, *read, a);
        if (bone == 3)
        {
            // The rebuilt skeleton is the whole avatar skeleton, all 7 nodes, and not just the
            // four from the root down to bone 3. Its map is therefore the identity, with entry i
            // equal to i.
            ExpectSameSkeleton(rig.skeleton, read->m_RootMotionSkeleton.GetOrNull());
            ExpectSamePose(rig.pose, read->m_RootMotionSkeletonPose.GetOrNull());
            ASSERT_EQ(7u, read->m_RootMotionSkeletonIndexCount);
            for (int32_t i = 0; i < 7; ++i)
                EXPECT_EQ(i, read->m_RootMotionSkeletonIndexArray[i]);
            EXPECT_TRUE(ValidateAvatarConstant(read));
        }
        else
        {
            // The writer stored a default (empty) root motion skeleton; nothing is rebuilt.
            EXPECT_EQ(0u, read->m_RootMotionSkeleton->m_Count);
            EXPECT_EQ(0u, read->m_RootMotionSkeletonIndexCount);
        }
        // The streamed reader has no version: it keeps what is stored.
        AvatarConstant* streamed = a.Construct<AvatarConstant>();
        ReadStreamedWith(bytes, *streamed, a);
        EXPECT_EQ(0u, streamed->m_RootMotionSkeletonIndexCount);
        a.Reset();
        DestroyAvatarConstant(source, heap);
    }
}

TEST(KinetraAvatarConstantStored, AVersionTwoHumanoidRebuildsTheReverseMapAndVersionThreeKeepsIt)
{
    // The avatar skeleton is the human's own here, so both maps are the identity and the correct
    // reverse entry 5 is 5. The value 9 cannot come from a rebuild, which tells the two versions
    // apart.
    Humanoid h;
    // Spoil the stored reverse map: version 2 rebuilds it, version 3 keeps it.
    h.constant->m_HumanSkeletonReverseIndexArray[5] = 9;
    dynamic_array<uint8_t> bytes = WriteStreamed(*h.constant);
    for (int version : {2, 3})
    {
        TypeTree tree = TreeOf(*h.constant, "AvatarConstant");
        tree.GetNode(0).m_Version = (uint16_t)version;
        memory::ChainedAllocator a(4096);
        AvatarConstant* read = a.Construct<AvatarConstant>();
        ReadSafe(tree, bytes, *read, a);
        ASSERT_EQ(h.rig.skeleton->m_Count, read->m_HumanSkeletonReverseIndexCount);
        EXPECT_EQ(version == 2 ? 5 : 9, read->m_HumanSkeletonReverseIndexArray[5]) << version;
        // For version 2 this demands that validation passes on the rebuilt map. For version 3 the
        // entry is 9, so the right side is false whatever validation returns.
        EXPECT_EQ(version == 2, ValidateAvatarConstant(read) && read->m_HumanSkeletonReverseIndexArray[5] == 5);
        a.Reset();
    }
}

namespace
{
/// The stored form of an older avatar whose first two fields had other names.
struct OldNamedAvatar
{
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose;
    int32_t m_RootMotionBoneIndex = 4;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Declares the current version, so that the rebuild steps for versions 1 and 2 stay out of
        // the way and the test is about names alone.
        transfer.SetVersion(3);
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    }
};
}

TEST(KinetraAvatarConstantStored, OldFieldNamesLoadIntoTheCurrentFieldsAndMissingFieldsKeepDefaults)
{
    // Class-level setup runs before the read here. The other tests read data under the current
    // names and do without it.
    AvatarConstant::InitializeClass();
    test::CountingAllocator heap;
    Rig rig(heap);
    OldNamedAvatar old;
    old.m_Skeleton = rig.skeleton;
    old.m_SkeletonPose = rig.pose;
    const TypeTree tree = TreeOf(old, "AvatarConstant");
    dynamic_array<uint8_t> bytes = WriteStreamed(old);
    memory::ChainedAllocator a(4096);
    AvatarConstant* read = a.Construct<AvatarConstant>();
    ReadSafe(tree, bytes, *read, a);
    ExpectSameSkeleton(rig.skeleton, read->m_AvatarSkeleton.GetOrNull());
    ExpectSamePose(rig.pose, read->m_AvatarSkeletonPose.GetOrNull());
    EXPECT_EQ(4, read->m_RootMotionBoneIndex);
    // Fields absent from the tree keep what construction gave them: a null human and an identity
    // rotation with w = 1. A streamed read would instead produce an empty human.
    EXPECT_TRUE(read->m_Human.IsNull());
    EXPECT_EQ(1.0f, read->m_RootMotionBoneX.q.w);
    a.Reset();
}

// The entry count is stored in front of the array, so data may hold more or fewer than the 24
// entries of the record. Surplus entries must be read past and missing ones must leave the
// record's values alone.
TEST(KinetraAvatarConstantStored, AStoredBoneIndexArrayLongerOrShorterThan24)
{
    test::CountingAllocator heap;
    human::Human source;
    for (int32_t i = 0; i < human::kLastBone; ++i)
        source.m_HumanBoneIndex[i] = 100 + i;
    source.m_Scale = 3.0f;
    const TypeTree tree = TreeOf(source, "Human");
    const dynamic_array<uint8_t> written = WriteStreamed(source);
    // root, default skeleton (3 counts), default pose (1 count), two default hands (count + 15)
    const size_t at = 48 + 12 + 4 + 2 * 64 + 4 + 4;
    uint32_t stored;
    std::memcpy(&stored, written.data() + at, 4);
    ASSERT_EQ(24u, stored);

    for (uint32_t count : {26u, 20u})
    {
        dynamic_array<uint8_t> bytes(written);
        std::memcpy(bytes.data() + at, &count, 4);
        const int32_t extra[2] = {7, 7};
        // The 24 entries take 96 bytes after the 4-byte count. For 26, two more entries go in
        // behind them; for 20, bytes 80 to 96 of the entries are cut, which removes entries 20 to
        // 23.
        if (count == 26)
            bytes.insert(bytes.begin() + at + 4 + 96, reinterpret_cast<const uint8_t*>(extra),
                         reinterpret_cast<const uint8_t*>(extra) + 8);
        else
            bytes.erase(bytes.begin() + at + 4 + 80, bytes.begin() + at + 4 + 96);
        for (int reader = 0; reader < 2; ++reader)
        {
            memory::ChainedAllocator a(4096);
            human::Human* read = a.Construct<human::Human>();
            // Markers that show whether the reader writes these slots: with 20 stored entries they
            // must survive, with 26 they become 122 and 123. Entry 19 is the last one present in
            // both cases.
            read->m_HumanBoneIndex[22] = -5;
            read->m_HumanBoneIndex[23] = -6;
            if (reader == 0)
                EXPECT_EQ(bytes.size(), ReadStreamedWith(bytes, *read, a));
            else
                ReadSafe(tree, bytes, *read, a);
            EXPECT_EQ(119, read->m_HumanBoneIndex[19]) << count;
            EXPECT_EQ(count == 26 ? 122 : -5, read->m_HumanBoneIndex[22]) << count;
            EXPECT_EQ(count == 26 ? 123 : -6, read->m_HumanBoneIndex[23]) << count;
            EXPECT_EQ(3.0f, read->m_Scale) << count << " " << reader; // the fields after stay in step
            a.Reset();
        }
    }
}

// A blob image is used in place, with no reading step. Copying it elsewhere and comparing it there
// proves that its pointers do not depend on the address it was written at.
TEST(KinetraAvatarConstantStored, ABlobImageWorksAtAnotherAddressAndANullHumanAddsNoBlock)
{
    Humanoid h;
    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
    writer.Transfer(*h.constant, "Base");
    // Storage made of _float4 gives the copy the alignment the record needs. The extra element
    // covers a size that is not a multiple of 16: 200 bytes would need 13 elements, or 208 bytes.
    std::vector<_float4> moved(blob.size() / 16 + 1);
    std::memcpy(moved.data(), blob.data(), blob.size());
    const AvatarConstant* image = reinterpret_cast<const AvatarConstant*>(moved.data());
    ExpectSameConstant(*h.constant, *image);
    EXPECT_TRUE(ValidateAvatarConstant(image));
    EXPECT_EQ(0u, (uintptr_t)image->m_Human.Get() % 16);

    // Without the human: 0 in its field and a smaller image by at least the human record.
    AvatarConstant* plain = CreateAvatarConstant(h.rig.skeleton, h.rig.local, h.rig.defaultPose, nullptr, nullptr, -1,
                                                 math::trsX(), h.alloc);
    dynamic_array<uint8_t, 16> plainBlob(kMemDynamicArray);
    BlobWrite plainWriter(plainBlob, kNoTransferInstructionFlags, -2);
    plainWriter.Transfer(*plain, "Base");
    // Starts at -1 so that the 0 expected below has to come from the image. The field is at byte
    // 40, after three 8-byte pointers and a 16-byte array entry made of a count and a pointer.
    int64_t humanField = -1;
    std::memcpy(&humanField, plainBlob.data() + 40, 8);
    EXPECT_EQ(0, humanField);
    EXPECT_LE(plainBlob.size() + 448, blob.size());
    BlobSize size(8);
    size.Transfer(*plain);
    EXPECT_EQ(176u, size.GetSize()); // the record in a 64-bit image
    DestroyAvatarConstant(plain, h.alloc);
}

// The stream has no way to say null for a pointer, so a missing human is written as a default one.
// After reading, m_Human is set but its skeleton has 0 nodes, which is why code should ask
// isHuman() and not test the pointer.
TEST(KinetraAvatarConstantStored, TheStreamedWriterStoresADefaultHumanThatReadsAsNoHuman)
{
    test::CountingAllocator heap;
    Rig rig(heap);
    AvatarConstant* source = CreateAvatarConstant(rig.skeleton, rig.pose, nullptr, nullptr, nullptr, -1, math::trsX(), heap);
    EXPECT_TRUE(source->m_HumanSkeletonIndexArray.IsNull() && source->m_HumanSkeletonReverseIndexArray.IsNull() &&
                source->m_RootMotionSkeletonIndexArray.IsNull());
    dynamic_array<uint8_t> bytes = WriteStreamed(*source);
    memory::ChainedAllocator a(4096);
    AvatarConstant* read = a.Construct<AvatarConstant>();
    ReadStreamedWith(bytes, *read, a);
    ASSERT_FALSE(read->m_Human.IsNull());
    ASSERT_FALSE(read->m_Human->m_Skeleton.IsNull());
    EXPECT_EQ(0u, read->m_Human->m_Skeleton->m_Count);
    EXPECT_FALSE(read->isHuman());
    EXPECT_EQ(1.0f, read->m_Human->m_Scale);
    // Entry 14 is the last of a hand's 15 bone indices, so the default -1 was carried through to
    // the end of the array.
    EXPECT_EQ(-1, read->m_Human->m_LeftHand->m_HandBoneIndex[14]);
    EXPECT_TRUE(ValidateAvatarConstant(read));
    a.Reset();
    DestroyAvatarConstant(source, heap);
}

TEST(KinetraAvatarConstantStored, ValidationRefusesEachBrokenFieldAlone)
{
    // A breaker gets the rig as well as the constant, because the constant points at the rig's
    // records: damage done to the rig is seen by validation through the constant.
    typedef std::function<void(AvatarConstant&, test::HumanRig&)> Breaker;
    const struct
    {
        const char* what;
        Breaker breakIt;
    } cases[] = {
        {"map entry past the avatar", [](AvatarConstant& c, test::HumanRig&) { c.m_HumanSkeletonIndexArray[3] = 55; }},
        {"map entry below -1", [](AvatarConstant& c, test::HumanRig&) { c.m_HumanSkeletonIndexArray[3] = -2; }},
        {"reverse entry past the human", [](AvatarConstant& c, test::HumanRig&) { c.m_HumanSkeletonReverseIndexArray[0] = 99; }},
        {"parent after its node", [](AvatarConstant&, test::HumanRig& r) { r.skeleton->m_Node[4].m_ParentId = 4; }},
        {"parent below -1", [](AvatarConstant&, test::HumanRig& r) { r.skeleton->m_Node[4].m_ParentId = -3; }},
        {"axes id outside", [](AvatarConstant&, test::HumanRig& r) { r.skeleton->m_Node[2].m_AxesId = 55; }},
        {"pose count", [](AvatarConstant&, test::HumanRig& r) { r.local->m_Count = 3; }},
        {"human default pose short", [](AvatarConstant&, test::HumanRig& r) { r.defaultPose->m_Count = 0; }},
        {"human default pose missing", [](AvatarConstant&, test::HumanRig& r) { r.human->m_SkeletonPose = nullptr; }},
        {"bone index outside", [](AvatarConstant&, test::HumanRig& r) { r.human->m_HumanBoneIndex[5] = 60; }},
        {"required bone missing", [](AvatarConstant&, test::HumanRig& r) { r.human->m_HumanBoneIndex[human::kHips] = -1; }},
        {"finger index outside", [](AvatarConstant&, test::HumanRig& r) { r.leftHand->m_HandBoneIndex[2] = 55; }},
        {"collider index outside", [](AvatarConstant&, test::HumanRig& r) { r.human->m_ColliderIndex[1] = (int32_t)r.human->m_ColliderCount; }},
        {"root motion bone outside", [](AvatarConstant& c, test::HumanRig&) { c.m_RootMotionBoneIndex = 55; }},
        {"map count", [](AvatarConstant& c, test::HumanRig&) { c.m_HumanSkeletonIndexCount = 54; }},
    };
    for (const auto& test : cases)
    {
        // A fresh avatar for every case keeps one break from hiding another. The check before the
        // break proves that the refusal comes from that break alone.
        Humanoid h;
        ASSERT_TRUE(ValidateAvatarConstant(h.constant));
        test.breakIt(*h.constant, h.rig);
        EXPECT_FALSE(ValidateAvatarConstant(h.constant)) << test.what;
    }
    // A handle below a body bone passes, one hung from bone 24 fails.
    test::CountingAllocator alloc;
    test::HumanRig rig(alloc);
    human::Human* withHandle = human::CreateHuman(rig.skeleton, rig.defaultPose, 1, 0, alloc);
    // Validation also refuses a human whose required bones are unassigned, so the bone indices are
    // copied from the valid human to leave the handle as the one thing under test.
    std::memcpy(withHandle->m_HumanBoneIndex, rig.human->m_HumanBoneIndex, sizeof(withHandle->m_HumanBoneIndex));
    AvatarConstant* c = CreateAvatarConstant(rig.skeleton, rig.local, nullptr, withHandle, nullptr, -1, math::trsX(), alloc);
    // Bones are numbered 0 to 23, so 23 is the last valid parent of a handle and 24 the first
    // outside.
    withHandle->m_Handles[0].m_ParentHumanIndex = 23;
    EXPECT_TRUE(ValidateAvatarConstant(c));
    withHandle->m_Handles[0].m_ParentHumanIndex = 24;
    EXPECT_FALSE(ValidateAvatarConstant(c));
    DestroyAvatarConstant(c, alloc);
    human::DestroyHuman(withHandle, alloc);
    EXPECT_FALSE(ValidateAvatarConstant(nullptr));
}

TEST(KinetraAvatarMemory, StoredFormAndBlobImageHaveTheRecordedLayout)
{
    test::CountingAllocator alloc;
    AvatarMemory* memory = CreateAvatarMemory(nullptr, alloc);
    EXPECT_EQ(0.5f, memory->m_PivotWeight);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
    EXPECT_EQ(1.0f, memory->m_AvatarX.q.w);
    // Moves the values away from their defaults, including both flags, so a reader that skips a
    // field cannot pass by leaving its default in place.
    memory->m_AvatarX.t = _float4(1, 2, 3, 0);
    memory->m_Pivot = _float4(4, 5, 6, 0);
    memory->m_PivotWeight = 0.75f;
    memory->m_FirstEval = false;
    memory->m_SkeletonPoseOutputReady = true;

    dynamic_array<uint8_t, 16> blob(kMemDynamicArray);
    BlobWrite writer(blob, kNoTransferInstructionFlags, -2);
    writer.Transfer(*memory, "Base");
    // Three transforms of 48 bytes put the pivot at 144, its weight at 160 and the flags at 164
    // and 165. The 166 bytes are then rounded up to a multiple of 16, which gives 176.
    ASSERT_EQ(176u, blob.size());
    float f;
    std::memcpy(&f, blob.data() + 144, 4);
    EXPECT_EQ(4.0f, f);
    std::memcpy(&f, blob.data() + 160, 4);
    EXPECT_EQ(0.75f, f);
    EXPECT_EQ(0, blob[164]);
    EXPECT_EQ(1, blob[165]);

    const TypeTree tree = TreeOf(*memory, "AvatarMemory");
    const char* const names[] = {"m_AvatarX", "m_LeftFootX", "m_RightFootX", "m_Pivot", "m_PivotWeight", "m_FirstEval",
                                 "m_SkeletonPoseOutputReady"};
    const char* const types[] = {"xform", "xform", "xform", "float4", "float", "UInt8", "UInt8"};
    TypeTreeIterator field = tree.Root().Children();
    for (int i = 0; i < 7; ++i, field = field.Next())
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(names[i], field.Name());
        EXPECT_STREQ(types[i], field.Type());
    }
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> bytes = swap ? WriteStreamed<true>(*memory) : WriteStreamed(*memory);
        EXPECT_EQ(3u * 48u + 16u + 4u + 4u, bytes.size()); // two bytes, then alignment to 4
        // Index 165 is the second flag, m_SkeletonPoseOutputReady. A one-byte value is the same in
        // both byte orders, so the change works in both passes.
        bytes[3 * 48 + 16 + 4 + 1] = 7; // any non-zero byte is true
        AvatarMemory streamed, safe;
        if (swap)
            ReadStreamedWith<true>(bytes, streamed, alloc);
        else
            ReadStreamedWith(bytes, streamed, alloc);
        ReadSafe(tree, bytes, safe, alloc, swap);
        for (const AvatarMemory* read : {&streamed, &safe})
        {
            EXPECT_EQ(0, std::memcmp(&memory->m_AvatarX, &read->m_AvatarX, sizeof(math::trsX)));
            EXPECT_EQ(6.0f, read->m_Pivot.z);
            EXPECT_EQ(0.75f, read->m_PivotWeight);
            EXPECT_FALSE(read->m_FirstEval);
            EXPECT_TRUE(read->m_SkeletonPoseOutputReady);
        }
    }
    DestroyAvatarMemory(memory, alloc);
    // The readers were given this allocator too, so the check also shows that reading an avatar
    // memory leaves nothing allocated behind.
    EXPECT_TRUE(alloc.live.empty());
}
