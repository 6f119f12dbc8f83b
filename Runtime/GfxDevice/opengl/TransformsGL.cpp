/*
 * Stores the transforms and mirrors them in GL's matrix stacks. The setters leave the mode at
 * model-view, which SetWorldMatrix relies on because it sets none itself. Set the projection
 * before the view, since only the view setter combines them.
 */
#include "Runtime/GfxDevice/opengl/TransformsGL.h"

#include <GL/glew.h>

namespace legacyGL
{
void SetWorldMatrix(TransformMatricesGL& matrices, const Matrix4x4f& world)
{
    matrices.world = world;
    // GL multiplies on the right, so loading view first gives view x world.
    glLoadMatrixf(matrices.view.GetPtr());
    glMultMatrixf(world.GetPtr());
}

void SetViewMatrix(TransformMatricesGL& matrices, const Matrix4x4f& view)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.GetPtr());
    matrices.view = view;
    MultiplyMatrices4x4(&matrices.projection, &view, &matrices.viewProjection);
    matrices.world = Matrix4x4f();
}

void SetProjectionMatrix(TransformMatricesGL& matrices, const Matrix4x4f& projection)
{
    matrices.projection = projection;
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.GetPtr());
    glMatrixMode(GL_MODELVIEW);
}

Matrix4x4f GetWorldViewMatrix()
{
    Matrix4x4f modelView;
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView.GetPtr());
    return modelView;
}
} // namespace legacyGL
