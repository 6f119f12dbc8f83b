/*
 * Builds a skeleton from a table of global joint positions, derives the local pose from them, and
 * maps a human and up to two hands onto its nodes. Set-up then computes mass, axes and colliders
 * from the global pose, either within the constructor or later, when a test calls Setup() after
 * changing the mapping. The rig owns all these objects and returns them to the caller's allocator
 * when destroyed.
 */
#pragma once

// A humanoid rig for the human tests and benchmarks: a root node, the 24 body
// bones and, optionally, both hands (55 nodes), standing upright and facing +z
// with its left side at negative x. Every node has axes (axes id = node index).

#include <cstdint>
#include <vector>

#include "Runtime/Animation/kinetra/Human.h"

namespace kinetra
{
namespace test
{
// Declared outside HumanRig because the constructor uses it as a default argument, where a nested
// struct's member initializers would not be usable yet.
struct HumanRigOptions
{
    bool hands = true;
    /// Bones left unmapped (the nodes stay in the skeleton).
    std::vector<int32_t> missing;
    /// A rotation applied to the whole rig around the root.
    math::_float4 turn = math::_float4(0, 0, 0, 1);
    /// Set up the human (mass, axes, colliders, hands).
    bool setup = true;
};

class HumanRig
{
public:
    typedef HumanRigOptions Options;

    // The allocator is kept by reference and used again in the destructor, so it must outlive the
    // rig.
    HumanRig(memory::Allocator& allocator, const Options& options = Options()) : alloc(allocator)
    {
        using namespace human;
        const float kFingerZ[5] = {0.04f, 0.03f, 0.01f, -0.01f, -0.03f};
        // body: bone, parent bone, global position
        struct Row
        {
            int32_t bone;
            int32_t parent;
            float x, y, z;
        };
        // A parent's row must come before its children's, because the parent's node is looked up
        // while the rows are read. Every body bone needs a row, since the whole map is copied into
        // the human later.
        const Row body[] = {
            {kHips, -1, 0, 1.0f, 0},
            {kLeftUpperLeg, kHips, -0.1f, 0.95f, 0},
            {kLeftLowerLeg, kLeftUpperLeg, -0.1f, 0.52f, 0.01f},
            {kLeftFoot, kLeftLowerLeg, -0.1f, 0.08f, 0},
            {kLeftToes, kLeftFoot, -0.1f, 0.02f, 0.13f},
            {kRightUpperLeg, kHips, 0.1f, 0.95f, 0},
            {kRightLowerLeg, kRightUpperLeg, 0.1f, 0.52f, 0.01f},
            {kRightFoot, kRightLowerLeg, 0.1f, 0.08f, 0},
            {kRightToes, kRightFoot, 0.1f, 0.02f, 0.13f},
            {kSpine, kHips, 0, 1.1f, 0},
            {kChest, kSpine, 0, 1.3f, 0},
            {kNeck, kChest, 0, 1.55f, 0},
            {kHead, kNeck, 0, 1.65f, 0},
            {kLeftEye, kHead, -0.03f, 1.72f, 0.08f},
            {kRightEye, kHead, 0.03f, 1.72f, 0.08f},
            {kJaw, kHead, 0, 1.62f, 0.05f},
            {kLeftShoulder, kChest, -0.05f, 1.5f, 0},
            {kLeftUpperArm, kLeftShoulder, -0.18f, 1.5f, 0},
            {kLeftLowerArm, kLeftUpperArm, -0.45f, 1.5f, -0.01f},
            {kLeftHand, kLeftLowerArm, -0.7f, 1.5f, 0},
            {kRightShoulder, kChest, 0.05f, 1.5f, 0},
            {kRightUpperArm, kRightShoulder, 0.18f, 1.5f, 0},
            {kRightLowerArm, kRightUpperArm, 0.45f, 1.5f, -0.01f},
            {kRightHand, kRightLowerArm, 0.7f, 1.5f, 0},
        };
        const int32_t bodyCount = (int32_t)(sizeof(body) / sizeof(body[0]));
        // One root, 24 body bones and 2 * 15 hand bones make 55 nodes; without hands there are 25.
        const int32_t count = 1 + bodyCount + (options.hands ? 2 * hand::s_BoneCount : 0);
        skeleton = skeleton::CreateSkeleton(count, count, alloc);
        global = skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
        local = skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
        defaultPose = skeleton::CreateSkeletonPose<math::trsX>(skeleton, alloc);
        for (int32_t i = 0; i < count; ++i)
        {
            skeleton->m_Node[i].m_AxesId = i;
            // Starting at 100 keeps an ID from ever equalling its node's index, so mixing up the
            // two shows.
            skeleton->m_ID[i] = 100 + i;
        }
        int32_t boneNode[kLastBone];
        // Node 0 is the root, so bones start at 1; the hips, whose parent is -1, hang from it.
        int32_t n = 1;
        for (const Row& row : body)
        {
            boneNode[row.bone] = n;
            skeleton->m_Node[n].m_ParentId = row.parent == -1 ? 0 : boneNode[row.parent];
            global->m_X[n].t = math::_float4(row.x, row.y, row.z, 0);
            ++n;
        }
        for (int32_t side = 0; side < 2 && options.hands; ++side)
        {
            const float sx = side == 0 ? -1.0f : 1.0f;
            hand::Hand* h = hand::CreateHand(alloc);
            (side == 0 ? leftHand : rightHand) = h;
            const int32_t wrist = boneNode[side == 0 ? kLeftHand : kRightHand];
            for (int32_t f = 0; f < hand::kLastFinger; ++f)
            {
                for (int32_t p = 0; p < hand::kLastPhalange; ++p)
                {
                    const int32_t b = f * hand::kLastPhalange + p;
                    h->m_HandBoneIndex[b] = n;
                    // Phalanges take consecutive nodes, so the previous node is the parent; the
                    // first one hangs from the wrist.
                    skeleton->m_Node[n].m_ParentId = p == 0 ? wrist : n - 1;
                    const float along = 0.08f + 0.03f * (float)p;
                    const float z = f == 0 ? 0.04f + 0.02f * (float)p : kFingerZ[f];
                    const float y = f == 0 ? 1.49f - 0.01f * (float)p : 1.5f;
                    // The left middle finger's joints land at x = -0.78, -0.81 and -0.84. The
                    // thumb goes outward half as fast, to -0.74, -0.755 and -0.77, while it drops
                    // and moves forward.
                    global->m_X[n].t = math::_float4(sx * (0.7f + (f == 0 ? 0.5f * along : along)), y, z, 0);
                    ++n;
                }
            }
        }
        for (int32_t i = 1; i < count; ++i)
        {
            // Position and rotation must turn together. As all nodes but the root share one global
            // rotation, only the hips carry the turn locally and the nodes below them have none.
            global->m_X[i].t = math::quatMulVec(options.turn, global->m_X[i].t);
            global->m_X[i].q = options.turn;
        }
        global->m_X[0].q = math::_float4(0, 0, 0, 1);
        // Needs the final parents and global transforms, so it runs after the turn.
        skeleton::SkeletonPoseComputeLocal(skeleton, global, local);

        human = CreateHuman(skeleton, defaultPose, 0, (uint32_t)count, alloc);
        for (int32_t b = 0; b < kLastBone; ++b)
            human->m_HumanBoneIndex[b] = boneNode[b];
        // Runs after the full mapping, which would otherwise overwrite the -1 entries.
        for (int32_t b : options.missing)
            human->m_HumanBoneIndex[b] = -1;
        human->m_LeftHand = leftHand;
        human->m_RightHand = rightHand;
        // The flags follow the pointers, so a rig built without hands reports none.
        human->m_HasLeftHand = leftHand != nullptr;
        human->m_HasRightHand = rightHand != nullptr;
        if (options.setup)
            Setup();
    }

    /// The set-up order of the avatar builder.
    void Setup()
    {
        human::HumanAdjustMass(human);
        // Axes come from the global pose and from the bones mapped at this moment, so indices must
        // be edited before the call.
        human::HumanSetupAxes(human, global);
        human::HumanSetupCollider(human, global);
        if (leftHand != nullptr)
            hand::HandSetupAxes(leftHand, global, skeleton, true);
        if (rightHand != nullptr)
            hand::HandSetupAxes(rightHand, global, skeleton, false);
    }

    // Gives -1 for a bone listed as missing, so check before using it as an index.
    int32_t Node(int32_t bone) const { return human->m_HumanBoneIndex[bone]; }

    ~HumanRig()
    {
        // The human goes before the hands it points to, and the skeleton last, after the poses
        // made for it.
        human::DestroyHuman(human, alloc);
        hand::DestroyHand(leftHand, alloc);
        hand::DestroyHand(rightHand, alloc);
        skeleton::DestroySkeletonPose(defaultPose, alloc);
        skeleton::DestroySkeletonPose(local, alloc);
        skeleton::DestroySkeletonPose(global, alloc);
        skeleton::DestroySkeleton(skeleton, alloc);
    }

    memory::Allocator& alloc;
    skeleton::Skeleton* skeleton = nullptr;
    // Nothing keeps the two poses in step after construction: whoever changes the local one must
    // recompute this one.
    skeleton::SkeletonPose* global = nullptr;
    skeleton::SkeletonPose* local = nullptr;
    skeleton::SkeletonPose* defaultPose = nullptr;
    // Both hands stay null when the options leave them out.
    hand::Hand* leftHand = nullptr;
    hand::Hand* rightHand = nullptr;
    human::Human* human = nullptr;
};
}
}
