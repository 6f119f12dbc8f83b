#pragma once

// What skinned mesh renderers need of an Animator whose bones are read from
// its skeleton pose rather than from transforms: the record of one skin-matrix
// computation and the function that runs it, which the animation module
// installs at its initialisation and removes at its clean-up.

#include <cstdint>

class Matrix4x4f;
class SharedMeshData;
namespace Orvel { class Component; }

/// One skin-matrix computation. Allocated by the renderer under TempJobAlloc
/// (alignment 16) and freed by the function that runs it.
struct CalculateSkinMatricesTask
{
    /// The Animator (class 95) whose global-space skeleton pose is read.
    Orvel::Component* animator;
    /// Per output matrix, the skeleton node of that bone.
    const uint16_t* skeletonIndices;
    /// The skeleton node of the renderer's root bone.
    int32_t rootIndex;
    int32_t boneCount;
    /// Mesh data whose bind poses are applied, or null; the task holds one
    /// reference and releases it.
    SharedMeshData* sharedMeshData;
    /// Output the bones' global-space matrices unchanged (no root, no bind poses).
    bool useGlobalPoses;
    Matrix4x4f* outMatrices;
};

/// Runs a task: fills its boneCount matrices, releases its mesh data and frees it.
typedef void CalculateAnimatorSkinMatricesFunc(CalculateSkinMatricesTask* task);

/// Set by the animation module while it is initialised; null otherwise.
extern CalculateAnimatorSkinMatricesFunc* gCalculateAnimatorSkinMatricesFunc;
