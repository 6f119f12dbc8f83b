#pragma once

// The legacy device's transforms. The fixed-function GL matrices are kept in
// step with the stored ones for shaders that read the GL matrix state.

#include "Runtime/Math/Matrix4x4.h"

struct TransformMatricesGL
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
};

namespace legacyGL
{
/// The model-view matrix becomes view x world (the matrix mode is model-view).
void SetWorldMatrix(TransformMatricesGL& matrices, const Matrix4x4f& world);
/// Also resets the world matrix and recomputes view-projection.
void SetViewMatrix(TransformMatricesGL& matrices, const Matrix4x4f& view);
/// View-projection is left as it is until the next view matrix.
void SetProjectionMatrix(TransformMatricesGL& matrices, const Matrix4x4f& projection);
/// GL's model-view matrix as it is now.
Matrix4x4f GetWorldViewMatrix();
} // namespace legacyGL
