/*
 * Checks the Avatar asset: its answers with and without a human, its rotation arithmetic, changes
 * in place, and its stored form in current, damaged and older layouts. A source struct builds a
 * constant with its own allocator, SetAsset copies it into the avatar, and the tests then query or
 * edit that copy or send it through the readers. Users on the avatar's list are told when the
 * asset is set, and a static counter in the fixture records these messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/Tests/HumanFixture.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

namespace
{
using kinetra::animation::AvatarConstant;

/// A generic constant over a chain of four nodes with path hashes as identifiers.
struct GenericAvatarSource
{
    kinetra::test::CountingAllocator alloc;
    kinetra::skeleton::Skeleton* skeleton = nullptr;
    kinetra::skeleton::SkeletonPose* pose = nullptr;
    AvatarConstant* constant = nullptr;
    GenericAvatarSource()
    {
        skeleton = kinetra::skeleton::CreateSkeleton(4, 0, alloc);
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The parents come out as -1, 0, 1, 2, a plain chain with node 0 as root. The
            // identifiers are 0, 1001, 1002 and 1003; the test of the old field names looks for
            // these again.
            skeleton->m_Node[i].m_ParentId = (int32_t)i - 1;
            skeleton->m_ID[i] = i == 0 ? 0u : 1000u + i;
        }
        pose = kinetra::skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
        constant = kinetra::animation::CreateAvatarConstant(skeleton, pose, nullptr, nullptr, nullptr, -1, math::trsX(),
                                                            alloc);
    }
    ~GenericAvatarSource()
    {
        // The constant only points at the pose and the skeleton and does not free them, so each is
        // destroyed on its own, in the reverse order of creation.
        kinetra::animation::DestroyAvatarConstant(constant, alloc);
        kinetra::skeleton::DestroySkeletonPose(pose, alloc);
        kinetra::skeleton::DestroySkeleton(skeleton, alloc);
    }
};

/// A humanoid constant over the 55-node rig.
struct HumanAvatarSource
{
    // Declared before the rig because members are initialised in this order and the rig allocates
    // from it. On destruction the constant goes first, in the destructor's body, then the rig, and
    // the allocator last.
    kinetra::test::CountingAllocator alloc;
    kinetra::test::HumanRig rig{alloc};
    AvatarConstant* constant = nullptr;
    HumanAvatarSource()
    {
        constant = kinetra::animation::CreateAvatarConstant(rig.skeleton, rig.local, rig.defaultPose, rig.human,
                                                            nullptr, -1, math::trsX(), alloc);
    }
    ~HumanAvatarSource() { kinetra::animation::DestroyAvatarConstant(constant, alloc); }
};

class AvatarAssetTest : public GameObjectTest
{
protected:
    static constexpr int kAvatarReceiverClass = 33;

    void SetUp() override
    {
        GameObjectTest::SetUp();
        // The counter is static and would otherwise carry messages over from the test before.
        s_AvatarMessages = 0;
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(kAvatarReceiverClass, kDidModifyAvatar, &HearAvatar, 0);
        });
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        // Takes the test's handler out of the message tables again, so that it does not stay
        // registered for other tests. The base class tears its objects down first, while the
        // handler is still in place.
        RebuildMessageTables(nullptr);
    }
    static void HearAvatar(void*, int, MessageData&) { ++s_AvatarMessages; }

    Avatar& NewAvatar(const char* name = "Rig")
    {
        Avatar* avatar = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
        avatar->SetName(name);
        return *avatar;
    }
    /// The axes of a human bone in the avatar's own constant.
    static math::Axes& AxesOf(Avatar& avatar, int bone)
    {
        // Two steps of indirection: the bone gives a node of the human skeleton, and the node's
        // m_AxesId gives the entry in the axes array. The avatar must be human and the bone
        // mapped. The result refers into the avatar's own constant, so writing to it changes what
        // the queries return.
        kinetra::skeleton::Skeleton* skeleton = avatar.GetAsset()->m_Human->m_Skeleton.Get();
        const int node = HumanTrait::GetBoneId(avatar, bone);
        return skeleton->m_AxesArray[skeleton->m_Node[node].m_AxesId];
    }
    static std::vector<uint8_t> Bytes(Avatar& avatar) { return WriteObject(avatar); }

    static inline int s_AvatarMessages = 0;
};

void ExpectQuat(float x, float y, float z, float w, const Quaternionf& q, const char* what)
{
    // Compares component by component, so q and -q count as different although they are the same
    // rotation. The wrapping case of GetZYRoll relies on this.
    EXPECT_NEAR(x, q.x, 1e-5f) << what;
    EXPECT_NEAR(y, q.y, 1e-5f) << what;
    EXPECT_NEAR(z, q.z, 1e-5f) << what;
    EXPECT_NEAR(w, q.w, 1e-5f) << what;
}

TEST_F(AvatarAssetTest, WithoutAConstantOrAHumanEveryQueryGivesItsDefault)
{
    GenericAvatarSource generic;
    Avatar& empty = NewAvatar();
    Avatar& plain = NewAvatar();
    // Has a constant but no human part. IsValid asks only for the constant, while the queries
    // below need the human, so both avatars must give the same neutral answers: scale 1, length 0,
    // identity rotations and signs of 1.
    plain.SetAsset(generic.constant, Avatar::TOSMap());
    EXPECT_FALSE(empty.IsValid());
    EXPECT_TRUE(plain.IsValid());
    for (Avatar* avatar : {&empty, &plain})
    {
        EXPECT_FALSE(avatar->IsHuman());
        EXPECT_FALSE(avatar->HasRootMotion());
        EXPECT_EQ(1.0f, avatar->GetHumanScale());
        EXPECT_EQ(0.0f, avatar->GetLeftFeetBottomHeight());
        EXPECT_EQ(0.0f, avatar->GetRightFeetBottomHeight());
        for (int bone : {0, 13, 53})
        {
            EXPECT_EQ(0.0f, avatar->GetAxisLength(bone));
            ExpectQuat(0, 0, 0, 1, avatar->GetPreRotation(bone), "pre");
            ExpectQuat(0, 0, 0, 1, avatar->GetPostRotation(bone), "post");
            ExpectQuat(0, 0, 0, 1, avatar->GetZYRoll(bone, Vector3f(0.5f, 0.5f, 0.5f)), "roll");
            const Vector3f sign = avatar->GetLimitSign(bone);
            EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), sign);
        }
    }
}

TEST_F(AvatarAssetTest, GetZYRollUnprojectsWrapsAndSignsEachAxis)
{
    HumanAvatarSource human;
    Avatar& avatar = NewAvatar();
    avatar.SetAsset(human.constant, Avatar::TOSMap());
    ASSERT_TRUE(avatar.IsHuman());
    struct Case
    {
        math::_float4 max;
        math::_float4 sign;
        Vector3f uvw;
        float x, y, z, w;
    };
    // Each coordinate times its limit and sign gives an angle in radians, and the quaternion holds
    // the sine and cosine of half of it. Row one: 0.5 * 1 = 0.5, sin 0.25 = 0.2474. Row two: 1 * 2
    // * -1 = -2, sin -1 = -0.8415. Row three: 1 * 4 = 4 lies beyond pi and wraps to 4 - 2 pi =
    // -2.2832, whose half gives -0.9093 and 0.4161; unwrapped, both signs would be reversed.
    const Case cases[] = {
        {math::_float4(1, 1, 1, 0), math::_float4(1, 1, 1, 1), Vector3f(0.5f, 0, 0), 0.2474040f, 0, 0, 0.9689124f},
        {math::_float4(1, 2, 1, 0), math::_float4(1, -1, 1, 1), Vector3f(0, 1, 0), 0, -0.8414710f, 0, 0.5403023f},
        {math::_float4(1, 1, 4, 0), math::_float4(1, 1, 1, 1), Vector3f(0, 0, 1), 0, 0, -0.9092974f, 0.4161468f},
        {math::_float4(1, 1, 1, 0), math::_float4(1, 1, 1, 1), Vector3f(0, 0, 0), 0, 0, 0, 1},
    };
    math::Axes& axes = AxesOf(avatar, 13);
    for (const Case& c : cases)
    {
        axes.m_Limit.m_Min = math::_float4(-1, -1, -1, 0);
        axes.m_Limit.m_Max = c.max;
        axes.m_Sgn = c.sign;
        ExpectQuat(c.x, c.y, c.z, c.w, avatar.GetZYRoll(13, c.uvw), "roll");
    }
}

TEST_F(AvatarAssetTest, GetZYPostQKeepsOnlyTheSwingAllowedByTheLimits)
{
    HumanAvatarSource human;
    Avatar& avatar = NewAvatar();
    avatar.SetAsset(human.constant, Avatar::TOSMap());
    math::Axes& axes = AxesOf(avatar, 13);
    const Quaternionf identity(0, 0, 0, 1);
    // With identity for both the pre- and the post-rotation, and for both arguments, no type of
    // axes may add a rotation of its own.
    for (uint32_t type : {0u, 1u, 2u, 3u})
    {
        axes.m_Type = type;
        axes.m_PreQ = math::_float4(0, 0, 0, 1);
        axes.m_PostQ = math::_float4(0, 0, 0, 1);
        ExpectQuat(0, 0, 0, 1, avatar.GetZYPostQ(13, identity, identity), "identity");
    }
    // Zero Y and Z limits: the result is the parent times the pre-rotation, whatever q.
    const float r = 1.0f / std::sqrt(0.1f * 0.1f + 0.2f * 0.2f + 0.3f * 0.3f + 0.9f * 0.9f);
    axes.m_PreQ = math::_float4(0.1f * r, 0.2f * r, 0.3f * r, 0.9f * r);
    axes.m_PostQ = math::_float4(0, 0.6f, 0, 0.8f);
    // Only x has any range. Y and Z are pinned to zero, so whatever swing q asks for is cut away.
    axes.m_Limit.m_Min = math::_float4(-1, 0, 0, 0);
    axes.m_Limit.m_Max = math::_float4(1, 0, 0, 0);
    const Quaternionf parent(0, 0, 0.6f, 0.8f);
    // The post-rotation does not appear here although it is not identity: with no swing left it
    // must have no influence on the result. Types 0 to 2 are held to this, while type 3 is checked
    // only with identities above.
    const math::_float4 expected = math::quatMul(math::_float4(0, 0, 0.6f, 0.8f), axes.m_PreQ);
    for (uint32_t type : {0u, 1u, 2u})
    {
        axes.m_Type = type;
        for (const Quaternionf& q : {Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Quaternionf(0, 0.8f, 0, 0.6f), identity})
            ExpectQuat(expected.x, expected.y, expected.z, expected.w, avatar.GetZYPostQ(13, parent, q), "zero limits");
    }
}

TEST_F(AvatarAssetTest, SetMuscleMinMaxAndSetParameterChangeTheConstantInPlaceSilently)
{
    HumanAvatarSource human;
    Avatar& avatar = NewAvatar();
    avatar.SetAsset(human.constant, Avatar::TOSMap());
    Orvel::GameObject& user = NewGameObjectWith({kAvatarReceiverClass});
    UserListNode node(user.QueryComponentImplementation(kAvatarReceiverClass));
    avatar.GetObjectUsers().AddUser(node);
    s_AvatarMessages = 0;

    // Muscle 37 ends up in the y limits of bone 13. The arguments are degrees and are stored as
    // radians: -50 becomes -0.8727 and 70 becomes 1.2217. The comparison is exact first, against
    // the same float product, and then close to the written-out values.
    avatar.SetMuscleMinMax(37, -50.0f, 70.0f);
    const math::Axes& axes = AxesOf(avatar, 13);
    EXPECT_EQ(-50.0f * 0.017453292f, axes.m_Limit.m_Min.y);
    EXPECT_EQ(70.0f * 0.017453292f, axes.m_Limit.m_Max.y);
    EXPECT_NEAR(-0.8726646f, axes.m_Limit.m_Min.y, 1e-7f);
    EXPECT_NEAR(1.2217305f, axes.m_Limit.m_Max.y, 1e-7f);
    // A snapshot of the whole stored form. Muscle 92 and parameter 7 must be ignored, and
    // comparing all bytes would also reveal a write to some unrelated field.
    const std::vector<uint8_t> before = Bytes(avatar);
    avatar.SetMuscleMinMax(92, -10.0f, 10.0f);
    avatar.SetParameter(7, 3.0f);
    EXPECT_EQ(before, Bytes(avatar));
    avatar.SetParameter(6, 0.5f);
    EXPECT_EQ(0.5f, avatar.GetAsset()->m_Human->m_FeetSpacing);
    // Changes in place send no message, unlike SetAsset. Code that edits limits this way has to
    // tell the avatar's users itself if they need to know.
    EXPECT_EQ(0, s_AvatarMessages);
    // Unlinks the node while it still exists: it lives in this function, and the avatar whose list
    // it is on lives longer.
    node.Clear();
}

TEST_F(AvatarAssetTest, SetAssetCopiesOneImageNotifiesUsersAndRoundTripsThroughEveryReader)
{
    HumanAvatarSource human;
    Avatar& avatar = NewAvatar();
    Orvel::GameObject& first = NewGameObjectWith({kAvatarReceiverClass});
    Orvel::GameObject& second = NewGameObjectWith({kAvatarReceiverClass});
    UserListNode firstNode(first.QueryComponentImplementation(kAvatarReceiverClass));
    UserListNode secondNode(second.QueryComponentImplementation(kAvatarReceiverClass));
    avatar.GetObjectUsers().AddUser(firstNode);
    avatar.GetObjectUsers().AddUser(secondNode);

    Avatar::TOSMap tos;
    tos[0] = "";
    tos[1234] = "Hips/Spine";
    avatar.SetAsset(human.constant, tos);
    // One message for each user on the list.
    EXPECT_EQ(2, s_AvatarMessages);
    ASSERT_NE(nullptr, avatar.GetAsset());
    // A different address shows a copy was made, so the source may be destroyed while the avatar
    // lives on.
    EXPECT_NE(human.constant, avatar.GetAsset());
    EXPECT_GT(avatar.GetAvatarSize(), 0u);
    const kinetra::memory::ChainedBlock* block = avatar.GetAllocator().GetFirstBlock();
    ASSERT_NE(nullptr, block);
    // A null next shows that the copy takes a single block and is not spread over several
    // allocations.
    EXPECT_EQ(nullptr, block->next) << "the constant lives in one block";
    EXPECT_EQ(tos, avatar.GetTOS());
    EXPECT_TRUE(avatar.IsHuman());
    EXPECT_TRUE(kinetra::animation::ValidateAvatarConstant(avatar.GetAsset()));

    const std::vector<uint8_t> bytes = WriteObject(avatar);
    const std::vector<uint8_t> swapped = WriteStruct<true>(avatar);
    const TypeTree tree = GenerateTypeTree(avatar);
    // The three readers start with a name other than the original's. Since the bytes written again
    // must equal the original's, the name has to come from the data as well.
    Avatar& native = NewAvatar("Read");
    Avatar& fromSwapped = NewAvatar("Read");
    Avatar& safe = NewAvatar("Read");
    EXPECT_EQ(bytes.size(), ReadObject(bytes, native));
    // The swapped form holds the same data in the other byte order. Its length must be consumed in
    // full, and the avatar it yields must then write the native bytes.
    EXPECT_EQ(swapped.size(), ReadObject<true>(swapped, fromSwapped));
    ReadObjectSafe(tree, bytes, safe);
    for (Avatar* read : {&native, &fromSwapped, &safe})
    {
        ASSERT_TRUE(read->IsValid());
        EXPECT_EQ(bytes, WriteObject(*read));
        EXPECT_EQ(tos, read->GetTOS());
        EXPECT_EQ(avatar.GetAvatarSize(), read->GetAvatarSize());
    }
    firstNode.Clear();
    secondNode.Clear();
}

TEST_F(AvatarAssetTest, ADamagedStoredConstantIsDroppedWithOneError)
{
    HumanAvatarSource human;
    Avatar& avatar = NewAvatar("Broken");
    avatar.SetAsset(human.constant, Avatar::TOSMap());
    // Damaged after SetAsset, in the avatar's own copy, and written out as it stands. The index
    // 1000 points far beyond the rig's 55 nodes, so using it would read outside the skeleton.
    avatar.GetAsset()->m_Human->m_HumanBoneIndex[kinetra::human::kHead] = 1000;
    const std::vector<uint8_t> bytes = WriteObject(avatar);
    Avatar& read = NewAvatar("Read");
    LogCapture log;
    ReadObject(bytes, read);
    EXPECT_FALSE(read.IsValid());
    // The message names 'Broken', the stored name, and not 'Read', so the name has been taken over
    // by the time the constant is judged. It must appear exactly once.
    EXPECT_EQ(1, log.Count("The Avatar 'Broken' holds a damaged avatar constant; it is not used."));
    EXPECT_TRUE(log.AllModesAre(kLogModeError));
}

TEST_F(AvatarAssetTest, CheckConsistencyRebuildsAHumanNodeMapOfTheWrongLength)
{
    HumanAvatarSource human;
    Avatar& avatar = NewAvatar();
    avatar.SetAsset(human.constant, Avatar::TOSMap());
    AvatarConstant* constant = avatar.GetAsset();
    const uint32_t nodes = constant->m_Human->m_Skeleton->m_Count;
    // The map needs one entry for each node of the human skeleton, so a count of 3 cannot be right
    // and makes CheckConsistency build it anew.
    constant->m_HumanSkeletonIndexCount = 3;
    avatar.CheckConsistency();
    // Asserted, not just expected: the loop below indexes the map up to nodes and would run past a
    // map that is still too short.
    ASSERT_EQ(nodes, constant->m_HumanSkeletonIndexCount);
    std::vector<int32_t> expected(nodes, 0);
    kinetra::skeleton::SkeletonBuildIndexArray(expected.data(), constant->m_Human->m_Skeleton.Get(),
                                               constant->m_AvatarSkeleton.Get());
    for (uint32_t i = 0; i < nodes; ++i)
        EXPECT_EQ(expected[i], constant->m_HumanSkeletonIndexArray[i]) << i;
}

TEST_F(AvatarAssetTest, AStoredTableWithARepeatedKeyKeepsTheFirstPath)
{
    GenericAvatarSource generic;
    Avatar& avatar = NewAvatar();
    Avatar::TOSMap tos;
    tos[5] = "first";
    tos[6] = "other";
    avatar.SetAsset(generic.constant, tos);
    std::vector<uint8_t> bytes = WriteObject(avatar);
    // The second entry's key (6, then the path's length 5) becomes 5.
    const uint8_t pattern[8] = {6, 0, 0, 0, 5, 0, 0, 0};
    bool patched = false;
    for (size_t i = 0; i + 8 <= bytes.size() && !patched; ++i)
    {
        // The path is compared along with key and length, so the match is the table's second entry
        // and not some other place where the same eight bytes occur. Replacing the lowest byte of
        // the key is enough to turn 6 into 5.
        if (std::memcmp(bytes.data() + i, pattern, 8) == 0 && std::memcmp(bytes.data() + i + 8, "other", 5) == 0)
        {
            bytes[i] = 5;
            patched = true;
        }
    }
    // Without the patch the table would hold two different keys, and the test would say nothing
    // about repeated ones.
    ASSERT_TRUE(patched);
    Avatar& read = NewAvatar("Read");
    ReadObject(bytes, read);
    ASSERT_EQ(1u, read.GetTOS().size());
    EXPECT_EQ("first", read.GetTOS().at(5));
}

void* AvatarRefuseLarge(size_t size, size_t align, MemLabelIdentifier label)
{
    // Requests up to 8192 bytes are still served, so only a large one such as the avatar's image
    // fails and smaller allocations go on as usual.
    return size > 8192 ? nullptr : malloc_internal(size, (int)align, label, 0, __FILE__, __LINE__);
}
void AvatarFreeBlock(void* ptr, MemLabelIdentifier label)
{
    free_alloc_internal(ptr, label);
}

TEST_F(AvatarAssetTest, AnImageThatCannotBeHadLeavesNoConstantButItsSizeAndUsersAreTold)
{
    HumanAvatarSource human;
    Avatar& avatar = NewAvatar();
    Orvel::GameObject& user = NewGameObjectWith({kAvatarReceiverClass});
    UserListNode node(user.QueryComponentImplementation(kAvatarReceiverClass));
    avatar.GetObjectUsers().AddUser(node);
    const kinetra::memory::EngineAllocatorHooks refusing = {&AvatarRefuseLarge, &AvatarFreeBlock};
    // In force for SetAsset alone. The hooks are taken by pointer to a local, and the default must
    // be back before other code allocates or this function ends.
    kinetra::memory::SetEngineAllocatorHooks(&refusing);
    avatar.SetAsset(human.constant, Avatar::TOSMap());
    kinetra::memory::SetEngineAllocatorHooks(nullptr);
    EXPECT_FALSE(avatar.IsValid());
    // The size is kept although the image was not. Being above 8192, it also confirms that the
    // refusal really was triggered.
    EXPECT_GT(avatar.GetAvatarSize(), 8192u);
    EXPECT_EQ(1, s_AvatarMessages);
    node.Clear();
}

/// The stored layout of an avatar whose constant names its first two fields the old way.
struct OldNamedAvatarConstant
{
    kinetra::OffsetPtr<kinetra::skeleton::Skeleton> m_Skeleton;
    kinetra::OffsetPtr<kinetra::skeleton::SkeletonPose> m_SkeletonPose;
    // Takes the name of the real type, so that the generated tree looks like that of a stored
    // avatar constant and differs only in the field names.
    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
    }
};
struct OldNamedAvatarLayout
{
    OrvelStr m_Name = "Old";
    // Left at 0 although the constant is not empty. The avatar read from this layout must be valid
    // all the same.
    uint32_t m_AvatarSize = 0;
    OldNamedAvatarConstant m_Avatar;
    Avatar::TOSMap m_TOS;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        transfer.Transfer(m_Avatar, "m_Avatar");
        transfer.Transfer(m_TOS, "m_TOS");
    }
};

TEST_F(AvatarAssetTest, StoredOldFieldNamesFillTheAvatarSkeletonAndItsPose)
{
    GenericAvatarSource generic;
    OldNamedAvatarLayout layout;
    // Points at the source's objects without copying them, so the source has to live until the
    // layout has been written.
    layout.m_Avatar.m_Skeleton = generic.skeleton;
    layout.m_Avatar.m_SkeletonPose = generic.pose;
    layout.m_TOS[1001] = "Shoulder";
    const TypeTree tree = GenerateStoredTypeTree(layout, "Avatar");
    const std::vector<uint8_t> bytes = WriteStruct(layout);
    Avatar& read = NewAvatar("Read");
    // Goes through the safe reader because it matches fields by the names in the tree. That is
    // what allows m_Skeleton and m_SkeletonPose to land in m_AvatarSkeleton and
    // m_AvatarSkeletonPose.
    ReadObjectSafe(tree, bytes, read);
    ASSERT_TRUE(read.IsValid());
    ASSERT_FALSE(read.GetAsset()->m_AvatarSkeleton.IsNull());
    EXPECT_EQ(4u, read.GetAsset()->m_AvatarSkeleton->m_Count);
    // The last node's identifier, 1000 + 3, shows that the array contents came across and not only
    // the count.
    EXPECT_EQ(1003u, read.GetAsset()->m_AvatarSkeleton->m_ID[3]);
    ASSERT_FALSE(read.GetAsset()->m_AvatarSkeletonPose.IsNull());
    EXPECT_EQ(4u, read.GetAsset()->m_AvatarSkeletonPose->m_Count);
    EXPECT_EQ("Shoulder", read.GetTOS().at(1001));
}
}
