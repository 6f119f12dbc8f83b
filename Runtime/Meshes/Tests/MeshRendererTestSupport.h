/*
 * Installs a recording device for each test, builds small triangle meshes and makes game objects
 * with a mesh filter, a mesh renderer or both. Draws end in DrawBuffers, which notes where each
 * range starts in the index buffer, so a test can tell which sub-mesh was drawn. The code sits in
 * an anonymous namespace, so each source file that includes it gets its own copy.
 */
#pragma once

// The fixture of the mesh renderer tests: mesh renderers and filters on game
// objects, drawn through a device that records the draws.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Renderers/RenderNodeQueue.h"


namespace
{
const int kMeshParticleEmitterClassID = 87;

/// Keeps the first index of every range drawn.
class DrawRecordingDevice : public RecordingGfxDevice
{
public:
    // Grows over the whole test in drawing order; nothing here clears it between draws.
    std::vector<uint32_t> drawnFirstIndices;
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*, const ChannelAssigns&) override
    {
        // The range gives a byte offset, and halving it gives an index number for 16-bit indices:
        // byte 6 is index 3, the start of sub-mesh 1 in a mesh from NewMesh.
        for (int i = 0; i < rangeCount; ++i)
            drawnFirstIndices.push_back(ranges[i].firstIndexByte / 2);
    }
};

class MeshRendererTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        // Meshes give their device buffers back before the device goes.
        GameObjectTest::TearDown();
        // The device is a member and dies with the fixture, so it must not stay installed.
        SetGfxDevice(nullptr);
    }
    DrawRecordingDevice device;

    /// A mesh with subMeshCount sub-meshes, sub-mesh i a triangle around x = 10 i.
    Mesh* NewMesh(const char* name, unsigned subMeshCount = 1)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetName(name);
        std::vector<Vector3f> positions;
        for (unsigned i = 0; i < subMeshCount; ++i)
        {
            const float x = 10.0f * (float)i;
            positions.push_back(Vector3f(x, 0, 0));
            positions.push_back(Vector3f(x + 1, 0, 0));
            positions.push_back(Vector3f(x, 1, 0));
        }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetSubMeshCount(subMeshCount);
        for (unsigned i = 0; i < subMeshCount; ++i)
        {
            // Sub-meshes share no vertices: sub-mesh 2 uses 6, 7 and 8.
            const uint32_t triangle[3] = { 3 * i, 3 * i + 1, 3 * i + 2 };
            // EXPECT is used because ASSERT cannot return from a function that has a result.
            EXPECT_TRUE(mesh->SetIndices(triangle, 3, i, kPrimitiveTriangles));
        }
        return mesh;
    }

    Orvel::GameObject& NewObjectWith(bool filter, bool renderer)
    {
        Orvel::GameObject& go = NewGameObject("Rocky");
        if (filter)
            AddComponentUnchecked(go, ClassTraits_MeshFilter::kClassID, nullptr, nullptr);
        if (renderer)
            AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr);
        return go;
    }
    static MeshFilter& FilterOf(Orvel::GameObject& go)
    {
        // The object must have a filter, as the result is dereferenced unchecked; RendererOf asks
        // the same for its renderer.
        return *static_cast<MeshFilter*>(go.QueryComponentExactTypeImplementation(ClassTraits_MeshFilter::kClassID));
    }
    static MeshRenderer& RendererOf(Orvel::GameObject& go)
    {
        return *static_cast<MeshRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_MeshRenderer::kClassID));
    }
};

inline AABB LocalBounds(MeshRenderer& renderer)
{
    AABB bounds;
    renderer.GetLocalAABB(bounds);
    return bounds;
}
}
