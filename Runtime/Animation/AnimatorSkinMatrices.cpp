/*
 * Turns an Animator's global-space skeleton pose into one matrix per bone of a skinned mesh task.
 * DoCalculateAnimatorSkinMatrices takes the pose from the task's Animator, lets
 * CalculateSkinMatricesFromPose fill outMatrices, and then gives back the pose, the mesh data and
 * the task, in that order. The matrices are either the global node transforms themselves or those
 * transforms relative to the rigid part of the root node, multiplied by the bind pose when the
 * task carries mesh data.
 */
#include "Runtime/Animation/AnimatorSkinMatrices.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/kinetra/Skeleton.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
/// The inverse of the rigid part of a node's global transform: rotation from
/// the orthonormalised x and y columns, translation removed, scale dropped.
Matrix4x4f RigidInverse(const Matrix4x4f& global)
{
    const Vector3f c0 = global.GetColumn3(0);
    const Vector3f c1 = global.GetColumn3(1);
    const Vector3f c1o = c1 - c0 * Dot(c0, c1);
    Vector3f x(1, 0, 0), y(0, 1, 0);
    const float l0 = Magnitude(c0), l1 = Magnitude(c1o);
    // A column shorter than 1e-6 cannot be divided by its length, so a collapsed root keeps the
    // identity axes and contributes its translation alone.
    if (l0 > 1e-6f && l1 > 1e-6f)
    {
        x = c0 / l0;
        y = c1o / l1;
    }
    // Column 2 of the global matrix is not read, so scale or mirroring on it has no influence on
    // the inverse.
    const Vector3f z = Cross(x, y);
    const Vector3f t = global.GetPosition();
    Matrix4x4f inverse;
    // Rows of the inverse rotation are the axes.
    const Vector3f axes[3] = {x, y, z};
    for (int r = 0; r < 3; ++r)
    {
        inverse.Get(r, 0) = axes[r].x;
        inverse.Get(r, 1) = axes[r].y;
        inverse.Get(r, 2) = axes[r].z;
        // Undoing p = R * a + t gives a = Rt * p - Rt * t, hence the negated projections: identity
        // axes and t = (1, 2, 3) give (-1, -2, -3).
        inverse.Get(r, 3) = -Dot(axes[r], t);
    }
    return inverse;
}

void ForceAffineBottomRow(Matrix4x4f& m)
{
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
}

} // namespace

void CalculateSkinMatricesFromPose(const CalculateSkinMatricesTask& task, const Matrix4x4f* globalPose)
{
    if (globalPose == nullptr)
    {
        ErrorString("no animated pose. thread failure.");
        for (int k = 0; k < task.boneCount; ++k)
            task.outMatrices[k] = Matrix4x4f();
        return;
    }
    if (task.useGlobalPoses)
    {
        for (int k = 0; k < task.boneCount; ++k)
        {
            task.outMatrices[k] = globalPose[task.skeletonIndices[k]];
            ForceAffineBottomRow(task.outMatrices[k]);
        }
        return;
    }
    const Matrix4x4f rootInverse = RigidInverse(globalPose[task.rootIndex]);
    for (int k = 0; k < task.boneCount; ++k)
    {
        Matrix4x4f bone;
        // Worked on as a copy, since the pose is const and the bottom row must read 0, 0, 0, 1
        // before the multiplication.
        Matrix4x4f node = globalPose[task.skeletonIndices[k]];
        ForceAffineBottomRow(node);
        MultiplyMatrices4x4(&rootInverse, &node, &bone);
        // The bind pose is indexed by the mesh's bone k, the pose by the skeleton node that
        // skeletonIndices maps k to.
        if (task.sharedMeshData != nullptr)
            MultiplyMatrices4x4(&bone, &task.sharedMeshData->m_BindPose[k], &task.outMatrices[k]);
        else
            task.outMatrices[k] = bone;
        ForceAffineBottomRow(task.outMatrices[k]);
    }
}

void DoCalculateAnimatorSkinMatrices(CalculateSkinMatricesTask* task)
{
    // The renderer's layer knows the Animator only as a component.
    Animator* animator = task->animator != nullptr && task->animator->IsDerivedFrom(ClassTraits_Animator::kClassID)
                             ? static_cast<Animator*>(task->animator)
                             : nullptr;
    kinetra::skeleton::SkeletonPoseAffine* temporary = nullptr;
    const kinetra::skeleton::SkeletonPoseAffine* pose =
        animator != nullptr ? animator->GetGlobalSpaceSkeletonPose(temporary) : nullptr;
    // An affine transform is four columns of four floats, as a column-major matrix.
    static_assert(sizeof(math::affineX) == sizeof(Matrix4x4f), "a pose node is one matrix");
    CalculateSkinMatricesFromPose(*task, pose != nullptr ? reinterpret_cast<const Matrix4x4f*>(pose->m_X.Get()) : nullptr);
    // The matrices have been read out of the pose by now. Without an Animator this is reached with
    // temporary still null.
    Animator::FreeGlobalSpaceSkeletonPose(temporary);
    if (task->sharedMeshData != nullptr)
        task->sharedMeshData->Release();
    ORVEL_FREE(kMemTempJobAlloc, task);
}
