/*
 * Builds an EnlightenSceneMapping by hand and asks gi::GetAlbedoRendererObjects for the objects of
 * one system at a time, chosen by its input hash. Systems, renderer records and terrain chunks
 * refer to each other by position, so the order in which they are pushed is part of the test data.
 * The answers carry an instance ID, a lightmap placement and a chunk placement.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/AlbedoRenderer.h"
#include "Runtime/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Terrain/Terrain.h"

// The objects a system's albedo render draws, from the scene mapping.

namespace
{
Hash128 AlbedoSystem(uint64_t word)
{
    Hash128 h;
    h.hashData.u64[0] = word;
    // The second word is the same for each system, so only the first tells them apart.
    h.hashData.u64[1] = 0xa1bed0;
    return h;
}
class GIAlbedoObjectsTest : public ObjectModelTest
{
};
} // namespace

// A terrain split into 2 x 1 chunk systems draws, for the second chunk's
// system, the right half of its splat base and of its realtime UVs.
TEST_F(GIAlbedoObjectsTest, ATerrainChunkAndARenderer)
{
    Terrain& terrain = *static_cast<Terrain*>(Track(Object::Produce(ClassTraits_Terrain::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    // Maps u to 2u - 1, which stretches the right half of the terrain, u from 0.5 to 1, over 0 to
    // 1.
    const Vector4f chunkUVs(2.0f, 1.0f, -1.0f, 0.0f);
    terrain.SetDynamicUVST(Vector4f(1, 1, 0, 0), chunkUVs);
    Object* renderer = Track(Object::Produce(23, 0, kMemBaseObject, kCreateObjectDefault));

    dynamic_array<EnlightenRendererInformation> records;
    dynamic_array<EnlightenSystemInformation> systems;
    const Vector4f placements[3] = { Vector4f(0.5f, 0.5f, 0.0f, 0.0f), Vector4f(0.5f, 0.5f, 0.25f, 0.0f), Vector4f(0.25f, 0.25f, 0.5f, 0.5f) };
    for (int i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation record;
        // Records 0 and 1 are the same terrain, once for each chunk; record 2 is the plain
        // renderer.
        record.renderer.SetInstanceID(i < 2 ? terrain.GetInstanceID() : renderer->GetInstanceID());
        record.dynamicLightmapSTInSystem = placements[i];
        record.systemId = i;
        records.push_back(record);
        EnlightenSystemInformation system;
        // Each system owns the one record at its own index, so system i, record i and hash word 10
        // + i belong together.
        system.rendererIndex = (unsigned)i;
        system.rendererSize = 1;
        system.inputSystemHash = AlbedoSystem(10 + i);
        systems.push_back(system);
    }
    EnlightenTerrainChunksInformation chunks;
    // The chunks take consecutive systems from this one on: system 0 is the left chunk and system
    // 1 the right. System 2 lies past the 2 * 1 chunks.
    chunks.firstSystemId = 0;
    chunks.numChunksInX = 2;
    chunks.numChunksInY = 1;
    dynamic_array<EnlightenTerrainChunksInformation> terrainChunks;
    terrainChunks.push_back(chunks);
    EnlightenSceneMapping mapping;
    mapping.SetData(records, systems, dynamic_array<EnlightenSystemAtlasInformation>(), terrainChunks, dynamic_array<Hash128>());

    AlbedoRendererObjects objects;
    gi::GetAlbedoRendererObjects(mapping, AlbedoSystem(11), objects);
    ASSERT_EQ(1u, objects.size());
    EXPECT_EQ(terrain.GetInstanceID(), objects[0].instanceID);
    // Scale 1 / 2 across and 1 / 1 down; the offset is chunk column 1 * 0.5 = 0.5.
    EXPECT_EQ(Vector4f(0.5f, 1.0f, 0.5f, 0.0f), objects[0].chunkST) << "the second of two chunks across";
    // (s.x t.x, s.y t.y, s.x t.z + s.z, s.y t.w + s.w) with s = (0.5, 0.5, 0.25, 0).
    EXPECT_EQ(Vector4f(1.0f, 0.5f, -0.25f, 0.0f), objects[0].lightmapST);

    objects.clear();
    gi::GetAlbedoRendererObjects(mapping, AlbedoSystem(12), objects);
    ASSERT_EQ(1u, objects.size());
    EXPECT_EQ(placements[2], objects[0].lightmapST) << "a renderer keeps its placement";
    EXPECT_EQ(Vector4f(1, 1, 0, 0), objects[0].chunkST);

    objects.clear();
    gi::GetAlbedoRendererObjects(mapping, AlbedoSystem(99), objects);
    EXPECT_TRUE(objects.empty()) << "a system the mapping does not hold";
}
