#pragma once

/// How a matrix scales: none, uniformly, or differently per axis; the
/// mirrored bit combines with either.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4
};
