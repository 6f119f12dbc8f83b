/*
 * Converts between a local skeleton pose and a human pose made of muscles, a root, goals and
 * translation offsets. RetargetFrom keeps the input's global pose as a fixed reference, edits a
 * working local and global pair toward it, and reads the muscles back from the result. RetargetTo
 * goes the other way, building the body from the default pose and placing it at a root. In both,
 * the root is the body's mass centre and orientation, and human pose positions are divided by the
 * human's scale. The caller supplies the working poses; editing the local half leaves the global
 * half stale and the reverse, so the order of recomputation matters.
 */
#include "Runtime/Animation/kinetra/Retarget.h"

#include <cassert>
#include <cmath>

#include "Runtime/Animation/kinetra/HumanLimbFix.h"

namespace kinetra
{
namespace human
{
using math::_float4;
using math::trsX;
using skeleton::SkeletonPose;

namespace
{
// Bit n stands for bone n. In 0x1E79E bit 4 is set and bit 5 is clear, so bone 5 gets no x muscle
// written in HumanAlignSkeletonPose, while 0xE67FE6 has bit 5 set and lets its y muscle through.
const uint32_t kXMuscleMask = 0x1E79Eu;
const uint32_t kYMuscleMask = 0xE67FE6u;

// Negative for a bone the human lacks, so test the result or call HasBone before using it as an
// index.
int32_t BoneNode(const Human* human, int32_t bone)
{
    return human->m_HumanBoneIndex[bone];
}

bool HasBone(const Human* human, int32_t bone)
{
    return human->m_HumanBoneIndex[bone] >= 0;
}

// Null when the node has no axes (id -1) or its id lies outside the axes array. The node itself is
// not range-checked, so it must be a valid index.
const math::Axes* RetargetAxesOf(const skeleton::Skeleton* s, int32_t node)
{
    const int32_t id = s->m_Node[node].m_AxesId;
    return id >= 0 && (uint32_t)id < s->m_AxesCount ? &s->m_AxesArray[id] : nullptr;
}

// The identity stands in for missing axes, so multiplying by the result leaves the node's own
// rotation as the frame.
_float4 NodePostQ(const skeleton::Skeleton* s, int32_t node)
{
    const math::Axes* axes = RetargetAxesOf(s, node);
    return axes != nullptr ? axes->m_PostQ : math::quatIdentity();
}

// A length of 0 for missing axes makes the foot offsets in RetargetFrom and RetargetTo vanish.
float AxesLength(const skeleton::Skeleton* s, int32_t node)
{
    const math::Axes* axes = RetargetAxesOf(s, node);
    return axes != nullptr ? axes->m_Length : 0.0f;
}

int32_t ParentOf(const skeleton::Skeleton* s, int32_t node)
{
    return s->m_Node[node].m_ParentId;
}

// Copies the transforms alone, as many as the source counts; the destination must have room for
// them.
void CopyPose(const SkeletonPose* source, SkeletonPose* destination)
{
    for (uint32_t i = 0; i < source->m_Count; ++i)
        destination->m_X[i] = source->m_X[i];
}

// Divides w as well, so the translation DoF code overwrites w with 0 afterwards.
_float4 Div(const _float4& a, const _float4& b)
{
    return _float4(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w);
}

_float4 Mul(const _float4& a, const _float4& b)
{
    return _float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

_float4 Scaled(const _float4& a, float f)
{
    return _float4(a.x * f, a.y * f, a.z * f, a.w * f);
}

/// The shortest arc from u to v; the identity when they are opposite or one has no length.
_float4 Arc(const _float4& u, const _float4& v)
{
    return math::quatNormalizeSafe(math::quatBetween(u, v));
}

// An axis without a muscle yields 0, so writing this vector back as a DoF removes any rotation the
// muscles cannot express on that axis.
_float4 MuscleVector(const Human* human, const HumanPose* pose, int32_t bone)
{
    float v[3];
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const int32_t m = MuscleFromBone(bone, axis);
        v[axis] = m != -1 ? pose->m_DoFArray[m] : 0.0f;
    }
    (void)human;
    return _float4(v[0], v[1], v[2], 0);
}

/// Every present bone 1-23 and hand from the pose's muscles, into local.
void ApplyMuscles(const Human* human, const HumanPose* pose, SkeletonPose* local)
{
    Human2SkeletonPose(human, pose, local);
}
}

// Brings one bone toward the reference rotation. The stop bone is the upper end of the chain whose
// rotations are recomputed, and may be the bone itself. The muscles are stored before the
// alignment, so they hold the bone's earlier rotation; RetargetFrom reads the final ones later
// with Skeleton2HumanPose.
void HumanAlignSkeletonPose(const Human* human, const SkeletonPose* referenceGlobal, HumanPose* pose, SkeletonPose* global,
                            SkeletonPose* local, int32_t bone, int32_t stopBone)
{
    const skeleton::Skeleton* s = human->m_Skeleton.Get();
    const int32_t node = BoneNode(human, bone);
    const int32_t stop = BoneNode(human, stopBone);
    assert(node >= 0 && stop >= 0 && "aligning a missing bone");
    if (node < 0 || stop < 0)
        return;
    const _float4 v = skeleton::SkeletonGetDoF(s, local, node);
    // The masks name the bones with a muscle on that axis; the look-ups say so too.
    const int32_t muscleX = (kXMuscleMask >> bone) & 1u ? MuscleFromBone(bone, 0) : -1;
    const int32_t muscleY = (kYMuscleMask >> bone) & 1u ? MuscleFromBone(bone, 1) : -1;
    const int32_t muscleZ = bone != kHips ? MuscleFromBone(bone, 2) : -1;
    if (muscleX >= 0)
        pose->m_DoFArray[muscleX] = v.x;
    if (muscleY >= 0)
        pose->m_DoFArray[muscleY] = v.y;
    if (muscleZ >= 0)
        pose->m_DoFArray[muscleZ] = v.z;
    // The local rotation is first reduced to what the muscles hold, then made global for the
    // alignment, which works on global poses. The last step carries the aligned rotation back, so
    // that local and global agree again along the chain.
    skeleton::SkeletonSetDoF(s, local, MuscleVector(human, pose, bone), node);
    skeleton::SkeletonPoseComputeGlobalQ(s, local, global, node, stop);
    skeleton::SkeletonAlign(s, referenceGlobal, global, node);
    skeleton::SkeletonPoseComputeLocalQ(s, global, local, node, stop);
}

// Swings the whole limb rigidly, so its bend and length stay the same. With the start at the
// origin, the end at (1, 0, 0) and the reference end at (0, 2, 0), it makes a quarter turn and the
// end lands at (0, 1, 0), short of the reference.
void Human2LimbAlign(const Human* human, const SkeletonPose* referenceGlobal, SkeletonPose* global, SkeletonPose* local,
                     int32_t endBone, int32_t startBone)
{
    const skeleton::Skeleton* s = human->m_Skeleton.Get();
    const int32_t end = BoneNode(human, endBone);
    const int32_t start = BoneNode(human, startBone);
    assert(end >= 0 && start >= 0 && "aligning a missing limb");
    if (end < 0 || start < 0)
        return;
    const _float4 u = global->m_X[end].t - global->m_X[start].t;
    // Measured from the working start, not the reference start, so the limb aims at the reference
    // end even when the two starts differ.
    const _float4 v = referenceGlobal->m_X[end].t - global->m_X[start].t;
    // The arc is a global rotation, hence the multiplication on the left.
    global->m_X[start].q = math::normalize(math::quatMul(Arc(u, v), global->m_X[start].q));
    // Only the start's local rotation changed; the globals down to the end are then rebuilt from
    // it, because the end rotations are matched against them next.
    skeleton::SkeletonPoseComputeLocal(s, global, local, start, start);
    skeleton::SkeletonPoseComputeGlobal(s, local, global, end, start);
}

void HumanFixEndPointsSkeletonPose(const Human* human, const SkeletonPose* referenceGlobal, HumanPose*, SkeletonPose* global,
                                   SkeletonPose* local, SkeletonPose*, int32_t bone)
{
    const int32_t node = BoneNode(human, bone);
    if (node < 0)
        return;
    // Takes over the reference's global rotation but not its position. The local rotation is then
    // derived from the parent's working global, so the limb must already be turned when this runs.
    global->m_X[node].q = referenceGlobal->m_X[node].q;
    skeleton::SkeletonPoseComputeLocalQ(human->m_Skeleton.Get(), global, local, node, node);
}

// Measures, in the default pose, each translation bone's offset from its parent within the
// parent's axes frame. RetargetFromTDoF subtracts these, so a bone at its default offset reads as
// 0. Entries with a missing bone stay 0.
void RetargetFromTDoFBase(const Human* human, SkeletonPose* scratch, _float4* base)
{
    const skeleton::Skeleton* s = human->m_Skeleton.Get();
    const SkeletonPose* D = human->m_SkeletonPose.Get();
    for (int32_t t = 0; t < kLastTDoF; ++t)
    {
        base[t] = _float4(0, 0, 0, 0);
        const int32_t bone = BoneFromTDoF(t), parentBone = BoneParentFromTDoF(t);
        if (!HasBone(human, bone) || !HasBone(human, parentBone))
            continue;
        const int32_t n = BoneNode(human, bone), p = BoneNode(human, parentBone);
        const int32_t pp = ParentOf(s, p);
        // With the node above the parent at identity, the parent's global transform is just its
        // default local one, and nothing higher up needs computing.
        if (pp >= 0)
            scratch->m_X[pp] = trsX();
        scratch->m_X[p] = D->m_X[p];
        skeleton::SkeletonPoseComputeGlobal(s, D, scratch, n, p);
        const _float4 frame = math::normalize(math::quatMul(scratch->m_X[p].q, NodePostQ(s, p)));
        base[t] = Div(math::quatMulVec(math::quatConj(frame), scratch->m_X[n].t - scratch->m_X[p].t), scratch->m_X[p].s);
        base[t].w = 0.0f;
    }
}

// Reads how far each bone has moved from its base offset, in units of the human's scale, and moves
// the bone in both working poses to its input placement. With scale 2, an offset of 0.5 against a
// base of 0.3 gives (0.5 - 0.3) / 2 = 0.1.
void RetargetFromTDoF(const Human* human, const SkeletonPose* referenceGlobal, const _float4* base, HumanPose* pose,
                      SkeletonPose* local, SkeletonPose* global)
{
    const skeleton::Skeleton* s = human->m_Skeleton.Get();
    for (int32_t t = 0; t < kLastTDoF; ++t)
    {
        pose->m_TDoFArray[t] = _float4(0, 0, 0, 0);
        const int32_t bone = BoneFromTDoF(t), parentBone = BoneParentFromTDoF(t);
        if (!HasBone(human, bone) || !HasBone(human, parentBone))
            continue;
        const int32_t n = BoneNode(human, bone), p = BoneNode(human, parentBone);
        // Recomputed up to the root on every turn, because earlier turns have changed the local
        // pose.
        skeleton::SkeletonPoseComputeGlobal(s, local, global, n, -1);
        global->m_X[n] = referenceGlobal->m_X[n];
        skeleton::SkeletonPoseComputeLocal(s, global, local, n, -1);
        const _float4 frame = math::normalize(math::quatMul(global->m_X[p].q, NodePostQ(s, p)));
        const _float4 d = Div(math::quatMulVec(math::quatConj(frame), global->m_X[n].t - global->m_X[p].t), global->m_X[p].s);
        _float4 value = Scaled(d - base[t], 1.0f / human->m_Scale);
        value.w = 0.0f;
        pose->m_TDoFArray[t] = value;
    }
}

// Inverse of RetargetFromTDoF: a stored 0.1 at scale 2 moves the bone by 0.2 along the parent's
// frame. The offset is added to the translation already in the local pose, so the base is not
// needed here.
void RetargetToTDoF(const Human* human, const HumanPose* pose, SkeletonPose* local, SkeletonPose* global)
{
    const skeleton::Skeleton* s = human->m_Skeleton.Get();
    for (int32_t t = 0; t < kLastTDoF; ++t)
    {
        const int32_t bone = BoneFromTDoF(t), parentBone = BoneParentFromTDoF(t);
        if (!HasBone(human, bone) || !HasBone(human, parentBone))
            continue;
        const int32_t n = BoneNode(human, bone), p = BoneNode(human, parentBone);
        const int32_t pp = ParentOf(s, p);
        if (pp >= 0)
            global->m_X[pp] = trsX();
        global->m_X[p] = local->m_X[p];
        skeleton::SkeletonPoseComputeGlobal(s, local, global, n, p);
        const _float4 r = math::normalize(math::quatMul(global->m_X[p].q, NodePostQ(s, p)));
        // Multiplying by the parent's s undoes the division made when the offset was read.
        _float4 offset = Mul(Scaled(pose->m_TDoFArray[t], human->m_Scale), global->m_X[p].s);
        offset.w = 0.0f;
        global->m_X[n].t = global->m_X[n].t + math::quatMulVec(r, offset);
        skeleton::SkeletonPoseComputeLocal(s, global, local, n, n);
    }
}

// P is the input and stays unchanged. G holds its global pose and serves as the reference
// throughout; W and L are the working global and local pair, and S is scratch for the elbow, knee,
// wrist and ankle fixes.
void RetargetFrom(const Human* human, const SkeletonPose* P, HumanPose* pose, SkeletonPose* G, SkeletonPose* W,
                  SkeletonPose* L, SkeletonPose* S, const _float4* tdofBase)
{
    const skeleton::Skeleton* s = human->m_Skeleton.Get();
    const SkeletonPose* D = human->m_SkeletonPose.Get();
    if (s == nullptr || s->m_Count == 0)
        return;
    // The input's global pose, and a working copy in which nodes without axes take their default local
    // rotation.
    skeleton::SkeletonPoseComputeGlobal(s, P, G);
    CopyPose(G, W);
    CopyPose(P, L);
    // Parents must come before their children in the node array, since each rotation builds on the
    // parent's updated one. Nodes with axes keep their input global rotation, so whatever a node
    // without axes loses passes into the local rotations below it. Node 0 has no parent and is
    // skipped.
    for (uint32_t i = 1; i < s->m_Count; ++i)
    {
        if (s->m_Node[i].m_AxesId == -1)
            W->m_X[i].q = math::quatMul(W->m_X[ParentOf(s, (int32_t)i)].q, D->m_X[i].q);
    }
    skeleton::SkeletonPoseComputeLocalQ(s, W, L);

    // Translation degrees of freedom: each bone's offset from its parent in the input, less its base.
    if (human->m_HasTDoF)
    {
        assert(tdofBase != nullptr && "a human with translation DoFs needs their base");
        // RetargetFromTDoF rebuilds globals from the local pose up to the root. An identity root
        // with the input's global hips below it puts hips that hang directly from node 0 at their
        // input placement.
        L->m_X[0] = trsX();
        L->m_X[BoneNode(human, kHips)] = G->m_X[BoneNode(human, kHips)];
        if (tdofBase != nullptr)
            RetargetFromTDoF(human, G, tdofBase, pose, L, W);
    }

    // Align the shoulders, then the upper and lower arms and legs, with the input.
    if (HasBone(human, kLeftShoulder))
        HumanAlignSkeletonPose(human, G, pose, W, L, kLeftShoulder, kLeftShoulder);
    if (HasBone(human, kRightShoulder))
        HumanAlignSkeletonPose(human, G, pose, W, L, kRightShoulder, kRightShoulder);
    // Pairs of bone and stop bone, with upper bones before lower ones so that each lower bone is
    // aligned below a settled parent. A missing shoulder is replaced by the upper arm itself,
    // because a missing stop bone would make the alignment return early.
    const int32_t align[8][2] = {
        {kLeftUpperArm, HasBone(human, kLeftShoulder) ? kLeftShoulder : kLeftUpperArm},
        {kRightUpperArm, HasBone(human, kRightShoulder) ? kRightShoulder : kRightUpperArm},
        {kLeftUpperLeg, kLeftUpperLeg},
        {kRightUpperLeg, kRightUpperLeg},
        {kLeftLowerArm, kLeftUpperArm},
        {kRightLowerArm, kRightUpperArm},
        {kLeftLowerLeg, kLeftUpperLeg},
        {kRightLowerLeg, kRightUpperLeg},
    };
    for (const auto& a : align)
        HumanAlignSkeletonPose(human, G, pose, W, L, a[0], a[1]);

    // Fix the elbows and knees, then keep only what the muscles express (read the pose, apply it).
    HumanFixMidDoF(human, L, S, kLeftUpperArm, kLeftLowerArm, 0.1f, 10);
    HumanFixMidDoF(human, L, S, kRightUpperArm, kRightLowerArm, 0.1f, 10);
    HumanFixMidDoF(human, L, S, kLeftUpperLeg, kLeftLowerLeg, 0.1f, 10);
    HumanFixMidDoF(human, L, S, kRightUpperLeg, kRightLowerLeg, 0.1f, 10);
    // Reading the muscles and applying them again drops every rotation they cannot hold. The
    // globals are then refreshed, since the limb alignment below measures positions in W.
    Skeleton2HumanPose(human, L, pose);
    ApplyMuscles(human, pose, L);
    skeleton::SkeletonPoseComputeGlobal(s, L, W);

    // Turn each limb so that its hand or foot lies toward the input's, match the end rotations of the
    // hands, feet and head, fix the wrists and ankles, and read the pose again.
    Human2LimbAlign(human, G, W, L, kLeftFoot, kLeftUpperLeg);
    Human2LimbAlign(human, G, W, L, kRightFoot, kRightUpperLeg);
    Human2LimbAlign(human, G, W, L, kLeftHand, kLeftUpperArm);
    Human2LimbAlign(human, G, W, L, kRightHand, kRightUpperArm);
    // Runs after the limbs are turned, as turning a limb also turns the hand or foot at its end.
    for (int32_t bone : {kLeftHand, kRightHand, kLeftFoot, kRightFoot, kHead})
        HumanFixEndPointsSkeletonPose(human, G, pose, W, L, nullptr, bone);
    HumanFixEndDoF(human, L, S, kLeftLowerArm, kLeftHand, 0.1f, 5);
    HumanFixEndDoF(human, L, S, kRightLowerArm, kRightHand, 0.1f, 5);
    HumanFixEndDoF(human, L, S, kLeftLowerLeg, kLeftFoot, 0.1f, 5);
    HumanFixEndDoF(human, L, S, kRightLowerLeg, kRightFoot, 0.1f, 5);
    // Replaces the first reading, now that the limbs and their ends have changed.
    Skeleton2HumanPose(human, L, pose);

    // The body as the pose describes it, and its root (mass centre and orientation) placed relative to
    // the input's hips.
    CopyPose(D, L);
    ApplyMuscles(human, pose, L);
    skeleton::SkeletonPoseComputeGlobal(s, L, W);
    const _float4 c = HumanComputeMassCenter(human, W);
    const _float4 o = HumanComputeOrientation(human, W);
    const trsX& h = W->m_X[BoneNode(human, kHips)];
    const trsX& H = G->m_X[BoneNode(human, kHips)];
    // The mass centre and orientation as seen from the rebuilt hips, which cancels where the
    // rebuilt body stands. With unrotated, unscaled hips at (0, 1, 0) and the centre at (0, 1.2,
    // 0), the offset is (0, 0.2, 0); input hips at (3, 0.9, 0) then give a root at (3, 1.1, 0).
    const _float4 kt = Div(math::quatMulVec(math::quatConj(h.q), c - h.t), h.s);
    const _float4 kq = math::normalize(math::quatMul(math::quatConj(h.q), o));
    trsX root;
    root.t = H.t + math::quatMulVec(H.q, Mul(H.s, kt));
    root.q = math::normalize(math::quatMul(H.q, kq));
    root.s = _float4(1, 1, 1, 1);
    pose->m_RootX = root;

    // Goals relative to the root, the feet at the end of the foot.
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        // The goal bone must be present, because its node is used as an index directly.
        const int32_t n = BoneNode(human, s_HumanGoalInfo[g].m_GoalBone);
        trsX X;
        X.t = G->m_X[n].t;
        X.q = math::normalize(math::quatMul(G->m_X[n].q, NodePostQ(s, n)));
        // Moves the goal from the ankle along the x axis of the foot's frame by the axes length;
        // RetargetTo moves it back by the same length.
        if (g == kLeftFootGoal || g == kRightFootGoal)
            X.t = X.t + math::quatMulVec(X.q, _float4(AxesLength(s, n), 0, 0, 0));
        trsX& goal = pose->m_GoalArray[g].m_X;
        // Uses the local root, still unscaled, so the difference is in skeleton units and is
        // divided by the scale once. That is why the stored root is scaled only after this loop.
        goal.t = Scaled(math::quatMulVec(math::quatConj(root.q), X.t - root.t), 1.0f / human->m_Scale);
        goal.q = math::normalize(math::quatMul(math::quatConj(root.q), X.q));
        goal.s = _float4(1, 1, 1, 1);
    }
    // The root in units of the human's scale.
    pose->m_RootX.t = Scaled(pose->m_RootX.t, 1.0f / human->m_Scale);
}

// A gives the root and the body that places the hips; B, when given, replaces muscles, hands,
// translations and goals. O must not be the same object as B, since A is copied into O before B is
// read.
void RetargetTo(const Human* human, const HumanPose* A, const HumanPose* B, const trsX& X, HumanPose* O, SkeletonPose* L,
                SkeletonPose* W)
{
    const skeleton::Skeleton* s = human->m_Skeleton.Get();
    const SkeletonPose* D = human->m_SkeletonPose.Get();
    if (s == nullptr || s->m_Count == 0)
        return;
    // Start from pose A, its root scaled to the human and placed by X.
    O->m_RootX = A->m_RootX;
    for (int32_t g = 0; g < kLastGoal; ++g)
        O->m_GoalArray[g].m_X = A->m_GoalArray[g].m_X;
    for (int32_t i = 0; i < kLastDoF; ++i)
        O->m_DoFArray[i] = A->m_DoFArray[i];
    hand::HandPoseCopy(&A->m_LeftHandPose, &O->m_LeftHandPose);
    hand::HandPoseCopy(&A->m_RightHandPose, &O->m_RightHandPose);
    for (int32_t t = 0; t < kLastTDoF; ++t)
        O->m_TDoFArray[t] = A->m_TDoFArray[t];
    // Scaled before X is applied, so X's own translation is not multiplied by the human's scale.
    O->m_RootX.t = Scaled(O->m_RootX.t, human->m_Scale);
    O->m_RootX = math::mul(X, O->m_RootX);

    // Goals from B (else A) placed by X, the feet back at the ankle.
    const HumanPose* goalSource = B != nullptr ? B : A;
    for (int32_t g = 0; g < kLastGoal; ++g)
    {
        trsX Y = goalSource->m_GoalArray[g].m_X;
        Y.t = Scaled(Y.t, human->m_Scale);
        trsX x = math::mul(X, Y);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            const float len = AxesLength(s, BoneNode(human, s_HumanGoalInfo[g].m_GoalBone));
            // The length is multiplied by the goal's s, so the step back to the ankle follows any
            // scaling X brings.
            x.t = x.t + math::quatMulVec(x.q, Mul(x.s, _float4(-len, 0, 0, 0)));
        }
        O->m_GoalArray[g].m_X = x;
    }

    // The body from the default pose, the hips placed relative to the mass centre and orientation.
    CopyPose(D, L);
    HumanPoseAdjustForMissingBones(human, O);
    ApplyMuscles(human, O, L);
    skeleton::SkeletonPoseComputeGlobal(s, L, W);
    const _float4 c = HumanComputeMassCenter(human, W);
    const _float4 o = HumanComputeOrientation(human, W);
    const int32_t hips = BoneNode(human, kHips);
    const trsX h = W->m_X[hips];
    // The hips relative to the mass centre and orientation, the inverse of the step in
    // RetargetFrom. Hips at (0, 1, 0) with the centre at (0, 1.2, 0) and no rotation give (0,
    // -0.2, 0), so a root at (3, 1.1, 0) puts them back at (3, 0.9, 0).
    L->m_X[hips].t = math::quatMulVec(math::quatConj(o), h.t - c);
    L->m_X[hips].q = math::normalize(math::quatMul(math::quatConj(o), h.q));
    L->m_X[hips].s = h.s;

    // With a limb pose B: its muscles, hands and translations on the body.
    if (B != nullptr)
    {
        // The mass centre is not computed again, so the hips keep the placement found with A's
        // muscles.
        for (int32_t i = 0; i < kLastDoF; ++i)
            O->m_DoFArray[i] = B->m_DoFArray[i];
        hand::HandPoseCopy(&B->m_LeftHandPose, &O->m_LeftHandPose);
        hand::HandPoseCopy(&B->m_RightHandPose, &O->m_RightHandPose);
        for (int32_t t = 0; t < kLastTDoF; ++t)
            O->m_TDoFArray[t] = B->m_TDoFArray[t];
        // Needed a second time, because copying B's muscles has overwritten the first adjustment.
        HumanPoseAdjustForMissingBones(human, O);
        ApplyMuscles(human, O, L);
    }
    // The translation degrees of freedom, then the root.
    if (human->m_HasTDoF)
        RetargetToTDoF(human, O, L, W);
    L->m_X[0] = O->m_RootX;
}

// Each entry becomes the bone's own mass plus the totals of its children, so masses must have room
// for kLastBone entries.
float ComputeHierarchicMass(int32_t bone, float* masses)
{
    // The unsigned cast turns a negative bone into a huge number, so one test rejects both ends of
    // the range.
    if ((uint32_t)bone >= (uint32_t)kLastBone)
        return 0.0f;
    masses[bone] = HumanBoneDefaultMass[bone];
    // Bones above 16 count as leaves and never index BoneChildren. A row starts with its child
    // count: 2, 5, 6 would visit bones 5 and 6.
    if (bone <= 16)
    {
        for (int32_t c = 0; c < BoneChildren[bone][0]; ++c)
            masses[bone] += ComputeHierarchicMass(BoneChildren[bone][1 + c], masses);
    }
    return masses[bone];
}

// A mean over the muscles, weighted by the mass each one's bone carries, so muscles higher in the
// hierarchy count more. The tolerance must be above 0, as it is the divisor.
float DeltaPoseQuality(const HumanPose& pose, float tolerance)
{
    // Not initialised, so every bone a muscle maps to must be reachable from the hips through
    // BoneChildren.
    float masses[kLastBone];
    ComputeHierarchicMass(kHips, masses);
    float sum = 0.0f, weight = 0.0f;
    for (int32_t i = 0; i < kLastDoF; ++i)
    {
        const float m = masses[BoneFromMuscle(i)];
        // At tolerance 0.1 a muscle of 0.025 scores 0.75, and one of -0.2 gives -1, clamped to 0.
        // With masses 3 and 1 the two together rate 2.25 / 4 = 0.5625.
        float q = (tolerance - std::fabs(pose.m_DoFArray[i])) / tolerance;
        q = q < 0.0f ? 0.0f : (q > 1.0f ? 1.0f : q);
        sum += q * m;
        weight += m;
    }
    return weight > 0.0f ? sum / weight : 1.0f;
}
}
}
