/*
 * Runs the canvas batching jobs, first step by step and then as a whole chain. Instructions become
 * renderables in blocks, a combine step packs these in order, and the geometry job writes vertices
 * and indices for the resulting sub-batches. Mesh data is passed along by reference count: a valid
 * renderable holds one reference and the geometry job gives it back, so the tests compare counts
 * before and after. The step tests call the job functions directly on this thread, while the chain
 * tests schedule them and wait for the fence before reading results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/UI/UIBatchPreparation.h"
#include "Runtime/UI/UIJobs.h"

using namespace UI;

namespace
{
class UIJobsTest : public GameObjectTest
{
protected:
    // The batches are destroyed before the base fixture tears down. References in m_Held are not
    // released here, so a test that calls Instruction ends with ReleaseHeld.
    void TearDown() override
    {
        m_Batches.Destroy();
        GameObjectTest::TearDown();
    }

    /// A quad mesh (4 vertices, 6 indices) at (0, 0)-(10, 10), with colours when given.
    Mesh* NewQuad(const ColorRGBA32* colors = nullptr, bool normalsAndTangents = false)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        // The corners go round the quad from the origin, which makes vertex 2 the far corner (10,
        // 10). Several tests read that vertex.
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
        mesh->SetVertices(positions, 4);
        if (colors != nullptr)
            mesh->SetColors(colors, 4);
        if (normalsAndTangents)
        {
            // Each vertex has a different normal, and vertex 1 has a tangent with w = -1, so a
            // mixed-up vertex or a lost sign can be noticed.
            const Vector3f normals[] = {Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)};
            const Vector4f tangents[] = {Vector4f(1, 0, 0, 1), Vector4f(0, 1, 0, -1), Vector4f(0, 0, 1, 1),
                                         Vector4f(1, 0, 0, 1)};
            mesh->SetNormals(normals, 4);
            mesh->SetTangents(tangents, 4);
        }
        // Two triangles share the diagonal from vertex 0 to vertex 2.
        const uint16_t indices[] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles);
        return mesh;
    }

    /// An instruction drawing mesh with the material of a live object.
    UIInstruction Instruction(Mesh* mesh, int subMeshCount = 1)
    {
        UIInstruction instruction;
        instruction.subMeshCount = subMeshCount;
        for (int s = 0; s < subMeshCount; ++s)
        {
            // The mesh's own ID serves as the material, since these tests only need the ID of an
            // object that exists. Each sub-mesh entry repeats the mesh's first one.
            instruction.materials[s] = mesh->GetInstanceID();
            instruction.subMeshes[s] = mesh->GetSubMeshFast(0);
        }
        // The reference belongs to m_Held, not to the instruction. Instructions can therefore be
        // copied freely, as long as ReleaseHeld comes after their last use.
        instruction.meshData = mesh->AcquireSharedMeshData();
        m_Held.push_back(instruction.meshData);
        // The rectangle is derived from the bounds, so the order matters. With the identity
        // transform it becomes (0, 0)-(10, 10).
        DoSyncBounds(instruction, MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 10, 0)));
        DoSyncWorldRect(instruction);
        return instruction;
    }

    void ReleaseHeld()
    {
        // Gives back one reference for each call of Instruction, even when many of them share one
        // mesh.
        for (SharedMeshData* data : m_Held)
            data->Release();
        m_Held.clear();
    }

    /// Runs a whole pipeline and waits for it.
    void Run(std::vector<UIInstruction>& instructions, float alpha = 1.0f, bool checkRectArea = true)
    {
        // The 1000 and 1500 are the room for vertices and indices. Quads need 4 and 6 each, so
        // this is enough for 250 of them.
        ScheduleUIJobsForInstructions(m_Batches, (int)instructions.size(), instructions.data(), alpha, 1000, 1500,
                                      checkRectArea);
        // The fence stays empty when nothing was scheduled, and then there is nothing to wait for.
        if (!m_Batches.fence.IsEmpty())
            CompleteFenceInternal(m_Batches.fence);
        if (IsGfxDevice() && m_Batches.geometryJobID != 0)
            GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobID);
    }

    /// The renderables generation makes from instructions, split into blockCount blocks.
    std::vector<RenderableUIInstruction> Generate(const std::vector<UIInstruction>& instructions, int blockCount,
                                                  bool checkRectArea = true)
    {
        BatchJobSharedData shared = {};
        // Room for the largest possible output, so that blocks can write without knowing how many
        // renderables the others produce.
        std::vector<RenderableUIInstruction> storage(instructions.size() * kMaxUIRenderablesPerInstruction);
        shared.renderables = storage.data();
        // Allocated from the job allocator because the data is handed on to the combine job; it is
        // not touched after that call.
        PreprocessUIInstructionsData* data = (PreprocessUIInstructionsData*)ORVEL_MALLOC_ALIGNED(
            kMemTempJobAlloc, sizeof(PreprocessUIInstructionsData), 16);
        std::memset(data, 0, sizeof(*data));
        data->shared = &shared;
        data->instructions = instructions.data();
        data->checkRectArea = checkRectArea;
        // The number of blocks actually configured is kept, not the number asked for, and the loop
        // below runs exactly these.
        data->blockCount = (size_t)ConfigureBlockRanges(data->blocks, instructions.size(), blockCount);
        for (unsigned b = 0; b < data->blockCount; ++b)
            GenerateRenderableUIInstruction(data, b);
        // The combine step must follow the last block, as it needs their results to pack the
        // renderables together and add up the totals.
        GenerateRenderableUIInstructionCombineJob(data);
        // After packing, the renderables fill the front of the storage and the rest is cut off.
        storage.resize(shared.renderableCount);
        m_Vertices = shared.vertexCount;
        return storage;
    }

    static void ReleaseRenderables(const std::vector<RenderableUIInstruction>& renderables)
    {
        // Stands in for the geometry job, which would give these references back. Nested canvases
        // took none, so releasing for them would drop a reference someone else owns.
        for (const RenderableUIInstruction& r : renderables)
            if (r.isValid && !r.isNestedCanvas)
                r.meshData->Release();
    }

    Batches m_Batches;
    std::vector<SharedMeshData*> m_Held;
    // The vertex total of the last Generate call.
    uint32_t m_Vertices = 0;
};
}

// The alpha is multiplied by 255 and rounded: 0.002 gives 0.51 and so 1, 0.0019 gives 0.4845 and
// so 0. Near the top, 0.998 gives 254.49 and stays at 254.
TEST(UIJobs, AlphaBytesRoundToNearest)
{
    const std::pair<float, int> cases[] = {{0.25f, 64}, {0.002f, 1}, {0.0019f, 0}, {0.5f, 128},
                                           {0.999f, 255}, {0.998f, 254}, {1.0f, 255}, {0.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, CanvasAlphaToByte(c.first)) << c.first;
}

TEST(UIJobs, InstructionBlocksFollowTheWorkerCount)
{
    struct Case
    {
        int count, workers;
        std::vector<size_t> sizes;
    };
    // Sizes are rounded up and the last block takes what is left: 2500 in three blocks is 834, 834
    // and 832. Without workers, or with only 1000 instructions, everything stays in a single
    // block.
    const Case cases[] = {{2500, 4, {834, 834, 832}},
                          {20000, 8, std::vector<size_t>(16, 1250)},
                          {5000, 0, {5000}},
                          {1000, 8, {1000}}};
    for (const Case& c : cases)
    {
        BlockRange ranges[kMaxUIGenerationBlocks];
        const int jobs = CalculateJobCountWithMinIndicesPerJob(c.count, kMinUIInstructionsPerJob, c.workers);
        const int n = ConfigureBlockRanges(ranges, (size_t)c.count, jobs);
        std::vector<size_t> sizes;
        for (int i = 0; i < n; ++i)
            sizes.push_back(ranges[i].rangeSize);
        EXPECT_EQ(c.sizes, sizes) << c.count << " with " << c.workers;
    }
}

TEST_F(UIJobsTest, GenerationKeepsValidRenderablesInOrder)
{
    Mesh* quad = NewQuad();
    std::vector<UIInstruction> instructions;
    for (int i = 0; i < 3000; ++i)
        instructions.push_back(Instruction(quad));
    // Every fifth one is transparent, every seventh culled.
    std::vector<int> expected;
    // A multiple of 35 meets both conditions but takes only the first branch. Of 3000 instructions
    // 600 are transparent and 343 more are culled, which leaves 2057.
    for (int i = 0; i < 3000; ++i)
    {
        // The green channel carries the instruction's number through generation, so the output
        // shows which instruction each renderable came from.
        instructions[i].color.g = (float)i;
        if (i % 5 == 0)
            instructions[i].color.a = 0;
        else if (i % 7 == 0)
            instructions[i].shouldCull = true;
        else
            expected.push_back(i);
    }
    const int before = instructions[0].meshData->GetRefCount();
    // The split must not show in the result: one block, three or sixteen give the same renderables
    // in the same order.
    for (int blocks : {1, 3, 16})
    {
        std::vector<RenderableUIInstruction> out = Generate(instructions, blocks);
        ASSERT_EQ(expected.size(), out.size()) << blocks;
        for (size_t i = 0; i < out.size(); ++i)
        {
            ASSERT_EQ((float)expected[i], out[i].color.g) << blocks;
            // Order indices are numbered after the invalid renderables are dropped, so they run
            // without gaps across block borders.
            ASSERT_EQ((int32_t)i, out[i].orderIndex);
        }
        EXPECT_EQ(4u * expected.size(), m_Vertices);
        EXPECT_EQ(before + (int)expected.size(), instructions[0].meshData->GetRefCount());
        // Releasing in each round brings the count back to its starting value, which the next
        // round compares with.
        ReleaseRenderables(out);
    }
    ReleaseHeld();
}

TEST_F(UIJobsTest, PopulateValidityRules)
{
    Mesh* quad = NewQuad();
    Mesh* doomed = NewQuad();
    UIInstruction base = Instruction(quad);
    // The ID is read before the object is destroyed. Afterwards it is a well-formed ID that no
    // longer names an object.
    const int doomedMaterial = doomed->GetInstanceID();
    DestroySingleObject(doomed);

    struct Case
    {
        const char* name;
        // The second argument is the ID of the destroyed material, passed in because a lambda that
        // captures cannot become a plain function pointer.
        void (*change)(UIInstruction&, int);
        bool screenValid, worldValid;
    };
    // Only the zero-width rectangle tells the two modes apart: it is dropped when the rectangle's
    // area is checked and kept when it is not.
    const Case cases[] = {
        {"plain", [](UIInstruction&, int) {}, true, true},
        {"zero width", [](UIInstruction& i, int) { CalculateRectMinMax(5, 0, 5, 10, i.rectMin, i.rectMax); }, false, true},
        {"destroyed material", [](UIInstruction& i, int m) { i.materials[0] = m; }, false, false},
        {"culled", [](UIInstruction& i, int) { i.shouldCull = true; }, false, false},
        {"inherited alpha 0", [](UIInstruction& i, int) { i.inheritedAlpha = 0; }, false, false},
        {"no mesh", [](UIInstruction& i, int) { i.meshData = nullptr; }, false, false},
        {"no indices", [](UIInstruction& i, int) { i.subMeshes[0].indexCount = 0; }, false, false},
        {"no sub-mesh", [](UIInstruction& i, int) { i.subMeshCount = 0; }, false, false},
        {"nested canvas without sub-mesh",
         [](UIInstruction& i, int) {
             // A nested canvas draws no sub-mesh itself but keeps its place in the order, so it
             // remains valid with a count of 0.
             i.subMeshCount = 0;
             i.isNestedCanvas = true;
         },
         true, true},
    };
    for (const Case& c : cases)
    {
        UIInstruction instruction = base;
        c.change(instruction, doomedMaterial);
        for (bool screen : {true, false})
        {
            const int before = base.meshData->GetRefCount();
            RenderableUIInstruction r = {};
            Populate(r, instruction, 0, screen);
            EXPECT_EQ(screen ? c.screenValid : c.worldValid, r.isValid) << c.name << (screen ? " screen" : " world");
            // A reference is taken only for a valid renderable that draws a mesh. A rejected one
            // must leave the count alone, because nobody would release it later.
            const bool tookReference = r.isValid && !instruction.isNestedCanvas && instruction.meshData != nullptr;
            EXPECT_EQ(before + (tookReference ? 1 : 0), base.meshData->GetRefCount()) << c.name;
            if (tookReference)
                r.meshData->Release();
        }
    }
    ReleaseHeld();
}

TEST_F(UIJobsTest, EmptySubMeshesAreSkippedAndNumberedConsecutively)
{
    Mesh* quad = NewQuad();
    std::vector<UIInstruction> instructions = {Instruction(quad, 3)};
    // The middle one of three sub-meshes has nothing to draw. The third then gets order index 1,
    // not 2.
    instructions[0].subMeshes[1].indexCount = 0;
    std::vector<RenderableUIInstruction> out = Generate(instructions, 1);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(0, out[0].orderIndex);
    EXPECT_EQ(1, out[1].orderIndex);
    ReleaseRenderables(out);
    ReleaseHeld();
}

// With no instructions and an alpha of 0 the call still empties the old batches and sets the
// vertex stride, but starts no job and leaves the previous geometry job ID as it was.
TEST_F(UIJobsTest, ZeroAlphaSchedulesNothing)
{
    Mesh* quad = NewQuad();
    std::vector<UIInstruction> instructions = {Instruction(quad)};
    m_Batches.geometryJobID = 77;
    m_Batches.batches.push_back(Batch());
    ScheduleUIJobsForInstructions(m_Batches, 0, instructions.data(), 0.0f, 1000, 1500, true);
    EXPECT_TRUE(m_Batches.fence.IsEmpty());
    EXPECT_TRUE(m_Batches.batches.empty());
    EXPECT_EQ(77u, m_Batches.geometryJobID);
    EXPECT_EQ((uint32_t)kUIVertexStride, m_Batches.vertexStride);
    // The 77 was only a marker and names no job, so it is removed before the fixture cleans up.
    m_Batches.geometryJobID = 0;
    ReleaseHeld();
}

TEST_F(UIJobsTest, AWholeRunBatchesAndReleasesEveryReference)
{
    Mesh* quad = NewQuad();
    std::vector<UIInstruction> instructions;
    for (int i = 0; i < 5; ++i)
        instructions.push_back(Instruction(quad));
    // The five quads lie on top of each other. A different texture on the last one forces a second
    // draw that has to come after the first.
    instructions[4].textureID = 9;
    const int before = instructions[0].meshData->GetRefCount();
    Run(instructions, 0.5f);
    ASSERT_EQ(1u, m_Batches.batches.size());
    EXPECT_EQ(2, m_Batches.batches[0].subBatchCount);
    // The four of one texture share a draw; the last, over them, gets its own.
    EXPECT_EQ(16u, m_Batches.subBatches[0].range.vertexCount);
    EXPECT_EQ(4u, m_Batches.subBatches[1].range.vertexCount);
    // The second sub-batch starts behind the 4 x 4 vertices of the first.
    EXPECT_EQ(16u, m_Batches.subBatches[1].range.baseVertex);
    EXPECT_EQ(before, instructions[0].meshData->GetRefCount());
    EXPECT_EQ(Vector3f(10, 10, 0), m_Batches.bounds.m_Max);
    ReleaseHeld();
}

namespace
{
/// The job data of a geometry run over instructions, writing into the given memory.
UIGeometryJobData* GeometryRun(const std::vector<TransformGeometryInstruction>& instructions, void* vertices,
                               void* indices, bool linear = false, bool swizzle = false)
{
    // This block, the instruction array and the job data pass to UIGeometryJob with the call, so
    // neither this function nor its callers release them.
    BatchJobSharedData* shared =
        (BatchJobSharedData*)ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(BatchJobSharedData), 16);
    std::memset(shared, 0, sizeof(*shared));
    shared->renderableCount = (uint32_t)instructions.size();
    // The extra element keeps the allocation from being empty when there are no instructions.
    shared->geometryInstructions = (TransformGeometryInstruction*)ORVEL_MALLOC_ALIGNED(
        kMemTempJobAlloc, sizeof(TransformGeometryInstruction) * (instructions.size() + 1), 16);
    std::copy(instructions.begin(), instructions.end(), shared->geometryInstructions);
    // Constructed in place rather than zeroed, so that fields not assigned below have the type's
    // own initial values.
    UIGeometryJobData* data =
        new (ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(UIGeometryJobData), 16)) UIGeometryJobData();
    data->vertexData = vertices;
    data->indexData = indices;
    data->shared = shared;
    data->isLinear = linear;
    data->swizzleVertexColors = swizzle;
    return data;
}

// Mirrors the bytes the geometry job writes: 12 for the position, 12 for the normal, 4 for the
// colour, 8 for each uv and 16 for the tangent, 60 in total. A change of order or size here would
// misread the output.
struct OutVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(OutVertex) == 60, "the canvas vertex is 60 bytes");
}

TEST_F(UIJobsTest, GeometryColoursFollowTheTint)
{
    struct Case
    {
        const char* name;
        bool hasColors;
        ColorRGBA32 source;
        float tint[4];
        bool swizzle;
        uint8_t expected[4];
    };
    // Worked values: 0.25 x 255 = 63.75 gives 64, and a source of 200 with a tint of 0.5 gives
    // 100. In the swizzled case the source bytes 10 and 30 keep their places, while 20 is halved.
    // A product of 400 is held at 255 instead of wrapping round.
    const Case cases[] = {
        {"no colours take the tint", false, ColorRGBA32(), {0.5f, 0.25f, 1.0f, 0.2f}, false, {128, 64, 255, 51}},
        {"tinted", true, ColorRGBA32(200, 100, 0, 255), {0.5f, 1, 1, 0.5f}, false, {100, 100, 0, 128}},
        {"swizzled", true, ColorRGBA32(10, 20, 30, 255), {1, 0.5f, 1, 1}, true, {10, 10, 30, 255}},
        {"saturates", true, ColorRGBA32(200, 200, 200, 200), {2, 2, 2, 2}, false, {255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 colors[4] = {c.source, c.source, c.source, c.source};
        Mesh* mesh = NewQuad(c.hasColors ? colors : nullptr);
        TransformGeometryInstruction t = {};
        t.meshData = mesh->AcquireSharedMeshData();
        const int before = t.meshData->GetRefCount();
        // This extra reference is for the job to give back; the one from AcquireSharedMeshData
        // keeps the data alive for the count check.
        t.meshData->AddRef();
        t.vertexCount = 4;
        t.indexCount = 6;
        t.transform.SetIdentity();
        std::memcpy(t.color, c.tint, sizeof(t.color));
        t.isValid = true;
        OutVertex vertices[4];
        uint16_t indices[6];
        UIGeometryJob(GeometryRun({t}, vertices, indices, false, c.swizzle));
        // The four vertices have the same source colour, so looking at one is enough.
        EXPECT_EQ(0, std::memcmp(c.expected, vertices[2].color, 4))
            << c.name << ": " << (int)vertices[2].color[0] << " " << (int)vertices[2].color[1] << " "
            << (int)vertices[2].color[2] << " " << (int)vertices[2].color[3];
        EXPECT_EQ(before, t.meshData->GetRefCount()) << c.name;
        t.meshData->Release();
    }
}

TEST_F(UIJobsTest, GeometryTransformsPositionsNormalsAndTangents)
{
    Mesh* plain = NewQuad();
    Mesh* full = NewQuad(nullptr, true);
    TransformGeometryInstruction t = {};
    t.vertexCount = 4;
    t.indexCount = 6;
    t.isValid = true;
    t.color[0] = t.color[1] = t.color[2] = t.color[3] = 1;
    t.transform.SetIdentity();
    // Scales by 3 and then moves x by 5, so the corner (10, 10) lands on (35, 30).
    t.transform.Get(0, 0) = t.transform.Get(1, 1) = t.transform.Get(2, 2) = 3;
    t.transform.Get(0, 3) = 5;
    std::vector<TransformGeometryInstruction> list(2, t);
    // Both references go to the job, which is why the test releases nothing at the end.
    list[0].meshData = full->AcquireSharedMeshData();
    list[1].meshData = plain->AcquireSharedMeshData();
    OutVertex vertices[8];
    uint16_t indices[12];
    UIGeometryJob(GeometryRun(list, vertices, indices));
    EXPECT_FLOAT_EQ(35.0f, vertices[2].position[0]);
    EXPECT_FLOAT_EQ(30.0f, vertices[2].position[1]);
    for (int i = 0; i < 8; ++i)
    {
        const float* n = vertices[i].normal;
        const float* tan = vertices[i].tangent;
        // The scale would stretch directions to length 3, so they have to be normalised again
        // after the transform. The default directions of the second mesh must have unit length
        // too.
        EXPECT_NEAR(1.0f, std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-6f) << i;
        EXPECT_NEAR(1.0f, std::sqrt(tan[0] * tan[0] + tan[1] * tan[1] + tan[2] * tan[2]), 1e-6f) << i;
    }
    // The w of a tangent is a sign, not a length, and passes through the transform unchanged.
    EXPECT_EQ(-1.0f, vertices[1].tangent[3]);
    // Missing channels take their defaults.
    EXPECT_EQ(0.0f, vertices[5].normal[0]);
    // Vertex 5 belongs to the mesh without normals and tangents. It gets the normal (0, 0, -1) and
    // the tangent (1, 0, 0, -1).
    EXPECT_EQ(-1.0f, vertices[5].normal[2]);
    EXPECT_EQ(1.0f, vertices[5].tangent[0]);
    EXPECT_EQ(-1.0f, vertices[5].tangent[3]);
    // Both elements in one sub-batch: the second's indices follow the first's vertices.
    const uint16_t expected[] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    EXPECT_EQ(0, std::memcmp(expected, indices, sizeof(expected)));
}

TEST_F(UIJobsTest, GeometryIndicesRestartPerSubBatchAndRejectStrayIndices)
{
    Mesh* quad = NewQuad();
    Mesh* other = NewQuad();
    TransformGeometryInstruction t = {};
    t.vertexCount = 4;
    t.indexCount = 6;
    t.isValid = true;
    t.transform.SetIdentity();
    std::vector<TransformGeometryInstruction> list(4, t);
    list[0].meshData = quad->AcquireSharedMeshData();
    // A separate mesh, so that its reference count is not disturbed by the elements that are
    // drawn.
    list[1].meshData = other->AcquireSharedMeshData();
    list[1].isValid = false; // a nested-canvas placeholder: nothing written, nothing released
    list[2].meshData = quad->AcquireSharedMeshData();
    // The placeholder takes no vertices, so this element is written from vertex 4 on. Relative to
    // its sub-batch's base of 4, its indices start again at 0.
    list[2].subBatchBaseVertex = 4;
    // Claims vertices 1 to 3 only, but its indices also name vertex 0.
    list[3].meshData = quad->AcquireSharedMeshData();
    list[3].subBatchBaseVertex = 4;
    // The vertices of this element start at 8 in the output, which is 4 from the base of the
    // sub-batch. Since the mesh index 0 lies outside its range, all six indices become 4,
    // including those that would have been in range. The triangles collapse and draw nothing.
    list[3].firstVertex = 1;
    list[3].vertexCount = 3;
    SharedMeshData* placeholder = list[1].meshData;
    const int placeholderCount = placeholder->GetRefCount();
    OutVertex vertices[12];
    uint16_t indices[18];
    UIGeometryJob(GeometryRun(list, vertices, indices));
    const uint16_t expected[] = {0, 1, 2, 2, 3, 0, 0, 1, 2, 2, 3, 0, 4, 4, 4, 4, 4, 4};
    EXPECT_EQ(0, std::memcmp(expected, indices, sizeof(expected)));
    EXPECT_EQ(placeholderCount, placeholder->GetRefCount());
    // The job skipped the placeholder, so its reference is still the test's to release.
    placeholder->Release();
}

TEST_F(UIJobsTest, RefusedMappingWritesNothingAndReleasesEverything)
{
    Mesh* quad = NewQuad();
    TransformGeometryInstruction t = {};
    t.vertexCount = 4;
    t.indexCount = 6;
    t.isValid = true;
    SharedMeshData* data = quad->AcquireSharedMeshData();
    const int before = data->GetRefCount();
    // One reference for each of the two instructions. They must be given back even though the
    // missing vertex memory means nothing is drawn.
    data->AddRef();
    data->AddRef();
    std::vector<TransformGeometryInstruction> list(2, t);
    list[0].meshData = list[1].meshData = data;
    uint16_t indices[12] = {};
    UIGeometryJob(GeometryRun(list, nullptr, indices));
    EXPECT_EQ(before, data->GetRefCount());
    // A normal run would write 1 here. Index 0 would prove nothing, as its normal value is 0
    // anyway.
    EXPECT_EQ(0, indices[1]);
    data->Release();
}

TEST_F(UIJobsTest, TheChainRunsOnWorkersAndKeepsInstructionOrder)
{
    ScopedJobQueue queue(4);
    Mesh* quad = NewQuad();
    std::vector<UIInstruction> instructions;
    for (int i = 0; i < 3000; ++i)
    {
        instructions.push_back(Instruction(quad));
        // Side by side, so no element overlaps another and the materials alternate.
        const float x = (float)(i % 60) * 20.0f, y = (float)(i / 60) * 20.0f;
        // Replaces the common rectangle from Instruction with a cell in a grid of 60 columns and
        // 50 rows. Cells are 20 apart and 10 wide; number 61, for example, starts at (20, 20).
        CalculateRectMinMax(x, y, x + 10, y + 10, instructions.back().rectMin, instructions.back().rectMax);
        // The colour differs for each quad but ends up in the vertices, so it does not split the
        // draw.
        instructions.back().color.g = (float)i / 3000.0f;
    }
    const int before = instructions[0].meshData->GetRefCount();
    ScheduleUIJobsForInstructions(m_Batches, (int)instructions.size(), instructions.data(), 1.0f, 12000, 18000, true);
    // Neither the batches nor the reference counts may be read before this, since workers are
    // still changing them.
    CompleteFenceInternal(m_Batches.fence);
    if (IsGfxDevice() && m_Batches.geometryJobID != 0)
        GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobID);
    ASSERT_EQ(1u, m_Batches.batches.size());
    // 3000 quads of 4 vertices: sub-batches of at most 65535 vertices.
    EXPECT_EQ(1, m_Batches.batches[0].subBatchCount);
    // The 12000 vertices fit below the limit, so one sub-batch holds the entire run.
    EXPECT_EQ(12000u, m_Batches.subBatches[0].range.vertexCount);
    EXPECT_EQ(before, instructions[0].meshData->GetRefCount());
    ReleaseHeld();
}

TEST_F(UIJobsTest, WorkersNeverTakeTheObjectLockSoARunCompletesUnderIt)
{
    // The main thread holds the object-creation lock while it destroys objects,
    // and a canvas renderer's clean-up waits for its canvas's run: the run's
    // workers must not need that lock.
    ScopedJobQueue queue(4);
    Mesh* quad = NewQuad();
    Mesh* doomed = NewQuad();
    const int doomedMaterial = doomed->GetInstanceID();
    DestroySingleObject(doomed);
    std::vector<UIInstruction> instructions;
    for (int i = 0; i < 3000; ++i)
    {
        instructions.push_back(Instruction(quad));
        const float x = (float)(i % 60) * 20.0f, y = (float)(i / 60) * 20.0f;
        CalculateRectMinMax(x, y, x + 10, y + 10, instructions.back().rectMin, instructions.back().rectMax);
        // Every third element names the destroyed material: 1000 of 3000, leaving 2000 quads.
        if (i % 3 == 1)
            instructions.back().materials[0] = doomedMaterial;
    }
    // The lock is held from before scheduling until the fence is done. If a worker needed it, the
    // wait would never end, so a failure shows as a hang and not as a wrong value.
    LockObjectCreation();
    ScheduleUIJobsForInstructions(m_Batches, (int)instructions.size(), instructions.data(), 1.0f, 12000, 18000, true);
    CompleteFenceInternal(m_Batches.fence);
    // Released before the checks, because a failing ASSERT_EQ returns from the test at once and
    // would leave the lock held.
    UnlockObjectCreation();
    if (IsGfxDevice() && m_Batches.geometryJobID != 0)
        GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobID);
    // The elements of the destroyed material are left out.
    ASSERT_EQ(1u, m_Batches.batches.size());
    EXPECT_EQ(2000u * 4u, m_Batches.subBatches[0].range.vertexCount);
    ReleaseHeld();
}

TEST(UIJobs, LiveMaterialsAreTheExistingOnesInOrder)
{
    // This test has no fixture to set up the object model, so it does so itself. Meshes again
    // serve as materials, as only their existence matters.
    EnsureObjectModel();
    Object* a = Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Object* b = Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Object* gone = Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    const int goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    std::vector<UIInstruction> instructions(4);
    // The ID of b appears twice and the destroyed one once. The list holds b a single time and
    // leaves the dead one out.
    instructions[0].subMeshCount = 2;
    instructions[0].materials[0] = b->GetInstanceID();
    instructions[0].materials[1] = goneID;
    instructions[1].subMeshCount = 1;
    instructions[1].materials[0] = b->GetInstanceID();
    // Past the sub-mesh count: not a material of the run.
    instructions[2].subMeshCount = 0;
    instructions[2].materials[0] = a->GetInstanceID();
    instructions[3].subMeshCount = 1;
    instructions[3].materials[0] = a->GetInstanceID();
    const LiveUIMaterials live = FindLiveUIMaterials(instructions.data(), (int)instructions.size());
    ASSERT_EQ(2u, live.count);
    // The IDs are in ascending order, whatever order the instructions name them in. Minimum and
    // maximum are used because creation order need not decide which ID is smaller.
    EXPECT_EQ(std::min(a->GetInstanceID(), b->GetInstanceID()), live.ids[0]);
    EXPECT_EQ(std::max(a->GetInstanceID(), b->GetInstanceID()), live.ids[1]);
    EXPECT_TRUE(live.Contains(a->GetInstanceID()));
    EXPECT_FALSE(live.Contains(goneID));
    // Unused material slots hold 0, which must not pass for a live material.
    EXPECT_FALSE(live.Contains(0));
    // The array belongs to the caller, who frees it with the job allocator's label. The pointer is
    // const, hence the cast.
    ORVEL_FREE(kMemTempJobAlloc, const_cast<int32_t*>(live.ids));
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST_F(UIJobsTest, AVertexRangeBeyondTheMeshIsWrittenAsZerosWithDegenerateIndices)
{
    // Sub-mesh information older than the mesh (it lost vertices since): vertices 2 to 5 of four.
    Mesh* quad = NewQuad();
    TransformGeometryInstruction t = {};
    t.vertexCount = 4;
    t.indexCount = 6;
    // The range covers vertices 2 to 5, but the mesh ends at 3. Reading on would go past its
    // vertex data.
    t.firstVertex = 2;
    t.isValid = true;
    t.transform.SetIdentity();
    t.meshData = quad->AcquireSharedMeshData();
    const int before = t.meshData->GetRefCount();
    t.meshData->AddRef();
    OutVertex vertices[4];
    // Filled with a non-zero pattern, so the zeros checked below must have been written by the job
    // and not merely left there.
    std::memset(vertices, 0xAB, sizeof(vertices));
    uint16_t indices[6] = {};
    UIGeometryJob(GeometryRun({t}, vertices, indices));
    // The whole range is zeroed, including vertices 2 and 3 that the mesh still has.
    for (const OutVertex& vertex : vertices)
    {
        EXPECT_EQ(0.0f, vertex.position[0]);
        EXPECT_EQ(0, vertex.color[3]);
    }
    // With the same index six times, both triangles have no area, so the space reserved for them
    // is filled without drawing anything.
    for (uint16_t index : indices)
        EXPECT_EQ(0, index);
    EXPECT_EQ(before, t.meshData->GetRefCount());
    t.meshData->Release();
}
