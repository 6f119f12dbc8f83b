// Fuzz entry of drawing stored sprites. The first byte picks the reader (bits
// 0-1: the streamed reader, the type-tree reader over the sprite's own layout,
// or over the older layout whose vertices also stored their texture
// coordinate) and the renderer's mirroring (bits 2-3); the rest is the stored
// sprite. The sprite is then drawn alone and in a batch of three through
// geometry jobs on a recording device with real chunk memory.
// Properties: no crash or hang; every index written lies below the vertex
// count of its chunk; every geometry reference taken for drawing is released.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Tests/SpriteStreamWriter.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
enum Reader
{
    kStreamed,
    kTree,
    kOldTree,
    kReaderCount
};

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Sprite draw property broken: %s\n", what);
    abort();
}

/// Checks each chunk's indices against its vertices as it is released.
class CheckingDynamicVBO : public RecordingDynamicVBO
{
public:
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override
    {
        if (handle.indexData != nullptr)
        {
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(handle.indexData);
            for (uint32_t i = 0; i < indexCount; ++i)
                Check(indices[i] < vertexCount, "an index past the chunk's vertices");
        }
        DynamicVBO::ReleaseChunk(handle, vertexCount, indexCount);
    }
};

class FuzzDevice : public RecordingGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(CheckingDynamicVBO, kMemGfxDevice)(); }
};

struct Fixture
{
    FuzzDevice* device = nullptr;
    TypeTree tree;
    TypeTree oldTree;
    ChannelAssigns channels;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    if (!JobQueueCreated())
        CreateJobQueueWithWorkerCountForTests(2);
    fixture.device = new FuzzDevice();
    SetRealGfxDevice(fixture.device);
    SetGfxDevice(fixture.device);
    Object* sprite = Object::Produce(ClassTraits_Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    GenerateTypeTree(*sprite, &fixture.tree);
    FuzzEntrySupport::DestroyObject(sprite);
    OldStoredSprite old;
    fixture.oldTree = GenerateStoredTypeTree(old, "Sprite");
    fixture.channels.Bind(kShaderChannelVertex, kVertexCompAttrib0);
    fixture.channels.Bind(kShaderChannelNormal, (VertexComponent)(kVertexCompAttrib0 + 1));
    fixture.channels.Bind(kShaderChannelTexCoord0, (VertexComponent)(kVertexCompAttrib0 + 2));
    initialized = true;
    return fixture;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size < 1)
        return 0;
    const Reader reader = (Reader)((data[0] & 3) % kReaderCount);
    dynamic_array<uint8_t> bytes(kMemDefault);
    bytes.assign(data + 1, data + size);

    Sprite* sprite = static_cast<Sprite*>(
        Object::Produce(ClassTraits_Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (reader == kStreamed)
        FuzzEntrySupport::ReadObject(*sprite, true, fixture.tree, bytes);
    else
        FuzzEntrySupport::ReadObject(*sprite, false, reader == kTree ? fixture.tree : fixture.oldTree, bytes);
    sprite->AwakeFromLoad(kDefaultAwakeFromLoad);

    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(
        Object::Produce(ClassTraits_SpriteRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    renderer->m_Sprite = PPtr<Sprite>(sprite);
    renderer->SetFlipX((data[0] & 4) != 0);
    renderer->SetFlipY((data[0] & 8) != 0);
    renderer->Render(0, fixture.channels);

    BatchInstanceData instances[3];
    for (int i = 0; i < 3; ++i)
    {
        instances[i].xform = Matrix4x4f();
        instances[i].xform.Get(0, 3) = (float)i;
        instances[i].renderer = renderer;
        instances[i].nodeIndex = -1;
        instances[i].subsetIndex = 0;
        instances[i].transformType = 2;
    }
    const RenderMultipleMeshData batch = {instances, 3, true};
    renderer->RenderMultiple(batch, fixture.channels);

    // Jobs without a chunk release their references on the workers, unwaited.
    const SharedSpriteRenderData& geometry = sprite->GetRenderData().GetSharedData();
    for (int wait = 0; wait < 10000 && geometry.GetRefCount() != 1; ++wait)
    {
        if (!ExecuteOneJobQueueJob())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    Check(geometry.GetRefCount() == 1, "a geometry reference left held");

    FuzzEntrySupport::DestroyObject(renderer);
    FuzzEntrySupport::DestroyObject(sprite);
    return 0;
}

// Seeds from the test-side writer: quads and meshes of every shape the
// readers meet, among them meshes that would read past their vertices.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    GetFixture();
    auto write = [folder](const char* name, uint8_t header, const std::vector<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemDefault);
        seed.push_back(header);
        seed.insert(seed.end(), stored.data(), stored.data() + stored.size());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    StoredSprite quad = QuadStoredSprite();
    write("quad_streamed", kStreamed, WriteStoredSprite(quad));
    write("quad_flipped", kStreamed | 4 | 8, WriteStoredSprite(quad));

    StoredSprite pastVertices = quad;
    pastVertices.indices = {0, 1, 2, 2, 1, 9};
    write("index_past_vertices", kStreamed, WriteStoredSprite(pastVertices));
    StoredSprite notTriangles = quad;
    notTriangles.indices = {0, 1, 2, 3};
    write("indices_not_in_threes", kStreamed, WriteStoredSprite(notTriangles));
    StoredSprite noIndices = quad;
    noIndices.indices.clear();
    write("no_indices", kStreamed, WriteStoredSprite(noIndices));
    StoredSprite many = quad;
    many.positions.assign(3 * 12000, 0.5f);
    many.indices = {0, 1, 2, 11997, 11998, 11999};
    write("large_mesh", kStreamed | 4, WriteStoredSprite(many));
    StoredSprite rotated = quad;
    rotated.settingsRaw = (4u << 2) | 1u;
    rotated.texturePathID = 987654;
    write("rotated_missing_texture", kStreamed, WriteStoredSprite(rotated));

    // The type-tree reader over the current layout: the object as the sprite writes it.
    Sprite* sprite = static_cast<Sprite*>(
        Object::Produce(ClassTraits_Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    sprite->Initialize(nullptr, Rectf(0, 0, 16, 8), Vector2f(0.25f, 0.5f), 4.0f, 0, kSpriteMeshTypeFullRect,
                       Vector4f(1, 1, 1, 1), false);
    dynamic_array<uint8_t> current(kMemDefault);
    WriteObjectToVector(*sprite, &current);
    FuzzEntrySupport::DestroyObject(sprite);
    write("quad_safe", kTree, std::vector<uint8_t>(current.begin(), current.end()));

    // Older vertices with their texture coordinates, read by the type-tree reader.
    OldStoredSprite old;
    old.rd.vertices = {{Vector3f(0, 0, 0), Vector2f(0, 0)}, {Vector3f(1, 0, 0), Vector2f(1, 0)},
                       {Vector3f(0, 1, 0), Vector2f(0, 1)}};
    old.rd.indices = {0, 1, 2};
    write("old_vertices_safe", kOldTree, WriteStruct(old));
    old.rd.indices = {0, 1, 5};
    write("old_vertices_index_past_safe", kOldTree, WriteStruct(old));
}
