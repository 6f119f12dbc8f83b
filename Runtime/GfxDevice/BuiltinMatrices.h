#pragma once

// The derived built-in matrices the devices upload beside world-view and
// world: a transposed copy and the general 3D inverse.

#include "Runtime/Math/Matrix4x4.h"

inline Matrix4x4f TransposedBuiltinMatrix(const Matrix4x4f& m)
{
    Matrix4x4f t = m;
    t.Transpose();
    return t;
}

inline Matrix4x4f InverseBuiltinMatrix(const Matrix4x4f& m)
{
    Matrix4x4f inverse;
    InvertMatrix4x4_General3D(m.GetPtr(), inverse.GetPtr());
    return inverse;
}
