#pragma once

// The skin matrices of an Animator whose bones are read from its skeleton
// pose rather than from transforms: the function the animation module installs
// in the skinned mesh renderers' hook (Runtime/Meshes/AnimatorSkinMatricesHook.h)
// at its initialisation and removes at its clean-up.

#include "Runtime/Meshes/AnimatorSkinMatricesHook.h"

class Matrix4x4f;

/// The skin matrices of a task from a global-space skeleton pose (one
/// column-major matrix per skeleton node); without a pose the error "no
/// animated pose. thread failure." and identity matrices. Does not free the task.
void CalculateSkinMatricesFromPose(const CalculateSkinMatricesTask& task, const Matrix4x4f* globalPose);

/// The function the animation module installs in gCalculateAnimatorSkinMatricesFunc:
/// fills the task's matrices from its Animator's pose, releases the task's mesh
/// data and frees the task.
void DoCalculateAnimatorSkinMatrices(CalculateSkinMatricesTask* task);
