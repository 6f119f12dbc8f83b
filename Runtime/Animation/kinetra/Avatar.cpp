/*
 * Evaluates a frame of an avatar using records that the create functions allocate and the destroy
 * functions release. EvaluateAvatarDX predicts the root into the workspace and corrects the motion
 * output's delta, EvaluateAvatarX integrates that delta into the memory's root,
 * EvaluateAvatarRetarget poses the body, EvaluateAvatarIK solves its goals and EvaluateAvatarEnd
 * writes the avatar skeleton's pose. DX must precede X, and retarget, IK and end follow in that
 * order, since they hand results on through the shared workspace and output. The memory carries
 * root, feet and pivot into the next frame.
 */
#include "Runtime/Animation/kinetra/Avatar.h"

#include <cmath>

#include "Runtime/Animation/kinetra/FullBodyIK.h"
#include "Runtime/Animation/kinetra/HumanLimbFix.h"
#include "Runtime/Animation/kinetra/MotionOutput.h"
#include "Runtime/Animation/kinetra/Retarget.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

namespace kinetra
{
namespace animation
{
using math::_float4;
using math::trsX;

namespace
{
// Thresholds for the foot speed allowance in SetIKOnFeet: an allowance at or below the minimum
// becomes 0 and pins the foot, one above the fast value is doubled so that the foot can catch up.
const float kMinTranslationSpeed = 0.1f;
const float kFastTranslationSpeed = 1.0f;
// The angular pair works the same way, in radians per unit of delta time (about 10 and 100
// degrees).
const float kMinAngularSpeed = 0.17453292f;
const float kFastAngularSpeed = 1.7453293f;
const float kTwoPi = 6.2831855f;

// Accepts a null constant, so each step can test this first and dereference m_Human afterwards.
bool HasHuman(const AvatarConstant* constant)
{
    return constant != nullptr && constant->isHuman();
}

// Multiplies all four components, w included.
_float4 Mul3(const _float4& a, const _float4& b)
{
    return _float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

_float4 ScaledBy(const _float4& a, float f)
{
    return _float4(a.x * f, a.y * f, a.z * f, a.w * f);
}

// Leaves w out of the length.
float Length3(const _float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

/// d·g: the point g carried by transform d.
_float4 Carry(const trsX& d, const _float4& g)
{
    return d.t + math::quatMulVec(d.q, Mul3(d.s, g));
}

/// (2 atan(x / w), 2 atan(y / w), 2 atan(z / w)), w replaced by 1e-6 when exactly 0.
_float4 AngleVector(const _float4& q)
{
    // A unit quaternion with w exactly 0 is a half turn. The tiny substitute keeps the division
    // finite, so (1, 0, 0, 0) gives about (3.1416, 0, 0).
    const float w = q.w == 0.0f ? 1e-6f : q.w;
    return _float4(2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0);
}

/// A half angle of a component wrapped to one turn (sign kept), within a quarter turn.
float HalfAngle(float a)
{
    // fmod keeps the sign of a, so the result can still reach almost a full turn either way and is
    // folded to at most half a turn next. For a = 4 that gives 4 - 6.2832 = -2.2832 and a half
    // angle of -1.1416.
    const float wrapped = std::fmod(a, kTwoPi);
    float half = 0.5f * (wrapped > 3.1415927f ? wrapped - kTwoPi : (wrapped < -3.1415927f ? wrapped + kTwoPi : wrapped));
    // The bound lies just below pi / 2, so the tan that SetIKOnFeet takes of the result stays
    // finite.
    return half > 1.5707954f ? 1.5707954f : (half < -1.5707954f ? -1.5707954f : half);
}

// Switches off goals, hints and look-at but keeps the goal transforms, which are still read after
// the weights are gone.
void ClearWeights(human::HumanPose& pose)
{
    for (human::HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = _float4(0, 0, 0, 0);
}

// Source and destination are the same pose, so the chain is converted in place and stays global
// until ComputeLocalChain is run over it.
template<class T>
void ComputeGlobalChain(const skeleton::Skeleton* s, skeleton::SkeletonPoseT<T>* pose, int32_t node, int32_t stop)
{
    skeleton::SkeletonPoseComputeGlobal(s, pose, pose, node, stop);
}

template<class T>
void ComputeLocalChain(const skeleton::Skeleton* s, skeleton::SkeletonPoseT<T>* pose, int32_t node, int32_t stop)
{
    skeleton::SkeletonPoseComputeLocal(s, pose, pose, node, stop);
}

// The ToTrs overloads and the FromTrs specialisations let AssembleOutput serve both pose kinds
// with one body; the trsX versions just pass the value through.
trsX ToTrs(const trsX& x)
{
    return x;
}

trsX ToTrs(const math::affineX& x)
{
    return AffineToTrs(x);
}

template<class T>
T FromTrs(const trsX& x);
template<>
trsX FromTrs<trsX>(const trsX& x)
{
    return x;
}
template<>
math::affineX FromTrs<math::affineX>(const trsX& x)
{
    return math::trsToAffine(x);
}

/// The final avatar pose Y from the twisted body T (steps shared by both output kinds).
template<class T>
void AssembleOutput(const AvatarConstant* A, const AvatarMemory* M, skeleton::SkeletonPose* body,
                    skeleton::SkeletonPoseT<T>* Y)
{
    const skeleton::Skeleton* S = A->m_AvatarSkeleton.Get();
    const skeleton::Skeleton* h = A->m_Human->m_Skeleton.Get();
    const skeleton::SkeletonPose* basePose = A->m_AvatarSkeletonPose.GetOrNull();
    // Goes in first so that avatar nodes the human does not map show the base pose; mapped nodes
    // are overwritten by the last copy.
    if (basePose != nullptr)
        skeleton::SkeletonPoseCopy(basePose, Y);
    // Must be set before the chain of r is made global, because that chain starts from this node.
    Y->m_X[0] = FromTrs<T>(M->m_AvatarX);
    // Without a map, or with the human's node 0 unmapped, the output stays the base pose under the
    // new root.
    if (A->m_HumanSkeletonIndexCount == 0 || A->m_HumanSkeletonIndexArray[0] < 0)
        return;
    const int32_t r = A->m_HumanSkeletonIndexArray[0];
    // Human node 1 must keep its global placement while its parent changes from the human's root
    // to avatar node r. It is made global under the old root here, node 0 is replaced by the
    // global transform of r, and node 1 is then made local again under that.
    if (h->m_Count > 1)
        ComputeGlobalChain(h, body, 1, 1);
    ComputeGlobalChain(S, Y, r, 0);
    body->m_X[0] = ToTrs(Y->m_X[r]);
    ComputeLocalChain(S, Y, r, 0);
    if (h->m_Count > 1)
        ComputeLocalChain(h, body, 1, 1);
    // Node 0 now takes the local transform of r, so the copy below writes back to r the value it
    // already holds.
    body->m_X[0] = ToTrs(Y->m_X[r]);
    skeleton::SkeletonPoseCopy(body, Y, A->m_HumanSkeletonIndexCount, A->m_HumanSkeletonIndexArray.Get());
}
}

math::trsX AffineToTrs(const math::affineX& m)
{
    const _float4 c0(m.c0.x, m.c0.y, m.c0.z, 0), c1(m.c1.x, m.c1.y, m.c1.z, 0), c2(m.c2.x, m.c2.y, m.c2.z, 0);
    const _float4 c1o = c1 - ScaledBy(c0, math::dot3(c0, c1));
    const float l0 = Length3(c0), l1 = Length3(c1o);
    _float4 x(1, 0, 0, 0), y(0, 1, 0, 0);
    // Columns too short to divide by their length leave the identity axes in place.
    if (l0 > 1e-6f && l1 > 1e-6f)
    {
        x = ScaledBy(c0, 1.0f / l0);
        y = ScaledBy(c1o, 1.0f / l1);
    }
    // z comes from x and y rather than from c2, so mirroring shows up as a negative scale: columns
    // (2,0,0), (0,3,0), (0,0,-1) give the scale (2, 3, -1) and no rotation.
    const _float4 z = math::cross(x, y);
    trsX out;
    out.q = math::quatFromMatrixColumns(x, y, z);
    out.s = _float4(math::dot3(c0, x), math::dot3(c1, y), math::dot3(c2, z), 1.0f);
    out.t = _float4(m.t.x, m.t.y, m.t.z, 0);
    return out;
}

AvatarInput* CreateAvatarInput(const AvatarConstant*, memory::Allocator& alloc)
{
    return alloc.Construct<AvatarInput>();
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& alloc)
{
    if (input != nullptr)
        alloc.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant*, memory::Allocator& alloc)
{
    return alloc.Construct<AvatarMemory>();
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& alloc)
{
    if (memory != nullptr)
        alloc.Deallocate(memory);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, memory::Allocator& alloc)
{
    AvatarWorkspace* workspace = alloc.Construct<AvatarWorkspace>();
    // Otherwise the three poses stay null, which is what makes retarget, IK and end return early.
    if (HasHuman(constant) && !constant->m_AvatarSkeleton.IsNull())
    {
        const skeleton::Skeleton* body = constant->m_Human->m_Skeleton.Get();
        workspace->m_BodySkeletonPose = skeleton::CreateSkeletonPose<trsX>(body, alloc);
        workspace->m_BodySkeletonPoseWork = skeleton::CreateSkeletonPose<trsX>(body, alloc);
        workspace->m_BodySkeletonPoseScratch = skeleton::CreateSkeletonPose<trsX>(body, alloc);
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseScratch, alloc);
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseWork, alloc);
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPose, alloc);
    alloc.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, bool transformOutput, bool rootMotion,
                                 memory::Allocator& alloc)
{
    AvatarOutput* output = alloc.Construct<AvatarOutput>();
    const skeleton::Skeleton* avatar = constant != nullptr ? constant->m_AvatarSkeleton.GetOrNull() : nullptr;
    // Tests only that a human is present, not isHuman(), so the human poses and the motion output
    // exist for any human record.
    const bool human = constant != nullptr && !constant->m_Human.IsNull();
    const bool nodes = avatar != nullptr && avatar->m_Count > 0;
    // At most one of the two skeleton poses is created, and EvaluateAvatarEnd fills whichever
    // exists. With transformOutput set but no human there is neither.
    if (transformOutput && human && nodes)
        output->m_SkeletonPoseOutput = skeleton::CreateSkeletonPose<trsX>(avatar, alloc);
    if (!transformOutput && nodes)
        output->m_SkeletonAffinePoseOutput = skeleton::CreateSkeletonPose<math::affineX>(avatar, alloc);
    if (human || (constant != nullptr && constant->m_RootMotionBoneIndex != -1) || rootMotion)
        output->m_MotionOutput = alloc.Construct<MotionOutput>();
    if (human)
    {
        output->m_HumanPoseBaseOutput = alloc.Construct<human::HumanPose>();
        output->m_HumanPoseOutput = alloc.Construct<human::HumanPose>();
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    // CreateAvatarOutput leaves these two null. Whatever is attached later is destroyed here, so
    // it has to come from the same allocator.
    if (output->m_Values != nullptr)
        DestroyValueArray(output->m_Values, alloc);
    if (output->m_ValuesMask != nullptr)
        DestroyValueArrayMask(output->m_ValuesMask, alloc);
    skeleton::DestroySkeletonPose(output->m_SkeletonPoseOutput, alloc);
    skeleton::DestroySkeletonPose(output->m_SkeletonAffinePoseOutput, alloc);
    if (output->m_MotionOutput != nullptr)
        alloc.Deallocate(output->m_MotionOutput);
    if (output->m_HumanPoseOutput != nullptr)
        alloc.Deallocate(output->m_HumanPoseOutput);
    if (output->m_HumanPoseBaseOutput != nullptr)
        alloc.Deallocate(output->m_HumanPoseBaseOutput);
    alloc.Deallocate(output);
}

void EvaluateAvatarDX(const ControllerBindingConstant* binding, const AvatarInput* I, AvatarMemory* M, AvatarWorkspace* W,
                      AvatarOutput* O)
{
    const AvatarConstant* A = binding != nullptr ? binding->m_Avatar : nullptr;
    if (!HasHuman(A) || O->m_MotionOutput == nullptr || O->m_HumanPoseOutput == nullptr)
        return;
    MotionOutput& motion = *O->m_MotionOutput;
    // Works on a copy of the delta; only the pivot correction below is written back to the motion
    // output.
    trsX d = MotionOutputGetDeltaTransform(motion);
    const trsX& Lf = motion.m_PrevLeftFootX;
    const trsX& Rf = motion.m_PrevRightFootX;
    const _float4 gl = O->m_HumanPoseOutput->m_GoalArray[human::kLeftFootGoal].m_X.t;
    const _float4 gr = O->m_HumanPoseOutput->m_GoalArray[human::kRightFootGoal].m_X.t;
    const float tau = motion.m_DeltaTime;

    float sL = 0.0f, sR = 0.0f;
    // With no elapsed time both speeds stay 0, which later puts the pivot halfway between the
    // feet.
    if (tau != 0.0f)
    {
        // Carries this frame's foot goal through the root delta into the previous root's space, so
        // the difference to the previous foot is the foot's real movement. It is then expressed in
        // that foot's own rotation and scale.
        const _float4 l = math::quatMulVec(math::quatConj(Lf.q), Carry(d, gl) - Lf.t);
        const _float4 r = math::quatMulVec(math::quatConj(Rf.q), Carry(d, gr) - Rf.t);
        sL = Length3(_float4(l.x / Lf.s.x, l.y / Lf.s.y, l.z / Lf.s.z, 0)) / tau;
        sR = Length3(_float4(r.x / Rf.s.x, r.y / Rf.s.y, r.z / Rf.s.z, 0)) / tau;
    }
    // The first evaluation has no stored pivot to compare with. Later ones use the pivot and
    // weight kept from the evaluation before, so this block must run before both are overwritten
    // below.
    if (!M->m_FirstEval)
    {
        const _float4 p = Lf.t + ScaledBy(Rf.t - Lf.t, M->m_PivotWeight);
        const _float4 e = M->m_Pivot - p;
        const float k = I->m_FeetPivotActive * motion.m_PivotFactor;
        // Shifts the root by the pivot's horizontal drift, scaled by k; y is left out so the
        // correction never changes the height.
        d.t = d.t + math::quatMulVec(d.q, Mul3(d.s, _float4(e.x * k, 0, e.z * k, 0)));
        // Written back so that EvaluateAvatarX, which reads the delta afresh, integrates the
        // corrected motion.
        MotionOutputSetDeltaPosition(motion, d.t);
    }
    const float sum = sL + sR;
    float c = 0.0f;
    if (sum > 0.0f)
    {
        float share = sL / sum;
        share = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share);
        c = share - 0.5f;
    }
    // The pivot leans toward the slower foot. With speeds 3 (left) and 1 (right) and a factor of
    // 1, share is 0.75, c is 0.25 and the weight 0.75, three quarters of the way to the right
    // foot.
    M->m_PivotWeight = c * motion.m_PivotFactor + 0.5f;
    M->m_Pivot = gl + ScaledBy(gr - gl, M->m_PivotWeight);
    // Scaled only after the write-back, because EvaluateAvatarX applies the human's scale itself
    // and would otherwise apply it twice.
    d.t = ScaledBy(d.t, A->m_Human->m_Scale);
    W->m_AvatarX = math::mul(M->m_AvatarX, d);
}

void EvaluateAvatarX(const AvatarConstant* A, const AvatarInput*, AvatarOutput* O, AvatarMemory* M, const AvatarWorkspace*)
{
    if (O->m_MotionOutput == nullptr)
        return;
    trsX d = MotionOutputGetDeltaTransform(*O->m_MotionOutput);
    if (HasHuman(A))
        d.t = ScaledBy(d.t, A->m_Human->m_Scale);
    // Accumulates on the stored root, so calling this twice in a frame moves the avatar twice.
    M->m_AvatarX = math::mul(M->m_AvatarX, d);
}

void EvaluateAvatarRetarget(const AvatarConstant* A, const AvatarInput* I, AvatarOutput* O, AvatarMemory* M,
                            AvatarWorkspace* W, bool singlePose)
{
    if (!HasHuman(A) || W->m_BodySkeletonPose == nullptr)
        return;
    const trsX X = M->m_AvatarX;
    human::HumanPose limb;
    const human::HumanPose* limbPose = nullptr;
    if (singlePose)
    {
        // RetargetTo writes into m_HumanPoseOutput, so its source has to be copied out first: into
        // the base pose for a single pose, otherwise into a local limb pose that is passed along
        // with the existing base.
        human::HumanPoseCopy(*O->m_HumanPoseBaseOutput, *O->m_HumanPoseOutput, false);
    }
    else
    {
        human::HumanPoseCopy(limb, *O->m_HumanPoseOutput, false);
        limbPose = &limb;
    }
    human::RetargetTo(A->m_Human.Get(), O->m_HumanPoseBaseOutput, limbPose, X, O->m_HumanPoseOutput,
                      W->m_BodySkeletonPose, W->m_BodySkeletonPoseWork);
    // Clears before the feet are set up, since SetIKOnFeet raises the foot weights to 1 and
    // clearing later would disable them.
    ClearWeights(*O->m_HumanPoseOutput);
    if (I->m_IKOnFeet)
    {
        SetIKOnFeet(true, *A, *I, *M, *W, *O);
        SetIKOnFeet(false, *A, *I, *M, *W, *O);
    }
}

void SetIKOnFeet(bool left, const AvatarConstant& A, const AvatarInput& I, AvatarMemory& M, AvatarWorkspace& W,
                 AvatarOutput& O)
{
    human::HumanGoal& G = O.m_HumanPoseOutput->m_GoalArray[left ? human::kLeftFootGoal : human::kRightFootGoal];
    // A reference into the memory: stabilisation moves the stored foot itself, starting from where
    // the last evaluation left it.
    trsX& F = left ? M.m_LeftFootX : M.m_RightFootX;
    const float delta = I.m_DeltaTime;
    const trsX& R = M.m_AvatarX;
    const trsX& P = W.m_AvatarX;
    const human::Human& H = *A.m_Human;
    G.m_WeightT = 1.0f;
    G.m_WeightR = 1.0f;

    // On the first evaluation there is no earlier foot to limit against, so the goal is used as it
    // is.
    if (I.m_StabilizeFeet && !M.m_FirstEval)
    {
        const MotionOutput* motion = O.m_MotionOutput;
        const float footSpeedT = motion != nullptr ? (left ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT) : 0.0f;
        const float footSpeedQ = motion != nullptr ? (left ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ) : 0.0f;
        // Without a positive delta time nothing may move: both limits are 0.
        const bool timed = delta > 0.0f;
        const _float4 qr = math::quatMul(math::quatConj(R.q), P.q);
        // The foot may turn as fast as its own motion plus the rotation between the stored and the
        // predicted root; the linear limit is built the same way.
        float maxAngular = timed ? Length3(AngleVector(qr)) / delta + footSpeedQ : 0.0f;

        _float4 t = math::quatMulVec(math::quatConj(F.q), G.m_X.t - F.t);
        _float4 qg = math::quatMul(math::quatConj(F.q), G.m_X.q);
        const float tLength = Length3(t);
        if (tLength > 0.0f)
        {
            float maxLinear = 0.0f;
            if (timed)
            {
                maxLinear = Length3(math::quatMulVec(math::quatConj(R.q), P.t - R.t)) / delta + footSpeedT;
                // The negated comparison also turns a NaN into 0.
                if (!(maxLinear > kMinTranslationSpeed))
                    maxLinear = 0.0f;
                if (maxLinear > kFastTranslationSpeed)
                    maxLinear *= 2.0f;
            }
            const float speed = timed ? tLength / delta : tLength;
            // Shortens the step to what the limit allows. With a delta of 0.02, a distance of 0.03
            // is a speed of 1.5; a limit of 0.6 scales it by 0.4 to 0.012, and a limit of 2.4
            // leaves it whole.
            t = speed > 0.0f && maxLinear < speed ? ScaledBy(t, maxLinear / speed) : (timed ? t : _float4(0, 0, 0, 0));
        }
        _float4 u = AngleVector(qg);
        const float uLength = Length3(u);
        bool turned = false;
        if (uLength > 0.0f)
        {
            if (!(maxAngular > kMinAngularSpeed))
                maxAngular = 0.0f;
            if (maxAngular > kFastAngularSpeed)
                maxAngular *= 2.0f;
            const float speed = timed ? uLength / delta : uLength;
            if (!timed)
                u = _float4(0, 0, 0, 0);
            else if (maxAngular < speed)
                u = ScaledBy(u, maxAngular / speed);
            const _float4 half(HalfAngle(u.x), HalfAngle(u.y), HalfAngle(u.z), 0);
            turned = half.x != 0.0f || half.y != 0.0f || half.z != 0.0f;
            // The inverse of AngleVector: the tangents of the half angles with w = 1, normalised,
            // give the quaternion back.
            qg = turned ? math::normalize(_float4(std::tan(half.x), std::tan(half.y), std::tan(half.z), 1.0f))
                        : math::quatIdentity();
        }
        // The position is updated before the rotation because t is expressed in the foot's old
        // orientation.
        F.t = F.t + math::quatMulVec(F.q, Mul3(F.s, t));
        if (turned)
            F.q = math::normalize(math::quatMul(F.q, qg));
        G.m_X = F;
    }
    // Moves the feet apart along the foot's local z, left negative and right positive: a scale of
    // 1 and a spacing of 0.1 give -0.1 and 0.1. Zeroing y below keeps the goal's height.
    const float k = (left ? -1.0f : 1.0f) * H.m_Scale * H.m_FeetSpacing;
    _float4 o = math::quatMulVec(G.m_X.q, _float4(0, 0, k, 0));
    o.y = 0.0f;
    o.w = 0.0f;
    G.m_X.t = G.m_X.t + Mul3(R.s, o);
}

void EvaluateAvatarIK(const AvatarConstant* A, const AvatarInput*, AvatarOutput* O, AvatarMemory* M, AvatarWorkspace* W,
                      bool hintsFromPose)
{
    if (!HasHuman(A) || W->m_BodySkeletonPose == nullptr)
        return;
    human::HumanPose& H = *O->m_HumanPoseOutput;
    const human::Human* human = A->m_Human.Get();
    bool active = H.m_LookAtWeight.x > 0.0f || H.m_LookAtWeight.y > 0.0f || H.m_LookAtWeight.z > 0.0f ||
                  H.m_LookAtWeight.w > 0.0f;
    for (int32_t g = 0; g < human::kLastGoal && !active; ++g)
    {
        const human::HumanGoal& goal = H.m_GoalArray[g];
        active = goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    }
    // Set even when nothing is solved, because EvaluateAvatarEnd places the body from this node.
    W->m_BodySkeletonPose->m_X[0] = H.m_RootX;
    if (active || hintsFromPose)
    {
        // Both the hints and the solver need the global pose, so it is skipped when neither is
        // wanted.
        skeleton::SkeletonPoseComputeGlobal(human->m_Skeleton.Get(), W->m_BodySkeletonPose, W->m_BodySkeletonPoseWork);
        if (hintsFromPose)
        {
            for (int32_t g = 0; g < human::kLastGoal; ++g)
                H.m_GoalArray[g].m_HintT = human::HumanGetHintPosition(human, W->m_BodySkeletonPoseWork, g);
        }
        if (active)
            human::FullBodySolve(human, &H, W->m_BodySkeletonPose, W->m_BodySkeletonPoseWork, W->m_BodySkeletonPoseScratch);
    }
    // Read after the solve and kept for the next frame's stabilisation.
    M->m_LeftFootX = H.m_GoalArray[human::kLeftFootGoal].m_X;
    M->m_RightFootX = H.m_GoalArray[human::kRightFootGoal].m_X;
    ClearWeights(H);
}

void EvaluateAvatarEnd(const AvatarConstant* A, const AvatarInput*, AvatarOutput* O, AvatarMemory* M, AvatarWorkspace* W)
{
    if (!HasHuman(A) || W->m_BodySkeletonPose == nullptr)
        return;
    // Twisting and assembling overwrite nodes, so they run on a copy and the solved body pose
    // stays intact.
    skeleton::SkeletonPoseCopy(W->m_BodySkeletonPose, W->m_BodySkeletonPoseWork);
    human::TwistSolve(A->m_Human.Get(), W->m_BodySkeletonPoseWork, W->m_BodySkeletonPoseScratch);
    if (O->m_SkeletonPoseOutput != nullptr)
        AssembleOutput(A, M, W->m_BodySkeletonPoseWork, O->m_SkeletonPoseOutput);
    else if (O->m_SkeletonAffinePoseOutput != nullptr)
        AssembleOutput(A, M, W->m_BodySkeletonPoseWork, O->m_SkeletonAffinePoseOutput);
}
}
}
