#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

namespace
{
class DroppedMeshCollisionTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InitializeModule_Physics();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // The mesh is destroyed first, its buffers going back to the device.
        PhysicsTest::TearDown();
        SetGfxDevice(nullptr);
        CleanupModule_Physics();
    }
    RecordingGfxDevice device;
};
} // namespace

// A mesh whose CPU copy the upload dropped, without baked collision data, has
// nothing to cook its physics mesh from: none, with the cooking's message.
TEST_F(DroppedMeshCollisionTest, ADroppedMeshWithoutBakedDataGivesNoPhysicsMesh)
{
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    mesh->SetName("Dropped");
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 0, 1)};
    mesh->SetVertices(corners, 4);
    const uint32_t triangles[12] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    ASSERT_TRUE(mesh->SetIndices(triangles, 12, 0, kPrimitiveTriangles));
    mesh->UploadMeshData(true);
    ASSERT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);

    LogRecorder log;
    EXPECT_EQ(mesh->GetSharedPxMesh(), nullptr);
    EXPECT_EQ(mesh->GetSharedPxConvexMesh(), nullptr);
    bool reported = false;
    for (const std::string& text : log.texts())
        reported |= text.find("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.") !=
                    std::string::npos;
    EXPECT_TRUE(reported);
}
