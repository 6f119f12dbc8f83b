/*
 * Checks the constant tables for body and hand muscles, bones, names and masses, and the accessors
 * that read them, without building a rig. Lookups are tried at and past their ends, then the
 * bone-to-muscle and muscle-to-bone tables are checked against each other. The last test pins
 * record sizes, offsets and default values, so a change of layout fails here first.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "Runtime/Animation/kinetra/Hand.h"
#include "Runtime/Animation/kinetra/Human.h"

using namespace kinetra;

// An index outside a table must give false or -1 instead of a read past its end.
TEST(KinetraHumanTables, EdgeCasesOfTheAccessors)
{
    struct BoneCase
    {
        uint32_t bone;
        bool required;
    };
    // Bone 23 is the last one, so 24 is the first index past the end, and 0xFFFFFFFF is what -1
    // becomes when unsigned.
    for (const BoneCase& c : {BoneCase{7, true}, BoneCase{8, false}, BoneCase{24, false}, BoneCase{0xFFFFFFFFu, false},
                              BoneCase{10, true}, BoneCase{19, false}})
        EXPECT_EQ(c.required, human::RequiredBone(c.bone)) << c.bone;

    struct Pair
    {
        int32_t a, b, expected;
    };
    // Axes run against the muscle order: for bone 7, axis 2 is muscle 0 and axis 0 is muscle 2. A
    // valid bone gives -1 as well for an axis without a muscle, such as bone 3 on axis 1.
    for (const Pair& c : {Pair{7, 2, 0}, Pair{7, 0, 2}, Pair{3, 1, -1}, Pair{0, 1, -1}, Pair{0, 0, -1}, Pair{0, 2, -1},
                          Pair{5, 3, -1}, Pair{24, 0, -1}, Pair{-1, 0, -1}, Pair{7, -1, -1}})
        EXPECT_EQ(c.expected, human::MuscleFromBone(c.a, c.b)) << c.a << "," << c.b;

    // The second number is a filler here, as this lookup takes one argument. Muscle 51 is the last
    // of the body.
    for (const Pair& c : {Pair{25, 0, 19}, Pair{51, 0, 18}, Pair{52, 0, -1}, Pair{-1, 0, -1}})
        EXPECT_EQ(c.expected, human::BoneFromMuscle(c.a)) << c.a;
    EXPECT_EQ(1, human::BoneFromTDoF(3));
    EXPECT_EQ(-1, human::BoneFromTDoF(7));
    EXPECT_EQ(-1, human::BoneFromTDoF(-1));
    EXPECT_EQ(8, human::BoneParentFromTDoF(5));
    EXPECT_EQ(-1, human::BoneParentFromTDoF(7));

    // A hand has 15 bones and 20 muscles, four to a finger, so bone 4 on axis 2 is muscle 6. Bone
    // 13 is valid but has no muscle on axis 1.
    for (const Pair& c : {Pair{0, 2, 0}, Pair{0, 1, 1}, Pair{0, 0, -1}, Pair{4, 2, 6}, Pair{14, 2, 19}, Pair{13, 1, -1},
                          Pair{15, 2, -1}, Pair{-1, 2, -1}, Pair{0, 3, -1}})
        EXPECT_EQ(c.expected, hand::MuscleFromBone(c.a, c.b)) << c.a << "," << c.b;
    for (const Pair& c : {Pair{5, 0, 3}, Pair{19, 0, 14}, Pair{20, 0, -1}, Pair{-1, 0, -1}})
        EXPECT_EQ(c.expected, hand::BoneFromMuscle(c.a)) << c.a;
}

// Each muscle must belong to exactly one bone and axis: a gap in the tables leaves its counter at
// 0, a duplicate raises it to 2.
TEST(KinetraHumanTables, MuscleTablesAgreeBothWays)
{
    int32_t seen[human::kLastDoF] = {};
    for (int32_t b = 0; b < human::kLastBone; ++b)
    {
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            // The table keeps the three axes of a bone in reverse: bone 7 on axis 2 is entry 21,
            // which holds muscle 0.
            const int32_t m = human::Bone2DoF[b * 3 + (2 - axis)];
            EXPECT_EQ(m, human::MuscleFromBone(b, axis));
            if (m == -1)
                continue;
            ++seen[m];
            EXPECT_EQ(b, human::DoF2Bone[m]) << "muscle " << m;
            EXPECT_EQ(axis, human::DoF2BoneDoFIndex[m]) << "muscle " << m;
        }
    }
    for (int32_t m = 0; m < human::kLastDoF; ++m)
        EXPECT_EQ(1, seen[m]) << "muscle " << m;

    int32_t handSeen[hand::s_DoFCount] = {};
    for (int32_t b = 0; b < hand::s_BoneCount; ++b)
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            // The hand goes through the accessor, so here the counters cover its index arithmetic
            // as well.
            const int32_t m = hand::MuscleFromBone(b, axis);
            if (m == -1)
                continue;
            ++handSeen[m];
            EXPECT_EQ(b, hand::DoF2Bone[m]);
            EXPECT_EQ(b, hand::BoneFromMuscle(m));
        }
    for (int32_t m = 0; m < hand::s_DoFCount; ++m)
        EXPECT_EQ(1, handSeen[m]) << "hand muscle " << m;
}

TEST(KinetraHumanTables, NamesTreeAndGoals)
{
    EXPECT_STREQ("Hips", human::BoneName(0));
    EXPECT_STREQ("Jaw", human::BoneName(23));
    EXPECT_STREQ("Spine Front-Back", human::MuscleName(0));
    EXPECT_STREQ("Left Toes Up-Down", human::MuscleName(25));
    EXPECT_STREQ("Right Hand In-Out", human::MuscleName(51));
    EXPECT_STREQ("Little", hand::FingerName(4));
    EXPECT_STREQ("Intermediate", hand::PhalangeName(1));
    EXPECT_STREQ("1 Stretched", hand::FingerDoFName(0));
    EXPECT_STREQ("3 Stretched", hand::FingerDoFName(3));

    // Every bone but Hips is the child of exactly one bone, after it.
    int32_t parents[human::kLastBone] = {};
    // The first number of a row is the count of children, and the children follow it.
    for (int32_t b = 0; b < human::kLastBone; ++b)
        for (int32_t i = 0; i < human::BoneChildren[b][0]; ++i)
        {
            const int32_t child = human::BoneChildren[b][1 + i];
            // Children come after their parent, so a single pass in ascending order meets a parent
            // before its children.
            EXPECT_GT(child, b);
            ++parents[child];
        }
    EXPECT_EQ(0, parents[0]);
    for (int32_t b = 1; b < human::kLastBone; ++b)
        EXPECT_EQ(1, parents[b]) << human::BoneName(b);

    float sum = 0.0f;
    for (float m : human::HumanBoneDefaultMass)
        sum += m;
    // The table holds unscaled masses; 82.5 is the divisor that turns them into fractions of the
    // whole body.
    EXPECT_NEAR(82.5f, sum, 1e-4f);

    EXPECT_EQ(human::kLeftLowerLeg, human::s_HumanGoalInfo[human::kLeftFootGoal].m_MidBone);
    EXPECT_EQ(human::kRightHand, human::s_HumanGoalInfo[human::kRightHandGoal].m_EndBone);
    EXPECT_EQ(-2, human::GetAxeInfo(human::kLeftFoot).m_ForceAxis);
    EXPECT_EQ(0.09f, human::GetAxeInfo(human::kJaw).m_PreQ.x);
    EXPECT_EQ(-0.839f, human::GetAxeInfo(human::kRightLowerArm).m_PreQ.y);
    EXPECT_EQ(-1.0f, hand::GetAxeInfo(0).m_Sgn[0]);
    EXPECT_EQ(7.5f, hand::GetAxeInfo(9).m_Max[1]);
}

// Sizes and offsets are fixed numbers, so a member that is added, moved or padded differently
// shows up even if the code still builds.
TEST(KinetraHumanTables, RecordLayoutsAndDefaults)
{
    EXPECT_EQ(448u, sizeof(human::Human));
    EXPECT_EQ(16u, alignof(human::Human));
    EXPECT_EQ(0u, offsetof(human::Human, m_RootX));
    EXPECT_EQ(112u, offsetof(human::Human, m_HumanBoneIndex));
    EXPECT_EQ(434u, offsetof(human::Human, m_HasTDoF));
    EXPECT_EQ(64u, sizeof(human::Handle));
    EXPECT_EQ(80u, sizeof(math::Collider));
    EXPECT_EQ(60u, sizeof(hand::Hand));
    EXPECT_EQ(4u, alignof(hand::Hand));
    EXPECT_EQ(1072u, sizeof(human::HumanPose));

    human::Human h;
    float sum = 0.0f;
    for (int32_t b = 0; b < human::kLastBone; ++b)
    {
        sum += h.m_HumanBoneMass[b];
        EXPECT_EQ(-1, h.m_HumanBoneIndex[b]);
        EXPECT_EQ(-1, h.m_ColliderIndex[b]);
    }
    // A new human starts with the masses already divided by their total, unlike the table.
    EXPECT_NEAR(1.0f, sum, 1e-5f);
    // The last three bones, the jaw among them, carry no mass and so don't pull on the mass
    // centre.
    for (int32_t b : {21, 22, 23})
        EXPECT_EQ(0.0f, h.m_HumanBoneMass[b]);
    EXPECT_EQ(1.0f, h.m_Scale);
    EXPECT_EQ(0.5f, h.m_LegTwist);
    EXPECT_EQ(0.05f, h.m_ArmStretch);
    EXPECT_TRUE(h.m_Skeleton.IsNull());

    human::Handle handle;
    EXPECT_EQ(0xFFFFFFFFu, handle.m_ParentHumanIndex);
    EXPECT_EQ(0xFFFFFFFFu, handle.m_ID);
    math::Collider collider;
    EXPECT_EQ(1u, collider.m_Type);
    EXPECT_EQ(0u, collider.m_XMotionType);
    EXPECT_EQ(0.0f, collider.m_MaxLimitZ);
    EXPECT_EQ(1.0f, collider.m_X.q.w);
    hand::Hand hd;
    for (int32_t i : hd.m_HandBoneIndex)
        EXPECT_EQ(-1, i);
}
