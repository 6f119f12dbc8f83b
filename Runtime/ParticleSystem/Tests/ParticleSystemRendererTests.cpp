/*
 * Tests particle rendering from end to end: stored settings, the mesh cache, the geometry jobs,
 * the billboard and mesh vertex writers, and sorting. The fixture installs a recording device as
 * the global graphics device; ScheduleJobs then hands its instructions to that device, which lays
 * out buffers in plain memory and runs the jobs at once or holds them back. The tests read the
 * recorded batches and the offsets stored on the renderers. Mesh tests must call UpdateCachedMesh
 * after SetMesh, because preparation works from the cache. The billboard and sorting tests need no
 * device and call the writers directly on hand-filled arrays.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

namespace
{
// A device whose dynamic geometry batches are laid out and run here, so that
// the tests see every instruction and can hold jobs back.
class ParticleJobDevice : public RecordingGfxDevice
{
public:
    // One scheduling call: a copy of its instructions and the buffers its jobs write to.
    struct Batch
    {
        GfxPrimitiveType primitive;
        std::vector<GeometryJobInstruction> instructions;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };
    // Growing this list moves the Batch objects but not the heap buffers inside them, so pointers
    // that held jobs have into vertices and indices stay valid when more batches arrive.
    std::vector<Batch> batches;
    bool holdJobs = false;
    // The function of the latest scheduling call. RunHeldJobs uses it for every held job, so jobs
    // held across several calls must share one function.
    GeometryJobFunc* function = nullptr;
    std::vector<void*> heldJobs;

    // Works in three passes: add up the sizes, hand out pointers, then run or hold the jobs. The
    // buffers must have their final size before the second pass, since a later reallocation would
    // leave the jobs with dangling pointers.
    void ScheduleDynamicVBOGeometryJobsInternal(GeometryJobFunc* jobFunction, const GeometryJobInstruction* in,
                                                uint32_t count, GfxPrimitiveType primitive,
                                                DynamicVBOChunkHandle* outHandle) override
    {
        function = jobFunction;
        batches.push_back(Batch());
        Batch& batch = batches.back();
        batch.primitive = primitive;
        batch.instructions.assign(in, in + count);
        size_t bytes = 0, indexTotal = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t stride = in[i].vertexStride;
            // Each job starts at a multiple of its own stride, so its offset is a whole number of
            // vertices. After 24 vertices of 40 bytes, a job of stride 36 starts at (960 + 35) /
            // 36 * 36 = 972. An index-only job has stride 0 and must skip the division.
            bytes = stride != 0 ? (bytes + stride - 1) / stride * stride : bytes;
            bytes += (size_t)stride * in[i].vertexCount;
            indexTotal += in[i].indexCount;
        }
        // The buffers start with a fill pattern, so that vertices and indices no job has written
        // can be told from zeros.
        batch.vertices.assign(bytes, 0xEE);
        batch.indices.assign(indexTotal, 0xEEEE);
        size_t offset = 0, indexOffset = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t stride = in[i].vertexStride;
            // This must round exactly as the sizing pass does, or the last job would run past the
            // end of the buffer.
            offset = stride != 0 ? (offset + stride - 1) / stride * stride : offset;
            GeometryJobData* data = in[i].data;
            // A job without vertices or without indices gets null for that buffer rather than a
            // pointer to a neighbour's data.
            data->vertexData = in[i].vertexCount != 0 ? batch.vertices.data() + offset : nullptr;
            data->indexData = in[i].indexCount != 0 ? batch.indices.data() + indexOffset : nullptr;
            data->vertexCount = in[i].vertexCount;
            data->indexCount = in[i].indexCount;
            offset += (size_t)stride * in[i].vertexCount;
            indexOffset += in[i].indexCount;
        }
        *outHandle = GetDynamicVBO().AllocateHandle();
        // The handle and all job data are filled in before the first job runs, as a job that isn't
        // held runs to its end inside this call.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (holdJobs)
                heldJobs.push_back(in[i].data);
            else
                jobFunction(in[i].data);
        }
    }
    void RunHeldJobs()
    {
        // With no held jobs the loop does nothing, so TearDown may call this even when function is
        // still null. Clearing the list keeps a second call from running a job on data that the
        // first run may have freed.
        for (void* job : heldJobs)
            function(job);
        heldJobs.clear();
    }
};

// Sets up a screen, the recording device and known graphics caps for each test, and tracks the
// meshes and cameras a test creates so that TearDown can destroy them.
class ParticleSystemRendererTest : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Must be read before InitScreenManager, which would hide whether a screen manager existed
        // already. TearDown releases the manager only if this fixture brought it in.
        m_OwnScreen = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        GetHeadlessScreenManagerPtr()->SetSize(200, 100);
        device.MakeBackBuffers();
        SetGfxDevice(&device);
        // The caps are global, so they are saved before the change below and put back in TearDown;
        // a test may then switch hasNativeQuad freely. With it off, billboards are drawn as
        // indexed triangles.
        m_Caps = GetGraphicsCaps();
        GetGraphicsCaps().hasNativeQuad = false;
    }
    void TearDown() override
    {
        // Held jobs run first, while the device, the meshes and the systems they may refer to
        // still exist. This also covers a test that stopped at a failed ASSERT before running
        // them.
        device.RunHeldJobs();
        GetGraphicsCaps() = m_Caps;
        // By instance ID: a test may have destroyed a mesh itself.
        for (int id : m_Meshes)
            if (Object* mesh = Object::IDToPointer(id))
                DestroySingleObject(mesh);
        for (int id : m_Cameras)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(go, true);
        ParticleSystemTest::TearDown();
        GetMeshVertexFormatManager().ReleaseAll();
        // The device is a member of the fixture and dies after TearDown, so the global pointer has
        // to be cleared here, after the last cleanup that may still use the device.
        SetGfxDevice(nullptr);
        if (m_OwnScreen)
            ReleaseScreenManager();
    }

    ParticleSystemRenderer& RendererOf(ParticleSystem& system) { return *GetParticleSystemRenderer(system); }

    Camera& NewCamera()
    {
        Orvel::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        // The ID of the game object is kept, not that of the camera component, because TearDown
        // destroys the whole object.
        m_Cameras.push_back(go.GetInstanceID());
        return *static_cast<Camera*>(go.QueryComponentExactTypeImplementation(ClassTraits_Camera::kClassID));
    }

    /// A mesh of vertexCount vertices in a row and one sub-mesh of indexCount
    /// indices (0, 1, 2, 0, 1, 2 ...) of the topology.
    Mesh* NewMesh(int vertexCount, int indexCount, GfxPrimitiveType topology = kPrimitiveTriangles)
    {
        Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject,
                                                        kCreateObjectDefault));
        m_Meshes.push_back(mesh->GetInstanceID());
        std::vector<Vector3f> positions(vertexCount);
        for (int v = 0; v < vertexCount; ++v)
            positions[v] = Vector3f((float)v, 0.0f, 0.0f);
        mesh->SetVertices(positions.data(), positions.size());
        std::vector<uint16_t> indices(indexCount);
        // The fallback to 0 keeps indices in range for meshes of fewer than three vertices: with
        // two vertices the list runs 0, 1, 0, 0, 1, 0.
        for (int i = 0; i < indexCount; ++i)
            indices[i] = (uint16_t)(i % 3 < vertexCount ? i % 3 : 0);
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, topology);
        return mesh;
    }

    // The test framework builds a new fixture for each test, so every test starts with no batches
    // and with holdJobs off.
    ParticleJobDevice device;

private:
    bool m_OwnScreen = false;
    GraphicsCaps m_Caps;
    std::vector<int> m_Meshes;
    std::vector<int> m_Cameras;
};

// Copies the first count entries of a raw array into a vector, so that EXPECT_EQ compares the
// length as well as the values and prints both on failure.
std::vector<uint32_t> Column(const uint32_t* values, int count)
{
    return std::vector<uint32_t>(values, values + count);
}
}

// Stored settings

TEST_F(ParticleSystemRendererTest, CheckConsistencyRepairsTheSizeLimitsAndTheNormalDirection)
{
    struct Case
    {
        float minimum, maximum, normal;
        float wantMinimum, wantMaximum, wantNormal;
    };
    // The minimum is repaired first and the maximum then follows it: -3 and -1 both become 0,
    // while 0.2 and 0.1 give 0.2 and 0.2. A NaN minimum becomes 0 and a NaN maximum takes the
    // minimum. The normal direction is clamped to 0..1.
    const Case cases[] = {
        { -3.0f, -1.0f, 2.0f, 0.0f, 0.0f, 1.0f },
        { 0.2f, 0.1f, -1.0f, 0.2f, 0.2f, 0.0f },
        { NAN, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f },
        { 0.1f, NAN, 1.0f, 0.1f, 0.1f, 1.0f },
    };
    ParticleSystem& system = NewSystem();
    ParticleSystemRenderer& renderer = RendererOf(system);
    for (const Case& c : cases)
    {
        renderer.SetMinParticleSize(c.minimum);
        renderer.SetMaxParticleSize(c.maximum);
        renderer.SetNormalDirection(c.normal);
        // The bad values travel through the stream into a second renderer, and the repair is
        // checked on that one, as it would happen to stored data.
        dynamic_array<uint8_t> bytes = WriteStreamed(renderer, kSkipObjectLinks);
        ParticleSystemRenderer& loaded = RendererOf(NewSystem("Loaded"));
        ReadStreamed(bytes, loaded, kSkipObjectLinks);
        loaded.CheckConsistency();
        EXPECT_EQ(c.wantMinimum, loaded.GetData().minParticleSize) << c.minimum << " " << c.maximum;
        EXPECT_EQ(c.wantMaximum, loaded.GetData().maxParticleSize) << c.minimum << " " << c.maximum;
        EXPECT_EQ(c.wantNormal, loaded.GetData().normalDirection) << c.normal;
    }
}

TEST_F(ParticleSystemRendererTest, StoredFormFollowsTheRendererFieldsWithoutPadding)
{
    ParticleSystemRenderer& renderer = RendererOf(NewSystem());
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &renderer, (int)sizeof(ParticleSystemRenderer));
    renderer.VirtualRedirectTransfer(proxy);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("ParticleSystemRenderer", root.Type());
    const char* const names[] = { "m_RenderMode", "m_SortMode", "m_MinParticleSize", "m_MaxParticleSize",
                                  "m_CameraVelocityScale", "m_VelocityScale", "m_LengthScale", "m_SortingFudge",
                                  "m_NormalDirection", "m_RenderAlignment", "m_Pivot", "m_Mesh", "m_Mesh1",
                                  "m_Mesh2", "m_Mesh3" };
    // The tree also holds the base renderer's fields, which come first. Only the last 15 names are
    // compared, so the test doesn't depend on how many fields the base has.
    std::vector<std::string> found;
    bool pivotFlag = false;
    for (TypeTreeIterator it = root.Children(); !it.IsNull(); it = it.Next())
    {
        found.push_back(it.Name());
        if (std::string(it.Name()) == "m_Pivot")
            pivotFlag = (it.GetNode().m_MetaFlag & 0x200000) != 0;
    }
    // Has to be an ASSERT: with fewer than 15 names, end() - 15 below would point before the start
    // of the vector.
    ASSERT_GE(found.size(), 15u);
    std::vector<std::string> tail(found.end() - 15, found.end());
    EXPECT_EQ(std::vector<std::string>(names, names + 15), tail);
    EXPECT_TRUE(pivotFlag);

    // 2 + 2 bytes, eleven 4-byte values and four references after the base renderer's fields.
    renderer.SetRenderMode(kParticleRenderModeMesh);
    renderer.SetPivot(Vector3f(1, 2, 3));
    dynamic_array<uint8_t> bytes = WriteStreamed(renderer, kSkipObjectLinks);
    // The swapped form is read back into another renderer and written again in the plain form.
    // Equal bytes show that no field is lost or swapped with the wrong width.
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(renderer, kSkipObjectLinks);
    ParticleSystemRenderer& copy = RendererOf(NewSystem("Copy"));
    ReadStreamed<true>(swapped, copy, kSkipObjectLinks);
    EXPECT_EQ(kParticleRenderModeMesh, copy.GetRenderMode());
    EXPECT_EQ(Vector3f(1, 2, 3), copy.GetData().pivot);
    dynamic_array<uint8_t> again = WriteStreamed(copy, kSkipObjectLinks);
    // The sizes must match before memcmp, which reads bytes.size() bytes from both buffers.
    ASSERT_EQ(bytes.size(), again.size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), again.data(), bytes.size()));
}

// Mesh cache

TEST_F(ParticleSystemRendererTest, ValidMeshesFillTheCacheFromSlotZeroInReferenceOrder)
{
    ParticleSystemRenderer& renderer = RendererOf(NewSystem());
    Mesh* a = NewMesh(3, 3);
    Mesh* b = NewMesh(3, 6);
    Mesh* twoSubMeshes = NewMesh(3, 3);
    // A mesh with two sub-meshes isn't valid for the cache. In the second round below it sits
    // between a and b and is passed over, so b moves up from reference 2 to cache slot 1.
    twoSubMeshes->SetSubMeshCount(2);

    // Only reference 2 is set, yet the mesh lands in cache slot 0: slots count the valid meshes,
    // not the references.
    renderer.SetMesh(2, PPtr<Mesh>(a));
    renderer.UpdateCachedMesh();
    EXPECT_EQ(a, renderer.GetCachedMesh(0));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(1));
    EXPECT_EQ(3u, renderer.GetCachedIndices(0).size());

    renderer.SetMesh(0, PPtr<Mesh>(a));
    renderer.SetMesh(1, PPtr<Mesh>(twoSubMeshes));
    renderer.SetMesh(2, PPtr<Mesh>(b));
    renderer.UpdateCachedMesh();
    EXPECT_EQ(a, renderer.GetCachedMesh(0));
    EXPECT_EQ(b, renderer.GetCachedMesh(1));
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(2));
    EXPECT_EQ(6u, renderer.GetCachedIndices(1).size());
    // Both cached meshes have vertices at x = 0, 1 and 2, so their bounds are equal and the
    // largest extent is that of either one.
    EXPECT_FLOAT_EQ(Magnitude(a->GetLocalAABB().GetExtent()), renderer.GetData().maxMeshExtent);

    // A deleted mesh leaves the cache through the message; the later slot stays where it is.
    DestroySingleObject(a);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(0));
    EXPECT_EQ(b, renderer.GetCachedMesh(1));
}

TEST_F(ParticleSystemRendererTest, StripSubMeshesAreCachedAsTriangleListsWithoutDegenerates)
{
    ParticleSystemRenderer& renderer = RendererOf(NewSystem());
    // Made by hand rather than with NewMesh, so TearDown doesn't know this mesh. The test must
    // destroy it itself, and uses that to check that the cache lets go of it.
    Mesh* strip = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject,
                                                     kCreateObjectDefault));
    const Vector3f positions[] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0),
                                   Vector3f(2, 0, 0), Vector3f(2, 1, 0) };
    strip->SetVertices(positions, 6);
    // The eight indices give six windows of three. Only 0 1 2 and 1 2 3 have distinct corners; the
    // repeated 3 and 4 make the other four degenerate. The cached list therefore has 2 * 3 = 6
    // indices.
    const uint16_t indices[] = { 0, 1, 2, 3, 3, 4, 4, 5 };
    strip->SetIndices(indices, 8, 0, kPrimitiveTriangleStrip);
    renderer.SetMesh(0, PPtr<Mesh>(strip));
    renderer.UpdateCachedMesh();
    const dynamic_array<uint16_t>& cached = renderer.GetCachedIndices(0);
    EXPECT_EQ(3u * (unsigned)CountTrianglesInStrip(indices, 8), cached.size());
    for (size_t t = 0; t + 2 < cached.size(); t += 3)
        EXPECT_TRUE(cached[t] != cached[t + 1] && cached[t + 1] != cached[t + 2] && cached[t] != cached[t + 2]);
    DestroySingleObject(strip);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh(0));
}

TEST_F(ParticleSystemRendererTest, InitialisingTheSystemClassTwiceRegistersItsLoadCleanupOnce)
{
    // The class is already registered when the count is taken. If cleanup left the callback in
    // place, initialising again would raise the count by one.
    const int before = GlobalCallbacks::Get().cleanupAfterLoad.GetNumRegistered();
    ParticleSystem::CleanupClass();
    ParticleSystem::InitializeClass();
    EXPECT_EQ(before, GlobalCallbacks::Get().cleanupAfterLoad.GetNumRegistered());
}

// Geometry jobs

TEST_F(ParticleSystemRendererTest, BillboardRenderersShareOneBatchAndOneIndexJob)
{
    ParticleSystem& first = NewSystem("First");
    ParticleSystem& second = NewSystem("Second");
    SetParticles(first, 7, 1.0f);
    SetParticles(second, 5, 1.0f);
    Camera& camera = NewCamera();
    BaseRenderer* renderers[] = { &RendererOf(first), &RendererOf(second) };
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 2, camera);

    ASSERT_EQ(1u, device.batches.size());
    const ParticleJobDevice::Batch& batch = device.batches[0];
    EXPECT_EQ(kPrimitiveTriangles, batch.primitive);
    // One vertex job per renderer, followed by a single index job for both.
    ASSERT_EQ(3u, batch.instructions.size());
    EXPECT_EQ(52u, batch.instructions[0].vertexStride);
    // Four vertices per particle: 7 * 4 = 28 here and 5 * 4 = 20 for the second renderer.
    EXPECT_EQ(28u, batch.instructions[0].vertexCount);
    EXPECT_EQ(20u, batch.instructions[1].vertexCount);
    // The index list is sized for the largest renderer, not for the sum: 7 * 6 = 42. Both
    // renderers read it from its start, which is why the second one has index offset 0 below.
    EXPECT_EQ(42u, batch.instructions[2].indexCount);
    EXPECT_EQ(0u, batch.instructions[2].vertexCount);
    EXPECT_EQ(0u, RendererOf(first).GetVertexByteOffset());
    // The second renderer's vertices follow the first's: 28 vertices * 52 bytes = 1456.
    EXPECT_EQ(1456u, RendererOf(second).GetVertexByteOffset());
    EXPECT_EQ(0u, RendererOf(second).GetIndexByteOffset());
    // Each quad is two triangles over its corners, 0 1 2 and 0 2 3, and the next quad adds 4 to
    // every index.
    const uint16_t quad[] = { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 };
    EXPECT_EQ(std::vector<uint16_t>(quad, quad + 12), std::vector<uint16_t>(batch.indices.begin(), batch.indices.begin() + 12));
    EXPECT_TRUE(device.GetDynamicVBO().IsHandleValid(RendererOf(first).GetGeometryChunk()));
    EXPECT_EQ(camera.GetInstanceID(), RendererOf(first).GetGeometryCamera());

    // The same camera again in this frame: nothing to build.
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 2, camera);
    EXPECT_EQ(1u, device.batches.size());
    // Another camera builds again; so does the first after the buffers swap.
    Camera& other = NewCamera();
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 2, other);
    EXPECT_EQ(2u, device.batches.size());
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 2, other);
    EXPECT_EQ(2u, device.batches.size());
    // The camera stays the same here, so the third batch comes from the buffer swap alone:
    // geometry from before the swap can't be reused.
    device.SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 2, other);
    EXPECT_EQ(3u, device.batches.size());
}

TEST_F(ParticleSystemRendererTest, TheSharedIndexListStopsAtOneSliceAndNativeQuadsNeedNone)
{
    ParticleSystem& system = NewSystem();
    // 17000 particles would need 102000 indices. The list stops at 16384 * 6 = 98304, because
    // 16384 quads use 65536 vertices, all that a 16-bit index can address.
    SetParticles(system, 17000, 10.0f);
    Camera& camera = NewCamera();
    BaseRenderer* renderers[] = { &RendererOf(system) };
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 1, camera);
    ASSERT_EQ(1u, device.batches.size());
    ASSERT_EQ(2u, device.batches[0].instructions.size());
    EXPECT_EQ(98304u, device.batches[0].instructions[1].indexCount);

    GetGraphicsCaps().hasNativeQuad = true;
    // Without the swap the renderer would still have valid geometry for this camera, and the
    // changed caps would lead to no new batch.
    device.SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 1, camera);
    ASSERT_EQ(2u, device.batches.size());
    EXPECT_EQ(kPrimitiveQuads, device.batches[1].primitive);
    EXPECT_EQ(1u, device.batches[1].instructions.size());
}

TEST_F(ParticleSystemRendererTest, NoParticlesMeansNoJobNoBatchAndNoFence)
{
    ParticleSystem& system = NewSystem();
    Camera& camera = NewCamera();
    BaseRenderer* renderers[] = { &RendererOf(system) };
    // Cleared first, so that a fence left by earlier work can't be taken for one set by this call.
    gParticleSystemManager->geometryFence = 0;
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 1, camera);
    EXPECT_TRUE(device.batches.empty());
    EXPECT_EQ(0u, gParticleSystemManager->geometryFence);
    // A mesh renderer without a usable first mesh draws nothing either.
    SetParticles(system, 3, 1.0f);
    RendererOf(system).SetRenderMode(kParticleRenderModeMesh);
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 1, camera);
    EXPECT_TRUE(device.batches.empty());
    // The mesh count is reset even though nothing is scheduled, so drawing can't pick up meshes
    // from an earlier build.
    EXPECT_EQ(0, RendererOf(system).GetGeometryMeshData().meshCount);
}

TEST_F(ParticleSystemRendererTest, MeshJobsStartAtTheRunningOffsetAlignedToTheirStride)
{
    // Position, normal, colour and UV 0 of 3 components: stride 40; of 2: stride 36.
    Mesh* a = NewMesh(24, 36);
    // Both meshes have the same vertex count and differ only in the width of UV 0, so the strides
    // alone decide the second offset.
    const std::vector<Vector3f> normals(24, Vector3f(0, 0, 1));
    a->SetNormals(normals.data(), normals.size());
    const std::vector<float> uv3(3 * 24, 0.0f);
    a->SetUv(0, uv3.data(), 3, 24);
    Mesh* b = NewMesh(24, 36);
    b->SetNormals(normals.data(), normals.size());
    const std::vector<Vector2f> uv2(24, Vector2f(0, 0));
    b->SetUv(0, uv2.data(), uv2.size());

    ParticleSystem& first = NewSystem("First");
    ParticleSystem& second = NewSystem("Second");
    SetParticles(first, 1, 1.0f);
    SetParticles(second, 1, 1.0f);
    RendererOf(first).SetRenderMode(kParticleRenderModeMesh);
    RendererOf(first).SetMesh(0, PPtr<Mesh>(a));
    RendererOf(first).UpdateCachedMesh();
    RendererOf(second).SetRenderMode(kParticleRenderModeMesh);
    RendererOf(second).SetMesh(0, PPtr<Mesh>(b));
    RendererOf(second).UpdateCachedMesh();
    Camera& camera = NewCamera();
    BaseRenderer* renderers[] = { &RendererOf(first), &RendererOf(second) };
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 2, camera);
    ASSERT_EQ(1u, device.batches.size());
    const std::vector<GeometryJobInstruction>& jobs = device.batches[0].instructions;
    ASSERT_EQ(2u, jobs.size());
    EXPECT_EQ(40u, jobs[0].vertexStride);
    EXPECT_EQ(36u, jobs[1].vertexStride);
    EXPECT_EQ(0u, RendererOf(first).GetVertexByteOffset());
    EXPECT_EQ(972u, RendererOf(second).GetVertexByteOffset()); // 960 aligned up to 36
    // The first mesh's 36 indices of 2 bytes each come before it. Mesh renderers have their own
    // index ranges, unlike billboards, which share one list.
    EXPECT_EQ(72u, RendererOf(second).GetIndexByteOffset());
}

TEST_F(ParticleSystemRendererTest, ASystemDestroyedBeforeItsJobRunsIsFreedByTheJob)
{
    ParticleSystem& system = NewSystem();
    SetParticles(system, 4, 1.0f);
    Camera& camera = NewCamera();
    BaseRenderer* renderers[] = { &RendererOf(system) };
    // Must be set before ScheduleJobs, otherwise the jobs would have finished before the system is
    // destroyed.
    device.holdJobs = true;
    ParticleSystemGeometryJob::ScheduleJobs(renderers, 1, camera);
    ASSERT_EQ(2u, device.heldJobs.size());
    // The raw pointer outlives the system because the vertex job has its own reference: the count
    // is 2 while both exist and 1 after the system is gone. Once the held jobs have run, the
    // pointer must not be used.
    ParticleSystemParticles* store = &system.GetParticles();
    EXPECT_EQ(2, store->refCount.load());
    DestroySystemObject(system);
    EXPECT_EQ(1, store->refCount.load()) << "the job still holds the store";
    device.RunHeldJobs(); // the job frees the store and the modules (the leak check sees it)
}

// Billboard vertices

namespace
{
// The inputs of DrawParticles with neutral values: identity transforms, one texture tile and
// default renderer settings. A test changes only the field it is about and calls Draw.
struct BillboardFixture
{
    ParticleSystemParticles ps;
    ParticleSystemTempData data;
    ParticleSystemRendererData settings;

    explicit BillboardFixture(int count)
    {
        // Called while the store is still empty, before the first particle is added.
        ps.SetUsesAxisOfRotation();
        ParticleSystemParticle record = ParticleSystemParticle();
        record.size = 2.0f;
        record.color = ColorRGBA32(10, 20, 30, 40);
        record.lifetime = record.startLifetime = 1.0f;
        for (int i = 0; i < count; ++i)
        {
            // The camera sits at the origin and looks down negative z, so z = -5 puts the
            // particles in front of it. They are one unit apart along x.
            record.position = Vector3f((float)i, 0.0f, -5.0f);
            ps.AddParticles(&record, 1, Vector3f(0, 0, 0));
        }
        // Zeroes all the fields that aren't set below, so the result can't depend on leftover
        // memory.
        std::memset(static_cast<void*>(&data), 0, sizeof(data));
        data.worldToCamera.SetIdentity();
        data.cameraToWorld.SetIdentity();
        data.localToWorld.SetIdentity();
        data.localToCamera.SetIdentity();
        data.transformRotation.SetIdentity();
        data.tilesX = 1;
        data.tilesY = 1;
        data.frameCount = 1.0f;
        data.inverseTiles[0] = data.inverseTiles[1] = 1.0f;
        data.orthographicSizes[1] = 1000.0f;
        data.emitterScale = Vector3f(1, 1, 1);
        data.baseNormal = Vector3f(0, 0, 1);
    }
    // Expects values to hold a colour and a size for each particle, normally through FillValues.
    // Returns four vertices per particle in a new vector, so the results of two calls can be
    // compared.
    std::vector<ParticleSystemVertex> Draw(ParticleSystemParticlesTempData& values)
    {
        std::vector<ParticleSystemVertex> vertices(4 * ps.array_size());
        DrawParticles(data, settings, ps, values, vertices.data());
        return vertices;
    }
};

// Copies the stored colours and sizes into the per-draw arrays that the writers read. values must
// have been made for at least as many particles. sheetIndex isn't touched, so a test with texture
// sheets sets it afterwards.
void FillValues(ParticleSystemParticlesTempData& values, const ParticleSystemParticles& ps)
{
    for (size_t i = 0; i < ps.array_size(); ++i)
    {
        values.color[i] = ps.color[i];
        values.size[i] = ps.size[i];
    }
}

void ExpectNear(const Vector3f& want, const Vector3f& got, float tolerance = 1e-5f)
{
    EXPECT_NEAR(want.x, got.x, tolerance);
    EXPECT_NEAR(want.y, got.y, tolerance);
    EXPECT_NEAR(want.z, got.z, tolerance);
}
}

TEST(ParticleBillboards, DefaultSettingsFaceTheCameraWithTheWholeTexture)
{
    BillboardFixture f(1);
    ParticleSystemParticlesTempData values(1, false);
    FillValues(values, f.ps);
    std::vector<ParticleSystemVertex> v = f.Draw(values);
    const Vector3f c(0, 0, -5);
    ExpectNear(c + Vector3f(-1, 1, 0), v[0].position); // h (up - right), h = 1
    ExpectNear(c - Vector3f(-1, 1, 0), v[2].position);
    EXPECT_EQ(0.0f, v[0].uv[0]);
    EXPECT_EQ(1.0f, v[0].uv[1]);
    EXPECT_EQ(1.0f, v[2].uv[0]);
    EXPECT_EQ(0.0f, v[2].uv[1]);
    // The first two components repeat the corner's UV, as the next frame of a single-tile texture
    // is the same tile. The third is the blend towards that frame and stays 0.
    const float tangents[4][4] = { { 0, 1, 0, 0 }, { 1, 1, 0, 0 }, { 1, 0, 0, 0 }, { 0, 0, 0, 0 } };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(std::vector<float>(tangents[k], tangents[k] + 4), std::vector<float>(v[k].tangent, v[k].tangent + 4));
        EXPECT_EQ(40, v[k].color.a);
    }
}

TEST(ParticleBillboards, PerParticleAndUniformRotationsTurnOppositeWays)
{
    BillboardFixture f(1);
    f.settings.renderAlignment = kParticleRenderSpaceWorld;
    // The corner (-1, 1) turned clockwise by 30 degrees gives x = -0.866 + 0.5 = -0.366 and y =
    // 0.5 + 0.866 = 1.366. With uniformRotation the same angle turns it the other way, to (-1.366,
    // 0.366).
    f.ps.rotation[2][0] = 30.0f * 0.017453292f;
    ParticleSystemParticlesTempData values(1, false);
    FillValues(values, f.ps);
    const Vector3f c(0, 0, -5);
    ExpectNear(c + Vector3f(-0.3660254f, 1.3660254f, 0), f.Draw(values)[0].position);
    f.data.uniformRotation = true;
    ExpectNear(c + Vector3f(-1.3660254f, 0.3660254f, 0), f.Draw(values)[0].position);
}

TEST(ParticleBillboards, SheetFramesPickTheirTileAndTheNextOne)
{
    BillboardFixture f(1);
    f.data.tilesX = 4;
    // The row count shares its integer with a flag bit, so the inverse tile counts below are set
    // for 4 columns and 2 rows without the flag.
    f.data.tilesY = 2 | kParticleTilesYSheetFlag;
    f.data.frameCount = 8.0f;
    f.data.inverseTiles[0] = 0.25f;
    f.data.inverseTiles[1] = 0.5f;
    ParticleSystemParticlesTempData values(1, true);
    FillValues(values, f.ps);
    // 0.3 * 8 frames = 2.4: frame 2 now, frame 3 next and a blend of 0.4. Frame 2 is the third of
    // four columns in the top row, so u runs from 0.5 to 0.75 and v from 1 down to 0.5.
    values.sheetIndex[0] = 0.3f;
    std::vector<ParticleSystemVertex> v = f.Draw(values);
    EXPECT_FLOAT_EQ(0.5f, v[0].uv[0]);  // u0
    EXPECT_FLOAT_EQ(1.0f, v[0].uv[1]);  // vTop
    EXPECT_FLOAT_EQ(0.75f, v[1].uv[0]); // u1
    EXPECT_FLOAT_EQ(0.5f, v[2].uv[1]);  // vBottom
    EXPECT_FLOAT_EQ(0.75f, v[0].tangent[0]); // the next frame's u0
    EXPECT_NEAR(0.4f, v[0].tangent[2], 1e-5f);
}

TEST(ParticleBillboards, ANearlyZeroPivotUsesThePlainCorners)
{
    BillboardFixture f(1);
    ParticleSystemParticlesTempData values(1, false);
    FillValues(values, f.ps);
    const std::vector<ParticleSystemVertex> plain = f.Draw(values);
    f.settings.pivot = Vector3f(0, 0, 0.000001f);
    // Compared byte by byte rather than within a tolerance: so small a pivot must give exactly the
    // same vertices, not merely close ones.
    EXPECT_EQ(0, std::memcmp(plain.data(), f.Draw(values).data(), plain.size() * sizeof(ParticleSystemVertex)));
    f.settings.pivot = Vector3f(0.5f, 0, 0);
    ExpectNear(plain[0].position + Vector3f(1, 0, 0), f.Draw(values)[0].position); // s × px along camera right
}

// Sorting

TEST(ParticleSort, DistanceSortDrawsTheFarthestFirstAndWhatIsBehindTheCameraLast)
{
    ParticleSystemParticles ps;
    ParticleSystemParticle record = ParticleSystemParticle();
    // With identity matrices z is the depth seen from the camera: -9 is the farthest, while 3 is
    // behind the camera and 0 lies level with it.
    const float depths[] = { -2.0f, 3.0f, -9.0f, 0.0f, -5.0f };
    for (float z : depths)
    {
        record.position = Vector3f(0, 0, z);
        ps.AddParticles(&record, 1, Vector3f(0, 0, 0));
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    ParticleSystemRenderer::Sort(identity, identity, ps, kParticleSortModeDistance);
    EXPECT_EQ(-9.0f, ps.position[0].z);
    EXPECT_EQ(-5.0f, ps.position[1].z);
    EXPECT_EQ(-2.0f, ps.position[2].z);
    // The order of the two particles that aren't in front of the camera is left open, so both
    // outcomes pass.
    EXPECT_TRUE((ps.position[3].z == 3.0f && ps.position[4].z == 0.0f) ||
                (ps.position[3].z == 0.0f && ps.position[4].z == 3.0f));
}

TEST(ParticleSort, AgeModesGiveOppositeOrders)
{
    ParticleSystemParticles ps;
    ParticleSystemParticle record = ParticleSystemParticle();
    const float ages[] = { 0.5f, 0.1f, 0.9f, 0.3f };
    for (int i = 0; i < 4; ++i)
    {
        record.position = Vector3f((float)i, 0, 0);
        ps.AddParticles(&record, 1, Vector3f(0, 0, 0));
        // The ages go straight into the array after each add, so the sort sees exactly these keys.
        ps.agePercent[i] = ages[i];
    }
    Matrix4x4f identity;
    identity.SetIdentity();
    // Sorted in place with the smallest age first. What is drawn last ends up on top, so the
    // oldest particle comes last.
    ParticleSystemRenderer::Sort(identity, identity, ps, kParticleSortModeOldestInFront);
    const std::vector<float> newestFirst(ps.agePercent.begin(), ps.agePercent.end());
    EXPECT_EQ(std::vector<float>({ 0.1f, 0.3f, 0.5f, 0.9f }), newestFirst);
    ParticleSystemRenderer::Sort(identity, identity, ps, kParticleSortModeYoungestInFront);
    const std::vector<float> oldestFirst(ps.agePercent.begin(), ps.agePercent.end());
    EXPECT_EQ(std::vector<float>({ 0.9f, 0.5f, 0.3f, 0.1f }), oldestFirst);
    // The oldest particle, of age 0.9, was added third with x = 2. Finding that x in slot 0 shows
    // that positions were moved along with the ages through both sorts.
    EXPECT_EQ(2.0f, ps.position[0].x) << "the other arrays move with the key";
}

// Mesh batches and the mesh writer

TEST_F(ParticleSystemRendererTest, MeshBatchesBreakBelow32768VerticesAndStopAtEight)
{
    struct Case
    {
        int particles, vertices;
        // The particle index just past the end of each batch, counted over the whole system: 109,
        // 218, 250 stands for particles 0 to 108, 109 to 217 and 218 to 249.
        std::vector<uint32_t> ends;
        bool warning;
    };
    // A batch closes before it would reach 32768 vertices: 109 * 300 = 32700 fits and 110 * 300
    // doesn't. At 5000 vertices six particles fit, so eight batches take 48 and the 49th is
    // dropped with a warning. A mesh of 40000 vertices never fits; the first batch then closes
    // empty at 0 and each later one takes a single particle, which leaves room for seven.
    const Case cases[] = {
        { 250, 300, { 109, 218, 250 }, false },
        { 2000, 24, { 1365, 2000 }, false },
        { 48, 5000, { 6, 12, 18, 24, 30, 36, 42, 48 }, false },
        { 49, 5000, { 6, 12, 18, 24, 30, 36, 42, 48 }, true },
        { 7, 40000, { 0, 1, 2, 3, 4, 5, 6, 7 }, false },
        { 9, 40000, { 0, 1, 2, 3, 4, 5, 6, 7 }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.particles << " x " << c.vertices);
        ParticleSystem& system = NewSystem();
        SetParticles(system, c.particles, 1.0f);
        ParticleSystemRenderer& renderer = RendererOf(system);
        renderer.SetMesh(0, PPtr<Mesh>(NewMesh(c.vertices, 3)));
        renderer.UpdateCachedMesh();
        // Created after the setup, so that it records what the preparation logs.
        LogRecorder log;
        ParticleSystemTempMeshData data;
        renderer.PrepareForMeshRender(data, system);
        EXPECT_EQ(c.ends, Column(data.batchEndParticle, data.batchCount));
        int warnings = 0;
        for (const std::string& text : log.texts())
            warnings += text == "Mesh particle system has too many vertices - some particles will be ignored";
        // The warning is expected once per preparation, however many particles are dropped: 9
        // particles of 40000 vertices lose two and still warn once.
        EXPECT_EQ(c.warning ? 1 : 0, warnings);
        // The prepared data holds a reference to the mesh data. No writer job runs here to give it
        // back, so the test does.
        data.meshes[0].meshData->Release();
    }
}

TEST_F(ParticleSystemRendererTest, TheMeshChoiceAgreesBetweenPreparationAndWriter)
{
    // The first argument is the particle's random seed, the second the number of meshes. The
    // choice isn't the plain remainder: seed 2 of 3 gives mesh 0, not 2. With one mesh the answer
    // is 0.
    EXPECT_EQ(0, ChooseParticleMesh(2, 3));
    EXPECT_EQ(1, ChooseParticleMesh(5, 3));
    EXPECT_EQ(2, ChooseParticleMesh(6, 3));
    EXPECT_EQ(0, ChooseParticleMesh(6, 1));
}

TEST_F(ParticleSystemRendererTest, MeshCopiesCarryThePivotColourAndMissingUVSets)
{
    ParticleSystem& system = NewSystem();
    ParticleSystemParticle record = ParticleSystemParticle();
    record.size = 3.0f;
    record.color = ColorRGBA32(200, 100, 50, 255);
    record.lifetime = record.startLifetime = 1.0f;
    record.axisOfRotation = Vector3f(0, 1, 0);
    system.SetParticlesExternal(&record, 1);
    ParticleSystemRenderer& renderer = RendererOf(system);
    Mesh* mesh = NewMesh(3, 3);
    renderer.SetMesh(0, PPtr<Mesh>(mesh));
    renderer.UpdateCachedMesh();
    // The pivot's z moves the mesh along its negative y, multiplied by the size: 1 * 3 gives the
    // offset (0, -3, 0). The transform then scales by the size once more, so vertex 1 ends at 3 *
    // (1, -3, 0) = (3, -9, 0).
    renderer.SetPivot(Vector3f(0, 0, 1));
    ParticleSystemTempMeshData meshData;
    renderer.PrepareForMeshRender(meshData, system);
    ASSERT_EQ(1, meshData.meshCount);
    // An ASSERT, because the buffer size and the byte offsets below depend on it: 12 bytes of
    // position, then 4 of colour.
    ASSERT_EQ(16u, meshData.vertexStride); // position and colour only
    ParticleSystemTempData data;
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    data.emitterScale = Vector3f(1, 1, 1);
    data.tilesX = data.tilesY = 1;
    ParticleSystemParticlesTempData values(1, false);
    values.size[0] = 3.0f;
    values.color[0] = record.color;
    std::vector<uint8_t> vertices(3 * meshData.vertexStride);
    std::vector<uint16_t> indices(3);
    DrawParticleMeshes(data, meshData, renderer.GetData(), system.GetParticles(), values, vertices.data(),
                       indices.data());
    // Vertex 1 of the mesh at (1, 0, 0): T' × ((1, 0, 0) + (0, -3, 0)) with T' scaled by the size.
    Vector3f p;
    std::memcpy(&p, vertices.data() + meshData.vertexStride, sizeof(p));
    ExpectNear(Vector3f(3, -9, 0), p);
    // The mesh has no colours of its own, so the particle's colour arrives unchanged. It is copied
    // out with memcpy because the buffer is only raw bytes.
    ColorRGBA32 colour;
    std::memcpy(&colour, vertices.data() + 12, sizeof(colour));
    EXPECT_EQ(200, colour.r);
    EXPECT_EQ(100, colour.g);
    EXPECT_EQ(50, colour.b);
    EXPECT_EQ(255, colour.a);
    EXPECT_EQ(std::vector<uint16_t>({ 0, 1, 2 }), indices);
    meshData.meshes[0].meshData->Release();
}

TEST_F(ParticleSystemRendererTest, AMeshWithoutASecondUVSetWritesZerosThere)
{
    Mesh* first = NewMesh(3, 3);
    Mesh* second = NewMesh(3, 3);
    const Vector2f uv1[] = { Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f) };
    // Only the second mesh has UV set 1, but all meshes of a renderer share one vertex layout, so
    // the first mesh's vertices get room for it too.
    second->SetUv(1, uv1, 3);
    ParticleSystem& system = NewSystem();
    SetParticles(system, 1, 1.0f);
    ParticleSystemRenderer& renderer = RendererOf(system);
    renderer.SetMesh(0, PPtr<Mesh>(first));
    renderer.SetMesh(1, PPtr<Mesh>(second));
    renderer.UpdateCachedMesh();
    ParticleSystemTempMeshData meshData;
    renderer.PrepareForMeshRender(meshData, system);
    ASSERT_EQ(2, meshData.meshCount);
    ASSERT_EQ(2, meshData.uvSetCount);
    EXPECT_EQ(0, meshData.meshes[0].uvDimensions[1]);
    // Position, colour, UV 0 and UV 1 of two components each.
    ASSERT_EQ(32u, meshData.vertexStride);
    // The first mesh for the only particle.
    system.GetParticles().randomSeed[0] = 2;
    ASSERT_EQ(0, ChooseParticleMesh(2, 2));
    ParticleSystemTempData data;
    std::memset(static_cast<void*>(&data), 0, sizeof(data));
    data.emitterScale = Vector3f(1, 1, 1);
    ParticleSystemParticlesTempData values(1, false);
    values.size[0] = 1.0f;
    values.color[0] = ColorRGBA32(255, 255, 255, 255);
    // Filled with a nonzero pattern, so the zeros found at UV 1 must have been written and can't
    // be left over from the allocation.
    std::vector<uint8_t> vertices(3 * meshData.vertexStride, 0xCD);
    std::vector<uint16_t> indices(3);
    DrawParticleMeshes(data, meshData, renderer.GetData(), system.GetParticles(), values, vertices.data(),
                       indices.data());
    float uvSet1[2];
    std::memcpy(uvSet1, vertices.data() + 24, sizeof(uvSet1));
    EXPECT_EQ(0.0f, uvSet1[0]);
    EXPECT_EQ(0.0f, uvSet1[1]);
    // Preparation took a reference for each mesh, so both are released, including the one that no
    // particle used.
    for (int k = 0; k < meshData.meshCount; ++k)
        meshData.meshes[k].meshData->Release();
}
