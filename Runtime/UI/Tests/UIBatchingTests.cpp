/*
 * Checks how UI elements are ordered for batching and then packed into batches and sub-batches.
 * Small helpers build synthetic renderables and number them by list position, which is how results
 * are traced back to their inputs. The sorting tests send such lists through the depth grid and
 * the sort and compare depths or the order of indices. The preparation tests hand a list straight
 * to the batch builder and inspect the batches, sub-batch ranges, property sheets and per-element
 * instructions that it leaves in the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/UI/UIBatchPreparation.h"
#include "Runtime/UI/UIBatchSorting.h"

using namespace UI;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

/// A flat renderable covering (x0, y0)-(x1, y1) in canvas space.
RenderableUIInstruction Flat(float x0, float y0, float x1, float y1, int material = 1, uint32_t texture = 1)
{
    RenderableUIInstruction r = {};
    r.material = material;
    r.textureID = texture;
    CalculateRectMinMax(x0, y0, x1, y1, r.rectMin, r.rectMax);
    r.canvasBounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    r.color = ColorRGBAf(1, 1, 1, 1);
    r.inheritedAlpha = 1;
    r.isFlat = true;
    r.isValid = true;
    r.transform.SetIdentity();
    return r;
}

// An element that others are not sorted across. It is either a non-flat element or, when nested is
// true, a nested canvas that stays flat, so the nested flag alone has to make it a barrier.
RenderableUIInstruction Barrier(bool nested)
{
    RenderableUIInstruction r = Flat(0, 0, 10, 10);
    r.isFlat = nested;
    r.isNestedCanvas = nested;
    return r;
}

// Sets orderIndex to the list position. The tests identify elements by it after sorting, so a list
// is numbered before it reaches the grid or the sort.
void Number(std::vector<RenderableUIInstruction>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        list[i].orderIndex = (int32_t)i;
}

// Works on a copy, so the caller's case stays unnumbered. The result lists original positions in
// sorted order: {1, 0} means that the second element now comes first.
std::vector<int> SortedOrder(std::vector<RenderableUIInstruction> list)
{
    Number(list);
    std::vector<RenderableUIInstruction> out(list.size());
    SortForBatching(list.data(), (int)list.size(), out.data());
    std::vector<int> order;
    for (const RenderableUIInstruction& r : out)
        order.push_back(r.orderIndex);
    return order;
}

/// The depths the grid gives each element of list in turn (flat elements only).
std::vector<int> GridDepths(std::vector<RenderableUIInstruction> list, int baseDepth = 0)
{
    Number(list);
    // One grid takes the whole list in order, so a depth depends on the elements added before it.
    DepthSortGrid grid;
    grid.baseDepth = baseDepth;
    std::vector<int> depths;
    for (const RenderableUIInstruction& r : list)
        depths.push_back(grid.AddAndGetDepthFor(r, list.data()));
    return depths;
}
}

// The entries hold index, depth, material and texture in that order. In each pair of unequal
// entries, the field that decides is smaller on the left, while a less important field is often
// larger there, which shows the precedence.
TEST(UIBatchSorting, EntriesOrderByDepthMaterialTextureIndex)
{
    // Material compares signed, texture unsigned.
    EXPECT_TRUE((DepthSortEntry{5, 0, 9, 9} < DepthSortEntry{0, 1, 0, 0}));
    EXPECT_TRUE((DepthSortEntry{5, 0, -1, 9} < DepthSortEntry{0, 0, 4, 0}));
    // Read as signed, 0x80000000 would be negative and sort before 1.
    EXPECT_TRUE((DepthSortEntry{5, 0, 4, 1} < DepthSortEntry{0, 0, 4, 0x80000000u}));
    EXPECT_TRUE((DepthSortEntry{0, 0, 4, 1} < DepthSortEntry{5, 0, 4, 1}));
    // Equal entries must not compare as less, since std::sort needs a strict ordering.
    EXPECT_FALSE((DepthSortEntry{5, 0, 4, 1} < DepthSortEntry{5, 0, 4, 1}));
}

TEST(UIBatchSorting, GridDepthCases)
{
    struct Case
    {
        const char* name;
        std::vector<RenderableUIInstruction> list;
        std::vector<int> depths;
    };
    // An element over nothing gets depth 0. Over others it takes the depth of the deepest one if
    // the two can share a batch, else one more. In the last case the wide element meets material 1
    // at depth 0 in the first cell, which asks for 1, and its own material 3 at depth 1 in the
    // second cell, which also gives 1.
    const Case cases[] = {
        {"same state overlapping shares depth 0", {Flat(0, 0, 50, 50), Flat(10, 10, 60, 60)}, {0, 0}},
        {"another texture over them goes one deeper",
         {Flat(0, 0, 50, 50), Flat(10, 10, 60, 60), Flat(20, 20, 30, 30, 1, 2)},
         {0, 0, 1}},
        {"apart, different materials", {Flat(0, 0, 50, 50, 9), Flat(200, 200, 250, 250, 4)}, {0, 0}},
        {"a shared edge is no overlap", {Flat(0, 0, 50, 50, 9), Flat(50, 0, 100, 50, 4)}, {0, 0}},
        {"deepest overlapping entry decides",
         {Flat(0, 0, 50, 50, 1), Flat(0, 0, 50, 50, 2), Flat(0, 0, 50, 50, 2)},
         {0, 1, 1}},
        {"overlap across cells takes the deepest cell",
         {Flat(0, 0, 100, 100, 1), Flat(130, 0, 230, 100, 2), Flat(130, 0, 230, 100, 3),
          Flat(50, 50, 200, 80, 3)},
         {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.depths, GridDepths(c.list)) << c.name;
}

TEST(UIBatchSorting, GridCellsFloorMinAndCeilMax)
{
    DepthSortGrid grid;
    // Cells are 120 units wide. The first is floor(-120 / 120) = -1 and the end, ceil(360 / 120) =
    // 3, is exclusive, which gives -1 to 2. The height of 10 stays in one row, so each x appears
    // once.
    std::vector<RenderableUIInstruction> list = {Flat(-120, 0, 360, 10)};
    Number(list);
    EXPECT_EQ(0, grid.AddAndGetDepthFor(list[0], list.data()));
    std::vector<int> xs;
    for (const auto& cell : grid.layers)
        xs.push_back(cell.first.first);
    EXPECT_EQ((std::vector<int>{-1, 0, 1, 2}), xs);

    // Zero width on a cell border covers no cell and gets the base depth.
    DepthSortGrid border;
    // A base other than 0 shows that the depth returned for an element without cells is the base
    // and not a plain zero.
    border.baseDepth = 7;
    RenderableUIInstruction line = Flat(120, 0, 120, 50);
    line.orderIndex = 0;
    EXPECT_EQ(7, border.AddAndGetDepthFor(line, &line));
    EXPECT_TRUE(border.layers.empty());
}

TEST(UIBatchSorting, SortCases)
{
    struct Case
    {
        const char* name;
        std::vector<RenderableUIInstruction> list;
        std::vector<int> order;
    };
    // In the first case the depths are 0, 0, 1, 0, so the fourth element moves ahead of the third.
    // In the second both depths are 0 and material 4 goes before 9. In the barrier cases material
    // 1 would come first if the last element could return to depth 0.
    const Case cases[] = {
        {"same state keeps its order, other texture after", {Flat(0, 0, 50, 50), Flat(10, 10, 60, 60),
                                                            Flat(20, 20, 30, 30, 1, 2), Flat(300, 300, 310, 310)},
         {0, 1, 3, 2}},
        {"apart: smaller material first", {Flat(0, 0, 50, 50, 9), Flat(200, 200, 250, 250, 4)}, {1, 0}},
        {"flat after barriers sorts after them even apart",
         {Flat(0, 0, 50, 50, 9), Barrier(false), Barrier(false), Flat(500, 500, 510, 510, 1)},
         {0, 1, 2, 3}},
        {"a nested canvas is a barrier", {Flat(0, 0, 50, 50, 9), Barrier(true), Flat(500, 500, 510, 510, 1)}, {0, 1, 2}},
        {"barrier at the end", {Flat(0, 0, 50, 50, 9), Flat(0, 0, 50, 50, 4), Barrier(false)}, {0, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.order, SortedOrder(c.list)) << c.name;
}

TEST(UIBatchSorting, BarrierDepthsFollowTheDeepestFlatElement)
{
    // Flat depths 0, 1, 2; two barriers take 3 and 4; the next flat one 5.
    std::vector<RenderableUIInstruction> list = {Flat(0, 0, 50, 50, 1), Flat(0, 0, 50, 50, 2), Flat(0, 0, 50, 50, 3),
                                                 Barrier(false), Barrier(true), Flat(900, 900, 910, 910, 0),
                                                 Flat(900, 900, 910, 910, 7)};
    Number(list);
    // Material 0 after the barriers would sort first at any lower depth.
    std::vector<RenderableUIInstruction> out(list.size());
    // The last element overlaps the one before it with another material and so lies one deeper, at
    // 6. With depths rising from 0 to 6 the sort must leave the list as it is.
    SortForBatching(list.data(), (int)list.size(), out.data());
    std::vector<int> order;
    for (const auto& r : out)
        order.push_back(r.orderIndex);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6}), order);
}

TEST(UIBatchSorting, ClipToleranceBreaksBatches)
{
    RenderableUIInstruction a = Flat(0, 0, 10, 10);
    a.clipEnabled = true;
    a.clipRect = Rectf(0, 0, 100, 100);
    RenderableUIInstruction b = a;
    // The tolerance lies between the two offsets tried: 1e-7 still counts as the same rectangle,
    // 1e-5 does not.
    b.clipRect.x = 1e-7f;
    EXPECT_FALSE(BreaksBatch(a, b));
    b.clipRect.x = 1e-5f;
    EXPECT_TRUE(BreaksBatch(a, b));
    // Comparisons with NaN are false, so the difference has to be tested for being within the
    // tolerance; a test for exceeding it would let the NaN join the batch.
    b.clipRect.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(BreaksBatch(a, b));
    EXPECT_FALSE(BreaksBatch(a, a));
    // Copying a again before each change leaves one field as the only difference.
    b = a;
    b.isAlpha8Texture = true;
    EXPECT_TRUE(BreaksBatch(a, b));
    b = a;
    b.isFlat = false;
    EXPECT_TRUE(BreaksBatch(a, b));
    // Without clipping the rectangles are not compared.
    a.clipEnabled = false;
    b = a;
    b.clipRect.x = 50;
    EXPECT_FALSE(BreaksBatch(a, b));
}

TEST(UIBatchSorting, RandomRectanglesMatchAReferenceSort)
{
    // The fixed seed repeats the same rectangles on each run, so a failure can be reproduced.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> position(-200.0f, 1000.0f);
    std::uniform_real_distribution<float> size(0.0f, 300.0f);
    // Three materials and three textures over many overlapping rectangles produce frequent ties,
    // which makes the later sort keys matter.
    std::uniform_int_distribution<int> state(0, 2);
    std::vector<RenderableUIInstruction> list;
    for (int i = 0; i < 1000; ++i)
    {
        const float x = position(random), y = position(random);
        list.push_back(Flat(x, y, x + size(random), y + size(random), state(random), (uint32_t)state(random)));
    }
    Number(list);

    // Reference: the same entries, ordered by std::sort.
    DepthSortGrid grid;
    // Depths come from the same grid code, so what this checks independently is the ordering and
    // not the depth rule.
    std::vector<DepthSortEntry> entries;
    for (const RenderableUIInstruction& r : list)
        entries.push_back(
            DepthSortEntry{r.orderIndex, grid.AddAndGetDepthFor(r, list.data()), r.material, (uint32_t)r.textureID});
    std::sort(entries.begin(), entries.end());
    // Depth is the first sort key, so the last entry holds the greatest one. The check makes sure
    // that the random data overlaps enough to be a real test.
    EXPECT_GT(entries.back().depth, 2);

    std::vector<RenderableUIInstruction> out(list.size());
    SortForBatching(list.data(), (int)list.size(), out.data());
    for (size_t j = 0; j < entries.size(); ++j)
        ASSERT_EQ(entries[j].index, out[j].orderIndex) << "position " << j;
}

namespace
{
class UIBatchPreparationTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        // Comes before the base tear-down, so the sub-batches and their sheets are released while
        // the base fixture's set-up still stands.
        m_Batches.Destroy();
        GameObjectTest::TearDown();
    }

    /// A renderable of vertexCount vertices and 3/2 as many indices.
    static RenderableUIInstruction Element(int material, uint32_t texture, uint32_t vertexCount)
    {
        RenderableUIInstruction r = Flat(0, 0, 10, 10, material, texture);
        r.subMesh.vertexCount = vertexCount;
        // Four vertices give 6 indices, the two triangles of a quad. The division comes first, so
        // an odd vertex count would be rounded down.
        r.subMesh.indexCount = vertexCount / 2 * 3;
        return r;
    }

    void Prepare(std::vector<RenderableUIInstruction> list, ColorRGBAf canvasColor = ColorRGBAf(1, 1, 1, 1))
    {
        Number(list);
        // Only the batch list and the used count are reset. The sub-batches stay, so a second call
        // within a test can reuse them and their sheets.
        m_Batches.batches.clear();
        m_Batches.usedSubBatchCount = 0;
        m_Out.assign(list.size(), TransformGeometryInstruction());
        PrepareBatchess(m_Batches, list.data(), m_Out.data(), (int)list.size(), canvasColor);
    }

    /// The vector value of name in the sheet; NaNs when missing.
    static Vector4f SheetVector(const ShaderPropertySheet& sheet, int name)
    {
        for (size_t i = 0; i < sheet.GetNames().size(); ++i)
            if (sheet.GetNames()[i] == name)
                return *sheet.GetVectorAt(sheet.GetValueOffsets()[i]);
        // NaN is unequal even to itself, so a missing property fails a comparison with any
        // expected vector.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return Vector4f(nan, nan, nan, nan);
    }

    Batches m_Batches;
    // One instruction for each list element, at the same position.
    std::vector<TransformGeometryInstruction> m_Out;
};
}

TEST_F(UIBatchPreparationTest, TexturesSplitSubBatchesWithinOneBatch)
{
    Prepare({Element(3, 1, 4), Element(3, 2, 4)});
    ASSERT_EQ(1u, m_Batches.batches.size());
    EXPECT_EQ(3, m_Batches.batches[0].material);
    EXPECT_EQ(2, m_Batches.batches[0].subBatchCount);
    EXPECT_EQ(2, m_Batches.usedSubBatchCount);

    Prepare({Element(3, 1, 4), Element(3, 1, 4)});
    ASSERT_EQ(1u, m_Batches.batches.size());
    EXPECT_EQ(1, m_Batches.batches[0].subBatchCount);
    EXPECT_EQ(8u, m_Batches.subBatches[0].range.vertexCount);
    EXPECT_EQ(12u, m_Batches.subBatches[0].range.indexCount);
    // The second element follows the first in the same sub-batch.
    EXPECT_EQ(0u, m_Out[1].subBatchBaseVertex);
    EXPECT_TRUE(m_Out[1].isValid);
}

TEST_F(UIBatchPreparationTest, NestedCanvasMakesABatchOfItsOwn)
{
    RenderableUIInstruction nested = Element(0, 0, 0);
    nested.isNestedCanvas = true;
    Prepare({Element(3, 1, 4), nested, Element(3, 1, 4)});
    ASSERT_EQ(3u, m_Batches.batches.size());
    EXPECT_FALSE(m_Batches.batches[0].isNestedCanvas);
    EXPECT_TRUE(m_Batches.batches[1].isNestedCanvas);
    // The nested canvas gets a batch without draws and an invalid instruction. It uses up no
    // sub-batch, so the third batch starts at sub-batch 1, right after the only one of the first
    // batch.
    EXPECT_EQ(0, m_Batches.batches[1].subBatchCount);
    EXPECT_FALSE(m_Out[1].isValid);
    EXPECT_TRUE(m_Out[2].isValid);
    EXPECT_EQ(1, m_Batches.batches[2].firstSubBatch);
}

TEST_F(UIBatchPreparationTest, VertexLimitSplitsSubBatches)
{
    // Two elements make 60000 vertices, which fits the limit of 65535. The third would bring it to
    // 90000 and so opens a second sub-batch, while the material and the batch stay the same.
    Prepare({Element(3, 1, 30000), Element(3, 1, 30000), Element(3, 1, 30000)});
    ASSERT_EQ(1u, m_Batches.batches.size());
    ASSERT_EQ(2, m_Batches.batches[0].subBatchCount);
    const DrawBuffersRange& first = m_Batches.subBatches[0].range;
    const DrawBuffersRange& second = m_Batches.subBatches[1].range;
    EXPECT_EQ(60000u, first.vertexCount);
    EXPECT_EQ(0u, first.baseVertex);
    EXPECT_EQ(30000u, second.vertexCount);
    EXPECT_EQ(60000u, second.baseVertex);
    // An index takes 2 bytes. The first sub-batch has 90000 indices, so the second starts 180000
    // bytes after it.
    EXPECT_EQ(first.firstIndexByte + 2 * first.indexCount, second.firstIndexByte);
    EXPECT_EQ(60000u, m_Out[2].subBatchBaseVertex);
}

TEST_F(UIBatchPreparationTest, OversizedElementIsSkippedAndReleased)
{
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    SharedMeshData* meshData = mesh->AcquireSharedMeshData();
    const int before = meshData->GetRefCount();
    // The big element is listed twice and each listing gives up one reference when skipped, so two
    // are added here. The count then has to return to its value before them.
    meshData->AddRef();
    RenderableUIInstruction big = Element(3, 1, 70000);
    big.meshData = meshData;
    meshData->AddRef();
    LogCapture log;
    Prepare({Element(3, 1, 4), big, big, Element(3, 1, 4)});
    // Each skipped element dropped the reference it carried; one warning per run.
    EXPECT_EQ(before, meshData->GetRefCount());
    EXPECT_EQ(1, log.Count("UI element with 70000 vertices exceeds 65535 vertices and is not drawn."));
    EXPECT_TRUE(log.AllModesAre(512));
    EXPECT_FALSE(m_Out[1].isValid);
    EXPECT_FALSE(m_Out[2].isValid);
    EXPECT_TRUE(m_Out[3].isValid);
    // The skipped elements end the first draw; the last element starts the next.
    ASSERT_EQ(1u, m_Batches.batches.size());
    ASSERT_EQ(2, m_Batches.batches[0].subBatchCount);
    // Skipped elements take no room in the buffers: the second draw follows the first element's 4
    // vertices and its 6 indices of 2 bytes each.
    EXPECT_EQ(4u, m_Batches.subBatches[1].range.baseVertex);
    EXPECT_EQ(12u, m_Batches.subBatches[1].range.firstIndexByte);
    // Gives back the reference from AcquireSharedMeshData, which was already part of the count
    // taken at the start.
    meshData->Release();
}

TEST_F(UIBatchPreparationTest, SheetsHoldTheUIPropertiesAndAreReused)
{
    RenderableUIInstruction clipped = Element(3, 7, 4);
    clipped.clipEnabled = true;
    clipped.clipRect = Rectf(10, 20, 30, 40);
    RenderableUIInstruction nearly = clipped;
    // Within the clip tolerance, so this element joins the first one's sub-batch and the three
    // elements need only two.
    nearly.clipRect.x += 1e-7f;
    RenderableUIInstruction alpha8 = Element(3, 7, 4);
    alpha8.isAlpha8Texture = true;
    Prepare({clipped, nearly, alpha8});
    ASSERT_EQ(2, m_Batches.usedSubBatchCount);
    EXPECT_EQ(8u, m_Batches.subBatches[0].range.vertexCount);
    const ShaderPropertySheet& clipSheet = *m_Batches.subBatches[0].properties;
    // The sheet stores minimum and maximum corners, not position and size: 10 + 30 = 40 and 20 +
    // 40 = 60.
    EXPECT_EQ(Vector4f(10, 20, 40, 60), SheetVector(clipSheet, kUIClipRect.index));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), SheetVector(clipSheet, kUITextureSampleAdd.index));
    const ShaderPropertySheet& plainSheet = *m_Batches.subBatches[1].properties;
    // An unclipped element gets an infinite rectangle, which no position falls outside of.
    EXPECT_EQ(Vector4f(-kInf, -kInf, kInf, kInf), SheetVector(plainSheet, kUIClipRect.index));
    EXPECT_EQ(Vector4f(1, 1, 1, 0), SheetVector(plainSheet, kUITextureSampleAdd.index));

    // A second run reuses both sub-batches and their sheets.
    const ShaderPropertySheet* sheets[] = {m_Batches.subBatches[0].properties, m_Batches.subBatches[1].properties};
    // The order is swapped, so each reused sheet must receive the other element's values; anything
    // left from the first run would show.
    Prepare({alpha8, clipped});
    ASSERT_EQ(2u, m_Batches.subBatches.size());
    EXPECT_EQ(sheets[0], m_Batches.subBatches[0].properties);
    EXPECT_EQ(sheets[1], m_Batches.subBatches[1].properties);
    EXPECT_EQ(Vector4f(1, 1, 1, 0), SheetVector(*sheets[0], kUITextureSampleAdd.index));
    EXPECT_EQ(Vector4f(10, 20, 40, 60), SheetVector(*sheets[1], kUIClipRect.index));
    EXPECT_EQ(1, sheets[0]->GetRefCount());
}

TEST_F(UIBatchPreparationTest, TintQuantisesTheCanvasAndConvertsInLinear)
{
    RenderableUIInstruction r = Element(3, 1, 4);
    r.color = ColorRGBAf(0.25f, 0.03f, 1.0f, 0.5f);
    r.inheritedAlpha = 0.5f;
    TransformGeometryInstruction out[1] = {};
    ProcessedUIInfo info = {0, 0, 0, MinMaxAABB(), false, ColorRGBAf(1, 1, 1, 0.5f), out};
    CreateTransformGeometryInstruction(r, info, 0);
    // The canvas alpha is first rounded to a byte: 0.5 * 255 = 127.5 becomes 128. It is then
    // multiplied by the element's alpha and the inherited alpha, which gives about 0.1255.
    EXPECT_FLOAT_EQ(128.0f / 255.0f * 0.5f * 0.5f, out[0].color[3]);
    EXPECT_FLOAT_EQ(0.25f, out[0].color[0]);

    // Assigned afresh so that the counters start from 0 again; the totals at the end cover this
    // second call only.
    info = {0, 0, 0, MinMaxAABB(), true, ColorRGBAf(1, 1, 1, 1), out};
    CreateTransformGeometryInstruction(r, info, 0);
    EXPECT_NEAR(0.0508761, out[0].color[0], 1e-6);
    // The sRGB curve is a straight line near black, so 0.03 is divided by 12.92, while 0.25 above
    // takes the power branch. Alpha is not converted and stays 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(0.03f / 12.92f, out[0].color[1]);
    EXPECT_FLOAT_EQ(1.0f, out[0].color[2]);
    EXPECT_FLOAT_EQ(0.25f, out[0].color[3]);
    EXPECT_EQ(1u, info.instructionCount);
    EXPECT_EQ(4u, info.vertexCount);
    EXPECT_EQ(6u, info.indexCount);
}
