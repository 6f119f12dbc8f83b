/*
 * Builds avatars from small transform rigs made in memory and checks the resulting skeletons,
 * poses, error texts and limits, then drives human poses and hierarchy stripping with those
 * avatars. One fixture supplies the rigs and build options; two derived fixtures add a ready human
 * avatar and a generic character. Each test makes its rig first, builds an avatar from it, and
 * only then binds a handler or strips transforms, because those later steps read the built
 * constant. Node indices are written out literally and follow the depth-first order of the rig, so
 * adding or reordering a rig's transforms shifts the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanPoseHandler.h"
#include "Runtime/Animation/HumanTrait.h"
#include "Runtime/Animation/Tests/HumanRigFixture.h"
#include "Runtime/Animation/TransformHierarchyOptimization.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/AvatarConstant.h"
#include "Runtime/Animation/kinetra/Human.h"
#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformPath.h"

namespace
{
using Orvel::GameObject;
using kinetra::processCRC32;

// Shared base of the tests. Every helper creates its objects through the inherited test support,
// so a rig and its avatars belong to one test, and nothing is carried from one test to the next.
class AvatarBuilderTest : public GameObjectTest
{
protected:
    // Parents first and sets the position afterwards, so the given vector ends up as the value
    // local to the parent.
    Transform& Child(const char* name, Transform& parent, const Vector3f& position)
    {
        Transform& child = NewGameObject(name).GetComponentTransform();
        child.SetParent(&parent, Transform::kKeepLocalPose);
        child.SetLocalPosition(position);
        return child;
    }
    // Returns a new avatar that holds no built data yet. Tests that expect a failed build rely on
    // this when they check that IsValid() is still false.
    Avatar& NewAvatar()
    {
        Avatar* avatar = NewObject<Avatar>(ClassTraits_Avatar::kClassID);
        avatar->SetName("Built");
        return *avatar;
    }

    /// Root/Shoulder/Arm/Hand/Finger with distinct local values.
    GameObject& GenericRig()
    {
        GameObject& root = NewGameObject("Root");
        Transform& shoulder = Child("Shoulder", root.GetComponentTransform(), Vector3f(0, 1, 0));
        // A turn of 0.5 rad about z, since a quaternion holds half the angle. Its w is cos(0.25),
        // about 0.969, which lets a test tell this pose from identity, where w is 1.
        shoulder.SetLocalRotation(Quaternionf(0, 0, std::sin(0.25f), std::cos(0.25f)));
        Transform& arm = Child("Arm", shoulder, Vector3f(0.5f, 0, 0));
        Transform& hand = Child("Hand", arm, Vector3f(0.4f, 0, 0));
        Child("Finger", hand, Vector3f(0.1f, 0, 0));
        // Added after the Shoulder branch, so depth-first order gives it index 5 although its
        // parent is node 0. This is the one place in the rig where a node's parent is not the node
        // just before it.
        Child("Other", root.GetComponentTransform(), Vector3f(0, 0, 2));
        return root;
    }

    /// The human rig of HumanRigFixture.h below a new "Root".
    GameObject& HumanRig(HumanDescription& description, bool fingers = false)
    {
        GameObject& root = NewGameObject("Root");
        // The lambda gives the free function access to the protected Child(), so the rig's
        // transforms are created and parented like those of the other rigs. The description is
        // filled along with them, and callers use its human bones afterwards.
        MakeHumanRig(root.GetComponentTransform(), description,
                     [this](const char* name, Transform& parent, const Vector3f& position) -> Transform& {
                         return Child(name, parent, position);
                     },
                     fingers);
        return root;
    }

    // Options for a human build. With filter on, the description's skeleton bones decide which
    // transforms may take part, and a missing one makes the build fail with a message.
    static AvatarBuilder::Options Humanoid(bool filter = false)
    {
        AvatarBuilder::Options options;
        options.avatarType = kHumanoid;
        // The transforms' current values are the reference pose.
        options.readTransform = true;
        options.useSkeletonFilter = filter;
        return options;
    }

    // Linear search by human bone name. It gives -1 for an unknown name, so check the result
    // before using it as an array index.
    static int BoneIndex(const char* name)
    {
        for (int bone = 0; bone < HumanTrait::Body::GetBoneCount(); ++bone)
        {
            if (HumanTrait::Body::GetBoneName(bone) == name)
                return bone;
        }
        return -1;
    }
};
}

// Checks a build without human data on the six-node generic rig: node order, parent links, both
// hash tables, the hash-to-path map and the two poses.
TEST_F(AvatarBuilderTest, GenericBuildMapsPathsPosesAndNames)
{
    GameObject& root = GenericRig();
    Avatar& avatar = NewAvatar();
    HumanDescription description;
    // BuildAvatar reports through its return value: an empty string means success, anything else
    // is the error text. ASSERT is needed here because the lines below dereference the built
    // constant.
    ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, description, AvatarBuilder::Options()));
    ASSERT_TRUE(avatar.IsValid());
    const kinetra::animation::AvatarConstant& constant = *avatar.GetAsset();
    EXPECT_TRUE(kinetra::animation::ValidateAvatarConstant(&constant));
    EXPECT_TRUE(constant.m_Human.IsNull());
    EXPECT_EQ(-1, constant.m_RootMotionBoneIndex);
    const kinetra::skeleton::Skeleton& skeleton = *constant.m_AvatarSkeleton;
    // Paths in depth-first order, relative to the root. Skeleton IDs are hashes of these whole
    // paths, while the name table hashes just the last part, so "Shoulder/Arm" and "Arm" both
    // belong to node 2.
    const char* paths[] = {"", "Shoulder", "Shoulder/Arm", "Shoulder/Arm/Hand", "Shoulder/Arm/Hand/Finger", "Other"};
    const char* names[] = {"", "Shoulder", "Arm", "Hand", "Finger", "Other"};
    // Parent index per node, -1 for the root. Finger (4) hangs on Hand (3), while Other (5) goes
    // back to node 0.
    const int parents[] = {-1, 0, 1, 2, 3, 0};
    ASSERT_EQ(6u, skeleton.m_Count);
    ASSERT_EQ(6u, constant.m_SkeletonNameIDCount);
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(processCRC32(paths[i]), skeleton.m_ID[i]);
        EXPECT_EQ(processCRC32(names[i]), constant.m_SkeletonNameIDArray[i]);
        EXPECT_EQ(parents[i], skeleton.m_Node[i].m_ParentId);
        EXPECT_EQ(OrvelStr(paths[i]), avatar.GetTOS().at(skeleton.m_ID[i]));
        // The skeleton pose starts at identity; the default pose holds the transforms' values.
        const math::trsX& x = constant.m_AvatarSkeletonPose->m_X[i];
        // Node 1 makes this check count: Shoulder stands at y = 1 with w near 0.969, yet its
        // skeleton pose must read 0 and 1 because these options do not read the transforms.
        EXPECT_EQ(0.0f, x.t.y);
        EXPECT_EQ(1.0f, x.q.w);
    }
    EXPECT_EQ(0u, skeleton.m_ID[0]);
    EXPECT_EQ(1.0f, constant.m_DefaultPose->m_X[1].t.y);
    EXPECT_FLOAT_EQ(std::cos(0.25f), constant.m_DefaultPose->m_X[1].q.w);
    EXPECT_EQ(2.0f, constant.m_DefaultPose->m_X[5].t.z);
}

// Three separate builds on the same rig, each with its own avatar: an unknown root motion bone, a
// known one, and skeleton bones that override single nodes.
TEST_F(AvatarBuilderTest, GenericRootMotionAndSkeletonBones)
{
    GameObject& root = GenericRig();
    {
        Avatar& avatar = NewAvatar();
        HumanDescription description;
        // No transform of the rig has this name, so the build must stop with a message naming both
        // the root and the bone, and leave the new avatar invalid.
        description.m_RootMotionBoneName = "Tail";
        EXPECT_EQ(OrvelStr("AvatarBuilder 'Root': Cannot find root motion transform 'Tail'"),
                  AvatarBuilder::BuildAvatar(avatar, root, false, description, AvatarBuilder::Options()));
        EXPECT_FALSE(avatar.IsValid());
    }
    {
        Avatar& avatar = NewAvatar();
        HumanDescription description;
        description.m_RootMotionBoneName = "Hand"; // depth 3
        ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, description, AvatarBuilder::Options()));
        const kinetra::animation::AvatarConstant& constant = *avatar.GetAsset();
        // Depth-first numbering gives Root 0, Shoulder 1, Arm 2, Hand 3.
        EXPECT_EQ(3, constant.m_RootMotionBoneIndex);
        ASSERT_FALSE(constant.m_RootMotionSkeleton.IsNull());
        const kinetra::skeleton::Skeleton& motion = *constant.m_RootMotionSkeleton;
        // The root motion skeleton is the chain from the root down to the chosen bone, inclusive:
        // Root, Shoulder, Arm, Hand. Finger lies below the bone and Other beside the chain, so
        // neither is in it.
        ASSERT_EQ(4u, motion.m_Count);
        for (int32_t i = 0; i < 4; ++i)
        {
            // A plain chain, so the parents are -1, 0, 1, 2. The IDs can be compared index by
            // index because this chain also fills the first four places of the avatar skeleton.
            EXPECT_EQ(i - 1, motion.m_Node[i].m_ParentId);
            EXPECT_EQ(constant.m_AvatarSkeleton->m_ID[i], motion.m_ID[i]);
        }
    }
    {
        // The first skeleton bone sets node 0 only under entry 0's name; a
        // later bone of the root's name never sets node 0.
        Avatar& avatar = NewAvatar();
        HumanDescription description;
        SkeletonBone first;
        first.m_Name = "NotRoot";
        // The three entries use different values, 9, 7 and 5, on purpose: the number found in a
        // node tells which entry wrote it.
        first.m_Position = Vector3f(9, 9, 9);
        SkeletonBone arm;
        arm.m_Name = "Arm";
        arm.m_Position = Vector3f(0, 0, 7);
        SkeletonBone rootAgain;
        rootAgain.m_Name = "Root";
        rootAgain.m_Position = Vector3f(5, 5, 5);
        // The order matters. Entry 0 gets special treatment for the root node, so "Root" in third
        // place must not have the same effect as "Root" in first place.
        description.m_SkeletonBones = {first, arm, rootAgain};
        AvatarBuilder::Options options;
        options.readTransform = true;
        ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, description, options));
        const kinetra::skeleton::SkeletonPose& pose = *avatar.GetAsset()->m_AvatarSkeletonPose;
        // Neither 9 nor 5 has arrived here: entry 0 has a name other than the root's, and the
        // entry with the root's name is not the first.
        EXPECT_EQ(0.0f, pose.m_X[0].t.x);
        // Arm is node 2 and takes its position from the description, although readTransform is on;
        // its transform has z = 0. Listed bones win over the transform's own values.
        EXPECT_EQ(7.0f, pose.m_X[2].t.z);
        EXPECT_EQ(1.0f, pose.m_X[1].t.y); // read from the transform
        // With just the name of entry 0 changed, the same avatar is built again and node 0 now
        // takes the 9. This also shows that a second successful build replaces the first one's
        // data.
        description.m_SkeletonBones[0].m_Name = "Root";
        ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, description, options));
        EXPECT_EQ(9.0f, avatar.GetAsset()->m_AvatarSkeletonPose->m_X[0].t.x);
    }
}

// Covers the description errors: a missing required bone, found through a full build, and
// duplicate entries, found by calling the validity check directly. The texts are compared in full,
// so changing any wording breaks this test.
TEST_F(AvatarBuilderTest, DescriptionChecksComeFirstAndCopyTheMessagesExactly)
{
    HumanDescription description;
    GameObject& root = HumanRig(description);
    {
        HumanDescription noHips = description;
        // The first human bone of the rig's description is the hips, as the expected message
        // shows. Erasing from a copy leaves the description intact for the cases below.
        noHips.m_HumanBones.erase(noHips.m_HumanBones.begin());
        Avatar& avatar = NewAvatar();
        EXPECT_EQ(OrvelStr("AvatarBuilder 'Root': Required human bone 'Hips' not found"),
                  AvatarBuilder::BuildAvatar(avatar, root, false, noHips, Humanoid()));
        EXPECT_FALSE(avatar.IsValid());
    }
    // One row is two human bones appended in order to a valid description, plus the message
    // expected. Rows reuse either the human name or the transform name, since each has its own
    // duplicate error.
    struct Case
    {
        const char* firstBone;
        const char* firstHuman;
        const char* secondBone;
        const char* secondHuman;
        const char* message;
    } cases[] = {
        {"", "Neck", "B", "Neck", ""},
        {"A", "Neck", "B", "Neck", "Found duplicate human bone 'Neck' with transform 'B' and 'A'"},
        {"A", "Neck", "A", "Jaw", "Found duplicate transform 'A' for human bone 'Jaw' and 'Neck'"},
    };
    for (const Case& c : cases)
    {
        HumanDescription copy = description;
        HumanBone first((OrvelStr(c.firstHuman)));
        first.m_BoneName = c.firstBone;
        HumanBone second((OrvelStr(c.secondHuman)));
        second.m_BoneName = c.secondBone;
        copy.m_HumanBones.push_back(first);
        copy.m_HumanBones.push_back(second);
        OrvelStr message;
        // The expected text doubles as the expected verdict: a row with an empty message must be
        // accepted, any other refused. In the duplicate texts the later entry comes first, hence
        // 'B' and 'A' for bones added as A, then B.
        EXPECT_EQ(c.message[0] == 0, AvatarBuilder::IsValidHumanDescription(copy, message)) << c.message;
        EXPECT_EQ(OrvelStr(c.message), message);
    }
}

// Walks through the filter's complaints one at a time: each addition to the list settles one error
// and brings up the next, until the build succeeds. The steps share one list, so their order is
// part of the test.
TEST_F(AvatarBuilderTest, SkeletonFilterMustKeepTheHipsParentAndEveryIntermediateTransform)
{
    HumanDescription description;
    GameObject& root = HumanRig(description);
    // Starts with the root and the mapped human bones. Armature and SpineTwist are not human bones
    // but sit between listed transforms, so they are what is still lacking.
    std::vector<OrvelStr> listed = {"Root"};
    for (const HumanBone& bone : description.m_HumanBones)
        listed.push_back(bone.m_BoneName);
    // Builds a new avatar from a copy of the description with the given names as skeleton bones,
    // and returns the build's message. The names alone matter here; the bones' pose values stay at
    // their defaults.
    auto build = [&](const std::vector<OrvelStr>& names) {
        HumanDescription filtered = description;
        for (const OrvelStr& name : names)
        {
            SkeletonBone bone;
            bone.m_Name = name;
            filtered.m_SkeletonBones.push_back(bone);
        }
        Avatar& avatar = NewAvatar();
        return AvatarBuilder::BuildAvatar(avatar, root, false, filtered, Humanoid(true));
    };
    EXPECT_EQ(OrvelStr("AvatarBuilder 'Root': Hips bone parent 'Armature' must be included in the HumanDescription "
                       "Skeleton"),
              build(listed));
    // Settles the hips' parent. The build now gets as far as the spine, whose parent SpineTwist is
    // not listed either.
    listed.push_back("Armature");
    EXPECT_EQ(OrvelStr("AvatarBuilder 'Root': Transform 'B_Spine' parent 'SpineTwist' must be included in the "
                       "HumanDescription Skeleton"),
              build(listed));
    listed.push_back("SpineTwist");
    EXPECT_EQ(OrvelStr(), build(listed));
    // Drops "Root", the first entry, from a list that has just built successfully, so the missing
    // root is the sole cause of the next error.
    listed.erase(listed.begin());
    EXPECT_EQ(OrvelStr("AvatarBuilder 'Root': Root transform 'Root' must be included in the HumanDescription "
                       "Skeleton"),
              build(listed));
}

// Covers how a human build picks transforms for bones, applies custom joint limits, and handles
// memory on both success and failure.
TEST_F(AvatarBuilderTest, HumanoidBuildMapsBonesLimitsAndLeavesNoBuildMemory)
{
    HumanDescription description;
    GameObject& root = HumanRig(description);
    // A second transform of the left hand's name, later in depth-first order.
    Transform* leftHand = FindTransformWithName(&root.GetComponentTransform(), "B_LeftHand");
    ASSERT_NE(nullptr, leftHand);
    // Added after leftHand was looked up, so that pointer still means the first, outer transform
    // of this name.
    Child("B_LeftHand", *leftHand, Vector3f(-0.05f, 0, 0));
    const int spine = BoneIndex("Spine");
    const int head = BoneIndex("Head");
    ASSERT_GE(spine, 0);
    ASSERT_GE(head, 0);
    for (HumanBone& bone : description.m_HumanBones)
    {
        if (bone.m_HumanName == "Spine")
        {
            // Limits are given in degrees here, and the built constant stores them in radians. The
            // range is uneven so that swapped ends would show.
            bone.m_Limit.m_Min = Vector3f(-30, -30, -30);
            bone.m_Limit.m_Max = Vector3f(45, 45, 45);
            bone.m_Limit.m_Modified = true;
        }
    }

    // Baseline avatar for the limit checks. Its description carries the same -30 and 45 but with
    // the modified flag off, so the numbers must be ignored and the default range kept.
    Avatar& plain = NewAvatar();
    HumanDescription unmodified = description;
    for (HumanBone& bone : unmodified.m_HumanBones)
        bone.m_Limit.m_Modified = false;
    ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(plain, root, false, unmodified, Humanoid()));

    Avatar& avatar = NewAvatar();
    size_t live = 0;
    {
        // The recorder lives just for this scope, so the earlier build of the plain avatar is not
        // counted. Allocations minus frees gives what the build left behind.
        kinetra::test::RecordingEngineAllocator engine;
        ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, description, Humanoid()));
        // What is left is the avatar's own copy of the constant.
        live = engine.allocations.size() - engine.frees.size();
    }
    EXPECT_EQ(1u, live);
    {
        kinetra::test::RecordingEngineAllocator engine;
        HumanDescription broken = description;
        // Without the hips the build fails. Every allocation made on the way to the error must be
        // released again, and the avatar must keep the data of its earlier build.
        broken.m_HumanBones.erase(broken.m_HumanBones.begin());
        EXPECT_NE(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, broken, Humanoid()));
        EXPECT_EQ(engine.allocations.size(), engine.frees.size());
        EXPECT_TRUE(avatar.IsValid()); // untouched by the failed build
    }

    const kinetra::animation::AvatarConstant& constant = *avatar.GetAsset();
    EXPECT_TRUE(kinetra::animation::ValidateAvatarConstant(&constant));
    ASSERT_FALSE(constant.m_Human.IsNull());
    const kinetra::human::Human& human = *constant.m_Human;
    const kinetra::skeleton::Skeleton& humanSkeleton = *human.m_Skeleton;
    // The human skeleton starts at the hips' parent and not at the rig's root. Root is avatar node
    // 0 and Armature node 1, so human node 0 carries the ID of avatar node 1.
    EXPECT_EQ(constant.m_AvatarSkeleton->m_ID[1], humanSkeleton.m_ID[0]); // the hips' parent, Armature
    const int leftHandBone = BoneIndex("LeftHand");
    // Maps a human bone to its node in the human skeleton, which is numbered separately from the
    // avatar skeleton. A negative value must not be used as an index.
    const int32_t handNode = human.m_HumanBoneIndex[leftHandBone];
    ASSERT_GE(handNode, 0);
    // The path of the added inner transform: the outer hand's path with one more "/B_LeftHand".
    // Its hash on the hand node proves that, of two transforms with the same name, the one later
    // in depth-first order is mapped.
    const uint32_t laterPath = processCRC32((std::string(CalculateTransformPath(*leftHand, &root.GetComponentTransform())) +
                                             "/B_LeftHand").c_str());
    EXPECT_EQ(laterPath, humanSkeleton.m_ID[handNode]);

    // Follows the bone to its human node, then to the node's axes entry, then to the limit. There
    // are no range checks on the way, so pass only bones that are present and have axes.
    auto limitOf = [](const kinetra::animation::AvatarConstant& c, int bone) {
        const kinetra::skeleton::Skeleton& s = *c.m_Human->m_Skeleton;
        return s.m_AxesArray[s.m_Node[c.m_Human->m_HumanBoneIndex[bone]].m_AxesId].m_Limit;
    };
    const math::Limit modified = limitOf(constant, spine);
    // Degrees to radians: -30 * 0.017453292 is about -0.5236, and 45 becomes about 0.7854. This
    // line compares exactly; the next two allow for float rounding.
    EXPECT_EQ(-30.0f * 0.017453292f, modified.m_Min.x);
    EXPECT_FLOAT_EQ(-0.5235988f, modified.m_Min.y);
    EXPECT_FLOAT_EQ(0.7853982f, modified.m_Max.z);
    EXPECT_EQ(0.0f, modified.m_Max.w);
    const math::Limit kept = limitOf(*plain.GetAsset(), spine);
    // The two avatars differ just in the spine's flag, so the spine limits must differ while those
    // of the unflagged head stay identical.
    EXPECT_NE(modified.m_Min.x, kept.m_Min.x);
    EXPECT_EQ(limitOf(*plain.GetAsset(), head).m_Min.x, limitOf(constant, head).m_Min.x);
}

// Checks the comparison between a rig and its built reference pose, first matching, then with one
// wrong position, then with one wrong rotation. Afterwards it covers the helpers that collect and
// trim lists of transforms.
TEST_F(AvatarBuilderTest, PoseMatchAndLeafRemoval)
{
    HumanDescription description;
    GameObject& root = HumanRig(description);
    Avatar& avatar = NewAvatar();
    ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, description, Humanoid()));
    AvatarBuilder::NamedTransforms transforms;
    // Collects the rig's transforms together with their names for the comparisons below. Since the
    // avatar was built from the transforms' current values, nothing has moved yet and the first
    // comparison must succeed without messages.
    ASSERT_EQ(OrvelStr(), AvatarBuilder::GenerateAvatarMap(root, transforms, description, kHumanoid, false));
    const kinetra::animation::AvatarConstant& constant = *avatar.GetAsset();

    OrvelStr positions, rotations;
    EXPECT_TRUE(AvatarBuilder::TPoseMatch(constant, transforms, positions, rotations));
    EXPECT_TRUE(positions.empty());
    EXPECT_TRUE(rotations.empty());

    // The transform used here is B_Head. It is moved first, and serves further down as the start
    // of the list for leaf removal.
    Transform* chest = FindTransformWithName(&root.GetComponentTransform(), "B_Head");
    ASSERT_NE(nullptr, chest);
    const Vector3f before = chest->GetLocalPosition();
    const float d = 0.01f;
    chest->SetLocalPosition(before + Vector3f(d, 0, 0));
    EXPECT_FALSE(AvatarBuilder::TPoseMatch(constant, transforms, positions, rotations));
    char expected[128];
    // The error is reported in thousandths and divided by the human's scale: a shift of 0.01 with
    // a scale of 1 would read 10 mm. The text is built with the same format, so digits and line
    // break must agree.
    snprintf(expected, sizeof(expected), "\t'B_Head' : position error = %f mm\n", 1000.0f * d / constant.m_Human->m_Scale);
    EXPECT_EQ(OrvelStr(expected), positions);
    EXPECT_TRUE(rotations.empty());
    // Put back before the next check, otherwise the position error would still be there when just
    // a rotation is expected.
    chest->SetLocalPosition(before);

    Transform* twist = FindTransformWithName(&root.GetComponentTransform(), "SpineTwist");
    ASSERT_NE(nullptr, twist);
    // Five degrees in radians, used as the half angle of the quaternion, so the transform turns by
    // 10 degrees about y. That is the value expected in the message.
    const float half = 5.0f * 0.017453292f;
    twist->SetLocalRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    // Still holds the line about B_Head from the previous comparison; without clearing it, the
    // emptiness check below would say nothing about this call.
    positions.clear();
    EXPECT_FALSE(AvatarBuilder::TPoseMatch(constant, transforms, positions, rotations));
    EXPECT_TRUE(positions.empty());
    float degrees = 0.0f;
    // The angle is read back out of the text instead of comparing strings, because recovering it
    // from a quaternion costs some precision. A result of 1 means the name matched and one number
    // was parsed.
    ASSERT_EQ(1, sscanf(rotations.c_str(), "\t'SpineTwist' : rotation error = %f deg\n", &degrees)) << rotations;
    EXPECT_NEAR(10.0f, degrees, 0.05f);

    // Two non-human transforms below the head: one leaf per pass.
    Transform& extraA = Child("ExtraA", *chest, Vector3f(0, 0.1f, 0));
    Child("ExtraB", extraA, Vector3f(0, 0.1f, 0));
    AvatarBuilder::NamedTransforms all;
    AvatarBuilder::GetAllChildren(*chest, all, AvatarBuilder::Names());
    // The starting transform is part of its own list: B_Head, ExtraA and ExtraB.
    ASSERT_EQ(3u, all.size());
    // The first pass can take just ExtraB, since ExtraA still has a child in the list. The second
    // takes ExtraA. The third finds B_Head alone, a human bone, removes nothing and returns false,
    // so the return value can serve as the condition of a loop.
    EXPECT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(all, description));
    EXPECT_EQ(2u, all.size());
    EXPECT_TRUE(AvatarBuilder::RemoveAllNoneHumanLeaf(all, description));
    EXPECT_EQ(1u, all.size());
    EXPECT_FALSE(AvatarBuilder::RemoveAllNoneHumanLeaf(all, description));
    EXPECT_EQ(OrvelStr("B_Head"), all[0].name);

    AvatarBuilder::NamedTransforms parents;
    // The list runs from the top down, with Root in front and ExtraA itself at the end.
    AvatarBuilder::GetAllParent(extraA, parents, AvatarBuilder::Names(), true);
    ASSERT_FALSE(parents.empty());
    EXPECT_EQ(OrvelStr("Root"), parents.front().name);
    EXPECT_EQ(OrvelStr(""), parents.front().path);
    EXPECT_EQ(OrvelStr("ExtraA"), parents.back().name);
}

namespace
{
// Adds a ready human avatar to the rigs. The handler reads that avatar and reads or writes the
// transforms of the rig, so both must exist before a handler is created.
class HumanPoseHandlerTest : public AvatarBuilderTest
{
protected:
    // Uses EXPECT because a fatal gtest assertion can only stand in a function returning void.
    // After a failed build the avatar is therefore still returned, and the calling test goes on.
    Avatar& BuiltHuman(GameObject& root, const HumanDescription& description)
    {
        Avatar& avatar = NewAvatar();
        EXPECT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(avatar, root, false, description, Humanoid()));
        return avatar;
    }
};
}

// Reads a pose, changes one muscle, writes it back and reads again. On the way it checks the size
// of the exchanged array, the reset of transforms that are not human bones, and that the root is
// never written.
TEST_F(HumanPoseHandlerTest, SetPoseResetsNonHumanTransformsAndNeverMovesTheRoot)
{
    HumanDescription description;
    GameObject& root = HumanRig(description);
    Avatar& avatar = BuiltHuman(root, description);
    Transform& rootTransform = root.GetComponentTransform();
    Transform* armature = FindTransformWithName(&rootTransform, "Armature");
    Transform* hips = FindTransformWithName(&rootTransform, "B_Hips");
    ASSERT_NE(nullptr, armature);
    ASSERT_NE(nullptr, hips);

    HumanPoseHandler handler(&avatar, &rootTransform);
    ASSERT_TRUE(handler.IsBound());
    // Ten floats longer than the 60 that are exchanged, all set to a marker value. Indices 0 to 59
    // must change on reading, and 60 to 69 must keep the marker, which would expose a write past
    // the end.
    std::vector<float> muscles(70, -123.0f);
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    ASSERT_TRUE(handler.GetHumanPose(bodyPosition, bodyRotation, muscles.data()));
    for (size_t i = 0; i < 70; ++i)
    {
        const bool exchanged = i < 60;
        EXPECT_EQ(exchanged, muscles[i] != -123.0f) << i;
    }

    // A muscle of a present bone survives the round trip.
    int dof = -1;
    const int arm = BoneIndex("LeftUpperArm");
    // The table holds three entries per bone, one per axis, and a negative entry means the axis
    // has no muscle. The loop stops at the first usable one; if axis 0 gave -1, axis 1 would be
    // tried.
    for (int axis = 0; axis < 3 && dof < 0; ++axis)
        dof = kinetra::human::Bone2DoF[arm * 3 + axis];
    ASSERT_GE(dof, 0);
    muscles[(size_t)dof] = 0.25f;
    // Moved after the pose was read, so the 4 is unknown to the stored pose. Setting the pose must
    // bring the armature back to its reference position, z = 0.
    armature->SetLocalPosition(Vector3f(0, 0, 4)); // bound, not a human bone
    ASSERT_TRUE(handler.SetHumanPose(bodyPosition, bodyRotation, muscles.data()));
    EXPECT_EQ(Vector3f(0, 0, 0), rootTransform.GetLocalPosition());
    EXPECT_NEAR(0.0f, armature->GetLocalPosition().z, 1e-5f);
    for (size_t i = 60; i < 70; ++i)
        EXPECT_EQ(-123.0f, muscles[i]) << i;

    std::vector<float> again(70, -123.0f);
    Vector3f position2;
    Quaternionf rotation2;
    ASSERT_TRUE(handler.GetHumanPose(position2, rotation2, again.data()));
    // The body position is the centre of mass, which the turned arm moves a little.
    EXPECT_NEAR(bodyPosition.x, position2.x, 5e-3f);
    EXPECT_NEAR(bodyPosition.y, position2.y, 5e-3f);
    EXPECT_NEAR(bodyPosition.z, position2.z, 5e-3f);
    // The changed muscle must come back as 0.25 after passing through the transforms' rotations,
    // hence a tolerance and not an exact comparison.
    EXPECT_NEAR(0.25f, again[(size_t)dof], 1e-3f);
    EXPECT_EQ(-123.0f, again[60]);

    // The body is placed relative to the root's world transform; the root stays.
    const Vector3f hipsAtOrigin = hips->GetPosition();
    rootTransform.SetLocalPosition(Vector3f(1, 2, 3));
    ASSERT_TRUE(handler.SetHumanPose(bodyPosition, bodyRotation, muscles.data()));
    EXPECT_EQ(Vector3f(1, 2, 3), rootTransform.GetLocalPosition());
    const Vector3f moved = hips->GetPosition();
    EXPECT_NEAR(hipsAtOrigin.x + 1.0f, moved.x, 1e-3f);
    EXPECT_NEAR(hipsAtOrigin.y + 2.0f, moved.y, 1e-3f);
    EXPECT_NEAR(hipsAtOrigin.z + 3.0f, moved.z, 1e-3f);
}

// Uses the rig with fingers, as the hand values depend on both hands being present in the built
// human.
TEST_F(HumanPoseHandlerTest, HandValuesRoundTrip)
{
    HumanDescription description;
    GameObject& root = HumanRig(description, true);
    Avatar& avatar = BuiltHuman(root, description);
    ASSERT_TRUE(avatar.GetAsset()->m_Human->m_HasLeftHand);
    ASSERT_TRUE(avatar.GetAsset()->m_Human->m_HasRightHand);
    HumanPoseHandler handler(&avatar, &root.GetComponentTransform());
    std::vector<float> muscles(60, 0.0f);
    Vector3f position;
    Quaternionf rotation;
    ASSERT_TRUE(handler.GetHumanPose(position, rotation, muscles.data()));
    const float written[8] = {0.3f, -0.2f, 0.4f, 0.1f, -0.3f, 0.25f, -0.1f, 0.35f};
    // The hand values are the last eight of the 60, indices 52 to 59. All eight numbers differ, so
    // a swapped pair would be noticed.
    for (int i = 0; i < 8; ++i)
        muscles[(size_t)(52 + i)] = written[i];
    ASSERT_TRUE(handler.SetHumanPose(position, rotation, muscles.data()));
    // Filled with 9, a value that was never written, so a slot the handler fails to fill cannot
    // pass by accident.
    std::vector<float> read(60, 9.0f);
    ASSERT_TRUE(handler.GetHumanPose(position, rotation, read.data()));
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(written[i], read[(size_t)(52 + i)], 1e-3f) << 52 + i;
}

// Moves an object above the root while the root's own local pose stays the same, and expects the
// body position read back to be unchanged.
TEST_F(HumanPoseHandlerTest, BodyPositionIgnoresTheRootsParent)
{
    HumanDescription description;
    GameObject& root = HumanRig(description);
    Avatar& avatar = BuiltHuman(root, description);
    Transform& world = NewGameObject("World").GetComponentTransform();
    root.GetComponentTransform().SetParent(&world, Transform::kKeepLocalPose);
    HumanPoseHandler handler(&avatar, &root.GetComponentTransform());
    std::vector<float> muscles(60, 0.0f);
    Vector3f before, after;
    Quaternionf rotation;
    ASSERT_TRUE(handler.GetHumanPose(before, rotation, muscles.data()));
    // Lifts the whole rig by 5 in world space. If the parent entered the result, y would differ by
    // about that much, far beyond the tolerance.
    world.SetLocalPosition(Vector3f(0, 5, 0));
    ASSERT_TRUE(handler.GetHumanPose(after, rotation, muscles.data()));
    EXPECT_NEAR(before.x, after.x, 1e-5f);
    EXPECT_NEAR(before.y, after.y, 1e-5f);
    EXPECT_NEAR(before.z, after.z, 1e-5f);
}

// A handler may be created from unusable input or lose its avatar later. In each case both calls
// must return false instead of crashing.
TEST_F(HumanPoseHandlerTest, HandlersWithoutAUsableAvatarAnswerFalse)
{
    HumanDescription description;
    GameObject& root = HumanRig(description);
    Transform& rootTransform = root.GetComponentTransform();
    Avatar& generic = NewAvatar();
    // The rig is human, but the build is generic, so the avatar is valid and still has no human
    // data for a handler to use.
    ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(generic, root, false, HumanDescription(), AvatarBuilder::Options()));
    Avatar& empty = NewAvatar();
    std::vector<float> muscles(60, 0.0f);
    // Marker value: after each failed read, x must still be 7, which shows that the output is left
    // alone on failure.
    Vector3f position(7, 7, 7);
    Quaternionf rotation(0, 0, 0, 1);
    struct Case
    {
        Avatar* avatar;
        // Four ways to be unusable: no avatar, no root, an avatar without human data, and an
        // avatar that was never built.
        Transform* root;
    } cases[] = {{nullptr, &rootTransform}, {&generic, nullptr}, {&generic, &rootTransform}, {&empty, &rootTransform}};
    for (const Case& c : cases)
    {
        HumanPoseHandler handler(c.avatar, c.root);
        EXPECT_FALSE(handler.GetHumanPose(position, rotation, muscles.data()));
        EXPECT_FALSE(handler.SetHumanPose(position, rotation, muscles.data()));
        EXPECT_EQ(7.0f, position.x);
    }

    // The avatar changed under the handler, then a handler whose avatar is destroyed.
    Avatar& human = BuiltHuman(root, description);
    HumanPoseHandler changed(&human, &rootTransform);
    ASSERT_TRUE(changed.GetHumanPose(position, rotation, muscles.data()));
    // Rebuilds the bound avatar as a generic one. The handler has already worked with the old
    // human data, so it must notice the change on the next call and not go on with what it had.
    ASSERT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(human, root, false, HumanDescription(), AvatarBuilder::Options()));
    EXPECT_FALSE(changed.GetHumanPose(position, rotation, muscles.data()));
    EXPECT_FALSE(changed.SetHumanPose(position, rotation, muscles.data()));

    Avatar& doomed = BuiltHuman(root, description);
    HumanPoseHandler orphan(&doomed, &rootTransform);
    ASSERT_TRUE(orphan.GetHumanPose(position, rotation, muscles.data()));
    // The handler outlives its avatar here. From this line on, the reference doomed must not be
    // used either.
    DestroySingleObject(&doomed);
    EXPECT_FALSE(orphan.GetHumanPose(position, rotation, muscles.data()));
    EXPECT_FALSE(orphan.SetHumanPose(position, rotation, muscles.data()));
}

namespace
{
// Adds a small generic character and a way to attach objects with a component, since components
// are among the things that decide which transforms survive.
class HierarchyOptimizationTest : public AvatarBuilderTest
{
protected:
    /// Root/Hips/Spine/Chest/Hand and Root/Hips/Tail, built into a generic avatar.
    GameObject& Character(Avatar*& avatar)
    {
        GameObject& root = NewGameObject("Root");
        Transform& hips = Child("Hips", root.GetComponentTransform(), Vector3f(0, 1, 0));
        Transform& spine = Child("Spine", hips, Vector3f(0, 0.2f, 0));
        Transform& chest = Child("Chest", spine, Vector3f(0, 0.2f, 0));
        Child("Hand", chest, Vector3f(0.5f, 0, 0));
        Child("Tail", hips, Vector3f(0, 0, -0.3f));
        // The avatar is handed back through the pointer. It is built while the hierarchy is
        // complete, because its stored default pose is what later restores removed bones.
        avatar = &NewAvatar();
        EXPECT_EQ(OrvelStr(), AvatarBuilder::BuildAvatar(*avatar, root, false, HumanDescription(), AvatarBuilder::Options()));
        return root;
    }
    // Creates a child object with one extra component chosen by class ID. The component is added
    // before parenting, and the returned object is used to reach it.
    GameObject& WithComponent(const char* name, Transform& parent, int classID)
    {
        GameObject& go = NewGameObject(name);
        EXPECT_NE(nullptr, AddComponentUnchecked(go, classID, nullptr, nullptr));
        go.GetComponentTransform().SetParent(&parent, Transform::kKeepLocalPose);
        return go;
    }
};
}

// Flattens the character and then restores it. Three bones survive for different reasons: Chest is
// exposed, Hand carries the weapon, and Tail has a component of its own. Hips and Spine have none
// of these and go.
TEST_F(HierarchyOptimizationTest, OptimisingKeepsWhatIsNeededFlattenedBelowTheRoot)
{
    Avatar* avatar = nullptr;
    GameObject& root = Character(avatar);
    Transform& rootTransform = root.GetComponentTransform();
    Transform* hand = FindTransformWithName(&rootTransform, "Hand");
    Transform* tail = FindTransformWithName(&rootTransform, "Tail");
    Transform* chest = FindTransformWithName(&rootTransform, "Chest");
    Transform* spine = FindTransformWithName(&rootTransform, "Spine");
    GameObject& weapon = WithComponent("Weapon", *hand, 23);           // a MeshRenderer
    EXPECT_NE(nullptr, AddComponentUnchecked(tail->GetGameObject(), 33, nullptr, nullptr)); // a MeshFilter
    GameObject& body = WithComponent("Body", rootTransform, 137);      // a SkinnedMeshRenderer
    // Index 0 is the transform, so the component that was just added is at index 1.
    SkinnedMeshRenderer* skin = static_cast<SkinnedMeshRenderer*>(&body.GetComponentAtIndex(1));
    // The root bone is deliberately one that will be removed, to check where the skinned mesh ends
    // up.
    skin->SetRootBone(PPtr<Transform>(spine));
    // World positions must be taken before optimising: the spine is gone afterwards and its
    // pointer may no longer be followed. The chain gives spine y = 1 + 0.2 = 1.2, and the hand is
    // at (0.5, 1.4, 0).
    const Vector3f spineWorld = spine->GetPosition();
    const Vector3f handWorld = hand->GetPosition();

    const OrvelStr exposed[] = {"Hips/Spine/Chest"};
    ASSERT_TRUE(OptimizeTransformHierarchyOfAvatar(root, *avatar, rootTransform, exposed, 1));
    EXPECT_EQ(nullptr, FindTransformWithName(&rootTransform, "Hips"));
    EXPECT_EQ(nullptr, FindTransformWithName(&rootTransform, "Spine"));
    EXPECT_EQ(chest, FindTransformWithName(&rootTransform, "Chest"));
    // Survivors become direct children of the root, whatever their former depth. The weapon,
    // however, stays below the hand.
    EXPECT_EQ(&rootTransform, chest->GetParent());
    EXPECT_EQ(&rootTransform, hand->GetParent());
    EXPECT_EQ(&rootTransform, tail->GetParent());
    EXPECT_EQ(hand, weapon.GetComponentTransform().GetParent());
    // The hand has a new parent, so its local position must have been recomputed to keep it in
    // place in the world.
    EXPECT_NEAR(handWorld.x, hand->GetPosition().x, 1e-5f);
    EXPECT_NEAR(handWorld.y, hand->GetPosition().y, 1e-5f);
    // The skinned mesh stands at its former root bone and has no bones left.
    EXPECT_NEAR(spineWorld.y, body.GetComponentTransform().GetPosition().y, 1e-5f);
    EXPECT_EQ(0, skin->GetRootBone().GetInstanceID());
    EXPECT_TRUE(skin->GetBones().empty());

    // De-optimising recreates the missing bones in the default pose and reuses the survivors.
    ASSERT_TRUE(DeoptimizeTransformHierarchyOfAvatar(*avatar, rootTransform));
    Transform* hips = FindRelativeTransformWithPath(rootTransform, "Hips", false);
    ASSERT_NE(nullptr, hips);
    Transform* newSpine = FindRelativeTransformWithPath(rootTransform, "Hips/Spine", false);
    ASSERT_NE(nullptr, newSpine);
    // The same objects are expected at their old paths, not copies, so pointers held to the
    // survivors stay valid through both steps.
    EXPECT_EQ(chest, FindRelativeTransformWithPath(rootTransform, "Hips/Spine/Chest", false));
    EXPECT_EQ(hand, FindRelativeTransformWithPath(rootTransform, "Hips/Spine/Chest/Hand", false));
    EXPECT_EQ(tail, FindRelativeTransformWithPath(rootTransform, "Hips/Tail", false));
    EXPECT_EQ(Vector3f(0, 1, 0), hips->GetLocalPosition());
    EXPECT_EQ(Vector3f(0, 0.2f, 0), newSpine->GetLocalPosition());
    // Relative to Chest again. While flattened, the hand's local position was about (0.5, 1.4, 0),
    // so this shows that survivors also return to the default pose.
    EXPECT_EQ(Vector3f(0.5f, 0, 0), hand->GetLocalPosition());
    EXPECT_EQ(hand, weapon.GetComponentTransform().GetParent());
    EXPECT_NEAR(spineWorld.y, body.GetComponentTransform().GetPosition().y, 1e-5f);
    // Hips and Spine were created by the restoring call and not by NewGameObject, so the fixture
    // has to be told about them.
    Track(&hips->GetGameObject());
    Track(&newSpine->GetGameObject());
}

// Removal without flattening: a transform stays if it is a mapped human bone, an exposed path, or
// an ancestor of either.
TEST_F(HierarchyOptimizationTest, RemovalKeepsHumanBonesExposedPathsAndTheirAncestors)
{
    Avatar* avatar = nullptr;
    GameObject& root = Character(avatar);
    Transform& rootTransform = root.GetComponentTransform();
    HumanDescription description;
    // Maps the human bone Jaw to Tail, so Tail is kept for its mapping alone; it is not among the
    // exposed paths.
    HumanBone tail(OrvelStr("Jaw"));
    tail.m_BoneName = "Tail";
    description.m_HumanBones.push_back(tail);
    const OrvelStr exposed[] = {"Hips/Spine"};
    RemoveUnnecessaryTransforms(root, &description, exposed, 1, false);
    // Finding these full paths also shows that Hips was kept as the common ancestor and that the
    // parent links are unchanged.
    EXPECT_NE(nullptr, FindRelativeTransformWithPath(rootTransform, "Hips/Tail", false));
    EXPECT_NE(nullptr, FindRelativeTransformWithPath(rootTransform, "Hips/Spine", false));
    // Chest and Hand lie below the exposed Spine. Exposing a path protects what is above it, not
    // what is below.
    EXPECT_EQ(nullptr, FindTransformWithName(&rootTransform, "Chest"));
    EXPECT_EQ(nullptr, FindTransformWithName(&rootTransform, "Hand"));
}
