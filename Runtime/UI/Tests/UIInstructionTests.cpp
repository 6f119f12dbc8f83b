/*
 * Checks the record a canvas keeps for each element, the functions that write into it and the
 * arrays that hold it. Renderers attach and detach through handles, while the DoSync functions
 * fill an instruction in stages: bounds and transform first, then the canvas-space rectangle
 * derived from them. Mesh reference counts are compared with a count read beforehand, so a
 * reference lost or kept too long shows up as a difference. The mesh tests need the object model
 * and use the fixture; the others work on plain values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/UI/UIInstruction.h"

using namespace UI;

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
// Every ordered comparison with NaN is false, which is what the rectangle tests below rely on.
const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

class UIInstructionTest : public GameObjectTest
{
protected:
    // The returned data carries a reference that the caller owns and must release at the end of
    // the test.
    SharedMeshData* NewMeshData()
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        return mesh->AcquireSharedMeshData();
    }
};
}

TEST(UIInstruction, ANewInstructionIsWhiteFlatAndEmpty)
{
    UIInstruction instruction;
    EXPECT_EQ(0, instruction.subMeshCount);
    EXPECT_EQ(0u, instruction.textureID);
    EXPECT_EQ(nullptr, instruction.meshData);
    for (int material : instruction.materials)
        EXPECT_EQ(0, material);
    EXPECT_TRUE(instruction.transform.IsIdentity());
    // An empty box is stored inside out, minimum at plus infinity and maximum at minus infinity,
    // so that it counts as invalid until bounds are written.
    EXPECT_EQ(kInfinity, instruction.localBounds.m_Min.x);
    EXPECT_EQ(-kInfinity, instruction.canvasBounds.m_Max.z);
    EXPECT_EQ(1.0f, instruction.color.r);
    EXPECT_EQ(1.0f, instruction.color.a);
    EXPECT_EQ(1.0f, instruction.inheritedAlpha);
    EXPECT_TRUE(instruction.isFlat);
    EXPECT_FALSE(instruction.clipEnabled || instruction.isNestedCanvas || instruction.shouldCull ||
                 instruction.isAlpha8Texture);
    // One address could be aligned by chance. Together with the alignment of the type, it shows
    // that rectMin sits at a multiple of 16 bytes in every properly aligned instruction.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(&instruction.rectMin) % 16);
    EXPECT_EQ(0u, alignof(UIInstruction) % 16);
}

TEST(UIInstruction, NewBatchRecordsAreEmpty)
{
    SubBatch subBatch;
    // The cast -1 marks a range that has no topology yet.
    EXPECT_EQ((GfxPrimitiveType)-1, subBatch.range.topology);
    EXPECT_EQ(nullptr, subBatch.properties);
    EXPECT_EQ(0u, subBatch.range.indexCount);
    Batches batches;
    EXPECT_FALSE(batches.bounds.IsValid());
    EXPECT_EQ(kMemDynamicArray, batches.batches.get_memory_label());
    EXPECT_EQ(0u, batches.geometryJobID);
}

TEST_F(UIInstructionTest, RemovingARendererLeavesAHoleWithoutItsMeshReference)
{
    CanvasData data;
    CanvasHandle first, second;
    AddCanvasRendererToCanvas(&first, data);
    AddCanvasRendererToCanvas(&second, data);
    // Both arrays grow together, so the second renderer gets index 1 in each. No event index is
    // given out on attaching.
    EXPECT_EQ(1, second.instructionIndex);
    EXPECT_EQ(1, second.handleIndex);
    EXPECT_EQ(-1, second.eventIndex);
    EXPECT_EQ(CanvasData::kBatchesDirty | CanvasData::kOrderDirty, data.dirtyFlags);

    SharedMeshData* mesh = NewMeshData();
    // The count is read rather than assumed, because the mesh may hold references of its own.
    const int references = mesh->GetRefCount();
    DoSyncVertexPtr(data.instructions[0], nullptr, 0, mesh, 0);
    EXPECT_EQ(references + 1, mesh->GetRefCount());

    // Cleared so that the flags checked below can only come from the removal.
    data.dirtyFlags = 0;
    RemoveCanvasRendererFromCanvas(&first, data);
    // The arrays keep their length: closing the gap would shift the second renderer to index 0
    // while its handle still says 1.
    EXPECT_EQ(2u, data.instructions.size());
    EXPECT_EQ(2u, data.handles.size());
    EXPECT_EQ(nullptr, data.handles[0]);
    EXPECT_EQ(nullptr, data.instructions[0].meshData);
    EXPECT_EQ(references, mesh->GetRefCount());
    EXPECT_FALSE(first.IsAttached());
    EXPECT_EQ(-1, first.instructionIndex);
    EXPECT_EQ(6, data.dirtyFlags);

    // A detached handle only marks the data.
    data.dirtyFlags = 0;
    RemoveCanvasRendererFromCanvas(&first, data);
    EXPECT_EQ(6, data.dirtyFlags);
    // This gives back the reference from NewMeshData. The second handle is still attached, and
    // clearing the data detaches it while it still exists.
    mesh->Release();
    ClearCanvasData(data);
}

// A handle can be attached to a second canvas without leaving the first, whose array then still
// points at it. Clearing the first canvas must therefore detach only the handles that still name
// it as their canvas.
TEST_F(UIInstructionTest, ClearingLeavesAHandleAttachedElsewhereAlone)
{
    CanvasData a, b;
    CanvasHandle moved, stays;
    AddCanvasRendererToCanvas(&moved, a);
    AddCanvasRendererToCanvas(&stays, a);
    SharedMeshData* mesh = NewMeshData();
    const int references = mesh->GetRefCount();
    DoSyncVertexPtr(a.instructions[1], nullptr, 0, mesh, 0);
    a.potentialVertexCount = 12;
    AddCanvasRendererToCanvas(&moved, b);

    // Clearing keeps the array memory for the next fill, whereas DestroyCanvasData below also
    // frees it and leaves a capacity of 0.
    const size_t capacity = a.instructions.capacity();
    ClearCanvasData(a);
    EXPECT_EQ(&b, moved.canvasData);
    EXPECT_EQ(0, moved.instructionIndex);
    EXPECT_FALSE(stays.IsAttached());
    EXPECT_TRUE(a.instructions.empty());
    EXPECT_TRUE(a.handles.empty());
    EXPECT_EQ(capacity, a.instructions.capacity());
    EXPECT_EQ(0u, a.potentialVertexCount);
    EXPECT_EQ(references, mesh->GetRefCount());

    DestroyCanvasData(b);
    EXPECT_FALSE(moved.IsAttached());
    EXPECT_EQ(0u, b.instructions.capacity());
    mesh->Release();
}

// The box (0, 0)-(10, 20) moved by (5, -5) becomes (5, -5)-(15, 15). Bounds and transform have to
// be written before DoSyncWorldRect, which combines the two.
TEST(UIInstruction, WorldRectCarriesTheBoundsIntoCanvasSpace)
{
    UIInstruction instruction;
    DoSyncBounds(instruction, MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 20, 0)));
    Matrix4x4f transform;
    transform.SetTranslate(Vector3f(5, -5, 0));
    DoSyncTransform(instruction, transform);
    DoSyncWorldRect(instruction);
    EXPECT_EQ(Vector3f(5, -5, 0), instruction.canvasBounds.m_Min);
    EXPECT_EQ(Vector3f(15, 15, 0), instruction.canvasBounds.m_Max);
    // The last two lanes hold the opposite corner negated: rectMin is (minX, minY, -maxX, -maxY)
    // and rectMax is (maxX, maxY, -minX, -minY). Overlap can then be decided by comparing four
    // lanes in one direction.
    const float expectedMin[4] = {5, -5, -15, -15};
    const float expectedMax[4] = {15, 15, -5, 5};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expectedMin[i], instruction.rectMin[i]) << i;
        EXPECT_EQ(expectedMax[i], instruction.rectMax[i]) << i;
    }
    // An empty box stays empty.
    UIInstruction empty;
    DoSyncWorldRect(empty);
    EXPECT_FALSE(empty.canvasBounds.IsValid());
}

// What counts is the distance of each depth from the plane z = 0, not the thickness of the box.
// The range -0.001 to 0.001 is flat, while 0.5 to 0.5 has no thickness and is not.
TEST(UIInstruction, FlatMeansBothDepthsWithinAThousandth)
{
    const struct
    {
        float minZ, maxZ;
        bool flat;
    } cases[] = {{-0.0005f, 0.001f, true}, {-0.001f, 0.001f, true}, {0.0f, 0.0012f, false},
                 {-0.0011f, 0.0f, false}, {0.5f, 0.5f, false}};
    for (const auto& c : cases)
    {
        UIInstruction instruction;
        DoSyncBounds(instruction, MinMaxAABB(Vector3f(0, 0, c.minZ), Vector3f(1, 1, c.maxZ)));
        DoSyncWorldRect(instruction);
        EXPECT_EQ(c.flat, instruction.isFlat) << c.minZ << " " << c.maxZ;
    }
}

// Rectangles that only touch do not overlap: for x from 0 to 10 against 10 to 20, the test 10 < 10
// fails. A NaN in either rectangle makes a comparison false and so gives no overlap.
TEST(UIInstruction, OverlapIsStrictAndNaNNeverOverlaps)
{
    struct Rect
    {
        float minX, minY, maxX, maxY;
    };
    const struct
    {
        Rect a, b;
        bool overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false}, // shared edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true},   // identical
        {{0, 0, 10, 10}, {5, 5, 6, 6}, true},     // inside
        {{0, 0, 10, 10}, {-5, -5, 0.5f, 0.5f}, true},
        {{0, 0, 10, 10}, {11, 11, 12, 12}, false},
        {{0, 0, kQuietNaN, 10}, {0, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {kQuietNaN, 0, 10, 10}, false},
    };
    for (const auto& c : cases)
    {
        float aMin[4], aMax[4], bMin[4], bMax[4];
        CalculateRectMinMax(c.a.minX, c.a.minY, c.a.maxX, c.a.maxY, aMin, aMax);
        CalculateRectMinMax(c.b.minX, c.b.minY, c.b.maxX, c.b.maxY, bMin, bMax);
        // The relation is symmetric, so it is asked both ways round, each time with the minimum of
        // one and the maximum of the other.
        EXPECT_EQ(c.overlap, RectsOverlap(aMin, bMax)) << c.b.minX << " " << c.b.minY;
        EXPECT_EQ(c.overlap, RectsOverlap(bMin, aMax)) << c.b.minX << " " << c.b.minY;
    }
    float rectMin[4], rectMax[4];
    CalculateRectMinMax(0, 0, 1, 1, rectMin, rectMax);
    EXPECT_TRUE(RectHasArea(rectMin, rectMax));
    CalculateRectMinMax(0, 0, 0, 1, rectMin, rectMax);
    EXPECT_FALSE(RectHasArea(rectMin, rectMax));
    CalculateRectMinMax(0, 0, 1, kQuietNaN, rectMin, rectMax);
    EXPECT_FALSE(RectHasArea(rectMin, rectMax));
}

TEST(UIInstruction, WritersCopyAtMostEightSubMeshesAndLimitTheCountByMaterials)
{
    UIInstruction instruction;
    SubMesh subMeshes[12];
    // Index counts run from 1 to 12, so entry 7 is recognised by the value 8.
    for (int i = 0; i < 12; ++i)
        subMeshes[i].indexCount = (uint32_t)(i + 1);
    // Twelve sub-meshes with five materials give a count of 5, yet the entries up to the limit of
    // eight are copied. A later change of materials can raise the count and find them already
    // filled in.
    DoSyncVertexPtr(instruction, subMeshes, 12, nullptr, 5);
    EXPECT_EQ(5, instruction.subMeshCount);
    EXPECT_EQ(8u, instruction.subMeshes[7].indexCount);

    const int32_t materials[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The count is the smallest of 10 materials, 12 sub-meshes and the 8 slots; with 3 materials
    // below it falls to 3.
    DoSyncMaterials(instruction, materials, 10, 12, 77, true);
    EXPECT_EQ(8, instruction.subMeshCount);
    EXPECT_EQ(8, instruction.materials[7]);
    EXPECT_EQ(77u, instruction.textureID);
    EXPECT_TRUE(instruction.isAlpha8Texture);
    DoSyncMaterials(instruction, materials, 3, 12, 0, false);
    EXPECT_EQ(3, instruction.subMeshCount);
}

TEST(UIInstruction, DestroyingBatchesReleasesTheSheetsAndEmpties)
{
    Batches batches;
    ShaderPropertySheet* sheet = ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    // One reference is for the sub-batch and the first stays with the test, so the sheet outlives
    // Destroy and its count can be read as 1.
    sheet->AddRef();
    batches.subBatches.push_back(SubBatch());
    batches.subBatches.back().properties = sheet;
    batches.batches.push_back(Batch());
    batches.usedSubBatchCount = 1;
    batches.Destroy();
    EXPECT_EQ(1, sheet->GetRefCount());
    EXPECT_TRUE(batches.subBatches.empty());
    EXPECT_EQ(0u, batches.batches.capacity());
    EXPECT_EQ(0, batches.usedSubBatchCount);
    sheet->Release();
}
