#pragma once

/// How a matrix scales: none, uniformly, or differently per axis.
enum TransformType
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2
};
