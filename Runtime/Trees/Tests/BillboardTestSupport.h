/*
 * Lets a test look at the geometry of a billboard draw without a GPU. The fixture installs its
 * device as both the real and the current one, and that device hands out a dynamic vertex buffer
 * which copies a chunk's bytes on release and files them with the draw that follows. A test builds
 * an asset and renderers, calls DrawBatch or Render, then reads the lists kept by the device and
 * its buffer, which are not cleared between draws. A chunk has to be asked for, released and drawn
 * in that order, because just one open and one released chunk are remembered.
 */
#pragma once

// Shared helpers of the billboard tests: a recording device whose geometry
// jobs really run, keeping every drawn chunk's bytes and every copied sheet's
// vectors, assets built by hand, and renderers drawn as the render loop does.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

namespace billboardtests
{
/// Keeps each released chunk's bytes and records each draw with the chunk it drew.
class BillboardChunkVBO : public RecordingDynamicVBO
{
public:
    // The reserved count comes from GetChunk and the two arrays from ReleaseChunk, so a test can
    // compare what was asked for with what was written.
    struct Chunk
    {
        uint32_t reservedVertices = 0;
        std::vector<float> vertices; // nine floats per vertex
        std::vector<uint16_t> indices;
    };
    struct Draw
    {
        // A copy of its own, so later chunks leave the draws already recorded unchanged.
        Chunk chunk;
        // Stays false when the draw came with null params; the params below are then zeroed.
        bool hasParams = false;
        DrawParams params = {};
    };
    std::vector<Draw> draws;
    // Counts requests, whether or not a draw follows.
    int chunksAsked = 0;

    bool GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType primitive,
                  DynamicVBOChunkHandle* handle) override
    {
        ++chunksAsked;
        EXPECT_EQ(BillboardBatchManager::kVertexStride, stride);
        EXPECT_EQ(kPrimitiveTriangles, primitive);
        // Starting empty keeps the last chunk's bytes out when the handle comes back with a null
        // data pointer.
        m_Open = Chunk();
        m_Open.reservedVertices = vertexCount;
        return DynamicVBO::GetChunk(stride, vertexCount, indexCount, primitive, handle);
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        // The copy is made before the base class takes the chunk back, since the pointers may not
        // be readable afterwards. It uses the counts given at release, not the reserved ones: 4
        // vertices are 4 x 9 floats, or 4 x 36 = 144 bytes.
        if (handle.vertexData != nullptr)
        {
            m_Open.vertices.resize((size_t)vertexCount * 9);
            std::memcpy(m_Open.vertices.data(), handle.vertexData, (size_t)vertexCount * 36);
        }
        if (handle.indexData != nullptr)
        {
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(handle.indexData);
            m_Open.indices.assign(indices, indices + indexCount);
        }
        // Draws read this copy, so several draws of one released chunk record the same bytes.
        m_Released = m_Open;
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams* params) override
    {
        // The draw ends here: it is recorded and not passed on to the base class.
        Draw draw;
        draw.chunk = m_Released;
        draw.hasParams = params != nullptr;
        if (params != nullptr)
            draw.params = *params;
        draws.push_back(draw);
    }

private:
    Chunk m_Open, m_Released;
};

/// A recording device with real geometry jobs; notes each scheduled group's job sizes and each copied sheet.
class BillboardJobDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override
    {
        // The pointer is kept for looking at the records, while the caller receives the buffer.
        // Another call would move vbo to the newer one.
        vbo = ORVEL_NEW(BillboardChunkVBO, kMemGfxDevice)();
        return vbo;
    }
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* function, const GeometryJobInstruction* instructions,
                                                uint32_t count, GfxPrimitiveType primitive,
                                                DynamicVBOChunkHandle* outHandle) override
    {
        // One count per instruction: a call with two jobs of 400 and 8 vertices adds the group
        // {400, 8}.
        std::vector<uint32_t> vertices;
        for (uint32_t i = 0; i < count; ++i)
            vertices.push_back(instructions[i].vertexCount);
        groups.push_back(vertices);
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobsInternal(function, instructions, count, primitive,
                                                                   outHandle);
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        // The values are copied out by name index, because the sheet may change after the call.
        // Other property types are passed on but not kept here.
        std::map<int, Vector4f> vectors;
        for (int i = sheet.GetTypeBegin(ShaderPropertySheet::kVector);
             i < sheet.GetTypeEnd(ShaderPropertySheet::kVector); ++i)
            vectors[sheet.GetNames()[i]] = *sheet.GetVectorAt(sheet.GetValueOffsets()[i]);
        sheets.push_back(vectors);
        RecordingGfxDevice::SetShaderPropertiesCopied(sheet);
    }
    BillboardChunkVBO* vbo = nullptr;
    std::vector<std::vector<uint32_t> > groups;
    std::vector<std::map<int, Vector4f> > sheets;
};

inline ChannelAssigns BillboardChannels()
{
    // The three inputs take consecutive attributes from attribute 0 on: position, corner
    // coordinate, then the per-billboard values.
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    channels.Bind(kShaderChannelTexCoord0, (VertexComponent)(kVertexCompAttrib0 + 1));
    channels.Bind(kShaderChannelTexCoord1, (VertexComponent)(kVertexCompAttrib0 + 2));
    return channels;
}

/// Game objects, billboard assets and the recording device.
class BillboardTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Geometry jobs run on real workers; the queue stays for the process.
        if (!JobQueueCreated())
            CreateJobQueueWithWorkerCountForTests(3);
        // The device has to be installed before the billboard code asks for it. GetDynamicVBO then
        // makes it create its buffer, which sets the vbo checked below.
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        device.GetDynamicVBO();
        ASSERT_NE(nullptr, device.vbo);
        BillboardBatchManager::StaticInitialize();
    }
    void TearDown() override
    {
        // The base goes first, so that its clean-up still finds the batch manager and the device
        // in place. The global pointers are cleared at the end because the device is a member and
        // dies with the fixture.
        GameObjectTest::TearDown();
        BillboardBatchManager::StaticCleanup();
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }

    /// An asset of the given size whose cutout mesh is vertexCount vertices along x, indexed by indices.
    BillboardAsset& NewAsset(float width, float height, float bottom, size_t vertexCount,
                             const std::vector<uint16_t>& indices, size_t images = 1)
    {
        BillboardAsset& asset = *NewObject<BillboardAsset>(ClassTraits_BillboardAsset::kClassID);
        asset.SetWidth(width);
        asset.SetHeight(height);
        asset.SetBottom(bottom);
        // Rectangle i starts at x = i, so a recorded value tells which image it came from.
        dynamic_array<Vector4f> rects;
        for (size_t i = 0; i < images; ++i)
            rects.push_back(Vector4f((float)i, 0.0f, 0.5f, 0.5f));
        asset.SetImages(rects);
        // Four vertices become (0, 0), (1, 1), (2, 0), (3, 1). That zigzag is no rectangle, so a
        // test that needs a true quad sets its own vertices afterwards.
        dynamic_array<Vector2f> vertices;
        for (size_t i = 0; i < vertexCount; ++i)
            vertices.push_back(Vector2f((float)i, (float)(i % 2)));
        asset.SetVertices(vertices);
        dynamic_array<uint16_t> list;
        for (uint16_t i : indices)
            list.push_back(i);
        asset.SetIndices(list);
        return asset;
    }
    // Two triangles over four vertices, with a size of 1 by 2 standing on the origin, so the local
    // box is centred at y = 1.
    BillboardAsset& NewQuadAsset() { return NewAsset(1.0f, 2.0f, 0.0f, 4, {0, 1, 2, 0, 2, 3}); }

    /// A billboard renderer of asset (none for null) on a new game object at position.
    BillboardRenderer& NewRenderer(BillboardAsset* asset, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Orvel::GameObject& go = NewGameObject("Billboard");
        go.GetComponentTransform().SetPosition(position);
        BillboardRenderer& renderer = *static_cast<BillboardRenderer*>(
            AddComponentUnchecked(go, ClassTraits_BillboardRenderer::kClassID, nullptr, nullptr));
        renderer.SetBillboard(PPtr<BillboardAsset>(asset));
        return renderer;
    }
    /// The renderers as the render loop hands a list to the first one, with their world matrices.
    static void DrawBatch(const std::vector<BillboardRenderer*>& renderers, bool batching,
                          const ChannelAssigns& channels = BillboardChannels())
    {
        // Has to outlive the RenderMultiple call, as the data passed there points into this array.
        std::vector<BatchInstanceData> instances(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            instances[i].xform = renderers[i]->GetTransformInfo().worldMatrix;
            instances[i].renderer = renderers[i];
            instances[i].nodeIndex = -1;
            instances[i].subsetIndex = 0;
            instances[i].transformType = 2;
        }
        RenderMultipleMeshData data = {instances.data(), (uint32_t)instances.size(), batching};
        // The first renderer draws for the whole list, so the list must not be empty. With
        // batching false, two renderers give two draws instead of one joined draw.
        renderers[0]->RenderMultiple(data, channels);
    }

    // Gives the key under which a property is found in the recorded sheets.
    static int PropertyName(const char* name) { return Lumora::FastPropertyName(name).index; }

    BillboardJobDevice device;
};
}
