/*
 * Checks that DrawUtil::DrawMesh draws with the current camera's world-to-camera matrix and then
 * puts the device's earlier view matrix back. The fixture installs a device that copies its view
 * matrix at the moment of a DrawBuffers call, so a change undone before DrawMesh returns can still
 * be seen. The test sets a camera and an unrelated view matrix, draws one triangle and compares
 * the three.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"

namespace
{
bool Same(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Bitwise on purpose: the matrices have to be copies of one another, and even a rounding
    // difference counts as unequal.
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}
/// Keeps the view matrix of every draw.
class ViewAtDrawDevice : public MatrixKeepingGfxDevice
{
public:
    std::vector<Matrix4x4f> viewsAtDraw;
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        viewsAtDraw.push_back(view);
    }
};

class MeshDrawingCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        drawDevice.MakeBackBuffers();
        SetGfxDevice(&drawDevice);
    }
    void TearDown() override
    {
        GetMeshVertexFormatManager().ReleaseAll();
        CameraTest::TearDown();
    }
    ViewAtDrawDevice drawDevice;
};
}

TEST_F(MeshDrawingCameraTest, DrawMeshSeesTheCurrentCamerasView)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    GetRenderManager().SetCurrentCamera(&camera);
    Mesh* mesh = NewObject<Mesh>(43);
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    mesh->SetVertices(positions, 3);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles));
    Matrix4x4f before;
    // A translation by 7 on all axes cannot be mistaken for the view of a camera at z = -10.
    before.SetTranslate(Vector3f(7, 7, 7));
    drawDevice.SetViewMatrix(before);

    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    DrawUtil::DrawMesh(channels, *mesh, Matrix4x4f(), 0);
    ASSERT_EQ(1u, drawDevice.viewsAtDraw.size());
    EXPECT_TRUE(Same(camera.GetWorldToCameraMatrix(), drawDevice.viewsAtDraw[0]));
    EXPECT_FALSE(Same(before, drawDevice.viewsAtDraw[0]));
    EXPECT_TRUE(Same(before, drawDevice.GetViewMatrix())) << "restored afterwards";
}
