/*
 * Checks triangle reordering for a 16-entry vertex cache on plain index arrays, then index and
 * vertex buffer reordering on whole meshes. Small inputs worked out by hand pin exact orders and
 * hit counts, and random ones check that no triangle is lost or altered. ScannedOrder is a slow
 * model of the same rules, and both optimizers must match its output exactly. CacheTriangles cuts
 * flat index lists into triples that can be sorted, for checks where the order of the triangles
 * does not matter. The mesh tests store each vertex's old number in its data, so a vertex can be
 * recognised after it has moved.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshOptimization.h"
#include "Runtime/Meshes/MeshSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
// Arrays compare element by element, so triangles can be sorted, and corner order counts: (0, 1,
// 2) and (1, 2, 0) are different triangles here.
typedef std::array<uint32_t, 3> CacheTriangle;

std::vector<CacheTriangle> CacheTriangles(const std::vector<uint32_t>& indices)
{
    std::vector<CacheTriangle> out;
    // Written as i + 2 < size because size - 2 would wrap around for an empty list. One or two
    // leftover indices are ignored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        out.push_back({indices[i], indices[i + 1], indices[i + 2]});
    return out;
}

TEST(VertexCacheOptimizer, OrdersBySharedCornersAndCountsHitsAndMisses)
{
    // After (0, 1, 2) the optimizer prefers (2, 1, 6), which shares two cached corners, over (3,
    // 4, 5), which shares none. The misses are 3 + 1 + 3 = 7, and the hits are the second uses of
    // 2 and 1.
    const std::vector<uint32_t> input = {0, 1, 2, 3, 4, 5, 2, 1, 6};
    std::vector<uint32_t> out(9);
    VertexCacheOptimizer<uint32_t, 16> optimizer;
    EXPECT_EQ(16, optimizer.GetCacheSize());
    // The 7 is the vertex count, highest index plus one, and the 3 counts triangles, not indices.
    optimizer.OptimizeTriangles(out.data(), 7, input.data(), 3);
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 2, 1, 6, 3, 4, 5}), out);
    EXPECT_EQ(7u, optimizer.GetMissCount());
    EXPECT_EQ(2u, optimizer.GetHitCount());

    VertexCacheDeOptimizer<uint32_t, 16> deOptimizer;
    // Here (3, 4, 5) goes first because it has no cached corner, which leaves the input order as
    // it was. Six vertices fit in 16 slots, so 2 and 1 are still cached at the end and the counts
    // equal the optimizer's.
    deOptimizer.DeOptimizeTriangles(out.data(), 7, input.data(), 3);
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 3, 4, 5, 2, 1, 6}), out);
    EXPECT_EQ(7u, deOptimizer.GetMissCount());
    EXPECT_EQ(2u, deOptimizer.GetHitCount());
}

TEST(VertexCacheOptimizer, TheDeOptimizerTakesTheLastOfEqualLowestScores)
{
    // After (0, 1, 2) every other triangle shares one cached corner; the last of
    // them wins, then the last of the two left.
    const std::vector<uint32_t> input = {0, 1, 2, 0, 3, 4, 0, 5, 6, 7, 1, 8};
    std::vector<uint32_t> out(12);
    VertexCacheDeOptimizer<uint32_t, 16> deOptimizer;
    // The cache starts empty, so the first triangle has no cached corner and is taken at once. The
    // rule for equal scores matters only from the second pick on.
    deOptimizer.DeOptimizeTriangles(out.data(), 9, input.data(), 4);
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 7, 1, 8, 0, 5, 6, 0, 3, 4}), out);
}

TEST(VertexCacheOptimizer, TheOldestVertexLeavesAFullCache)
{
    // Disjoint triangles, then one reusing vertex 0: after 15 other vertices
    // it is still among the 16 slots, after 17 it has left.
    const struct
    {
        // With 5 disjoint triangles, vertices 0 to 14 fill 15 slots, so the last triangle (0, 15,
        // 16) hits once: 15 + 2 = 17 misses. With 6, vertices 0 to 17 have pushed out 0 and 1, so
        // (0, 18, 19) misses three times: 18 + 3 = 21.
        uint32_t disjoint, misses, hits;
    } cases[] = {{5, 17, 1}, {6, 21, 0}};
    for (const auto& c : cases)
    {
        std::vector<uint32_t> input;
        for (uint32_t v = 0; v < 3 * c.disjoint; ++v)
            input.push_back(v);
        input.insert(input.end(), {0, 3 * c.disjoint, 3 * c.disjoint + 1});
        std::vector<uint32_t> out(input.size());
        VertexCacheDeOptimizer<uint32_t, 16> deOptimizer;
        deOptimizer.DeOptimizeTriangles(out.data(), 3 * c.disjoint + 2, input.data(), c.disjoint + 1);
        // The order must not change: the disjoint triangles have no cached corner and go in input
        // order, and the one reusing vertex 0 comes last. The counts below therefore depend on the
        // cache alone.
        EXPECT_EQ(input, out);
        EXPECT_EQ(c.misses, deOptimizer.GetMissCount()) << c.disjoint;
        EXPECT_EQ(c.hits, deOptimizer.GetHitCount()) << c.disjoint;
    }
}

TEST(VertexCacheOptimizer, BothOrdersEmitEveryTriangleOnceWithItsCorners)
{
    // The seed is fixed and values are drawn with % instead of a library distribution, so every
    // run sees the same inputs.
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round)
    {
        // Gives 3 to 62 vertices and 1 to 80 triangles, so some vertices may go unused and a
        // triangle may repeat a corner.
        const uint32_t vertexCount = 3 + random() % 60;
        const size_t triangleCount = 1 + random() % 80;
        std::vector<uint32_t> input(triangleCount * 3);
        for (uint32_t& index : input)
            index = random() % vertexCount;
        std::vector<CacheTriangle> expected = CacheTriangles(input);
        // Sorting both sides ignores the order of emission, yet still catches a triangle that is
        // dropped, emitted twice or has its corners turned.
        std::sort(expected.begin(), expected.end());

        std::vector<uint32_t> out(input.size());
        VertexCacheOptimizer<uint32_t, 16> optimizer;
        optimizer.OptimizeTriangles(out.data(), vertexCount, input.data(), triangleCount);
        std::vector<CacheTriangle> got = CacheTriangles(out);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(expected, got) << "round " << round;
        // Each emitted corner counts as one hit or one miss, so the two add up to the index count.
        EXPECT_EQ(input.size(), optimizer.GetMissCount() + optimizer.GetHitCount());

        VertexCacheDeOptimizer<uint32_t, 16> deOptimizer;
        deOptimizer.DeOptimizeTriangles(out.data(), vertexCount, input.data(), triangleCount);
        got = CacheTriangles(out);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(expected, got) << "round " << round;
        // Picking greedily gives no general guarantee of this relation, so another seed or other
        // ranges could change the outcome.
        EXPECT_GE(deOptimizer.GetMissCount(), optimizer.GetMissCount()) << "round " << round;
    }
}

// The orders as the plain scan over every triangle left makes them: the first
// highest score (4 taken at once) or the first with no cached corner, else the
// last lowest; a FIFO of 16 whose oldest entry leaves on a miss.
template <typename T>
std::vector<T> ScannedOrder(bool best, const std::vector<T>& input, size_t vertexCount)
{
    // Input indices must be below vertexCount, since inCache is indexed without a check. Each pick
    // scans all triangles left, so the cost grows with the square of their number.
    const size_t triangleCount = input.size() / 3;
    std::vector<size_t> left(triangleCount); // not emitted yet, in input order
    for (size_t t = 0; t < triangleCount; ++t)
        left[t] = t;
    std::vector<uint8_t> inCache(vertexCount);
    // All bits set marks an empty slot. For 16-bit indices the cast makes it 0xFFFF, so no vertex
    // may have that number: it would never be cleared from inCache on leaving.
    std::vector<T> fifo(16, (T)0xFFFFFFFFu), out;
    for (size_t done = 0; done < triangleCount; ++done)
    {
        size_t chosenAt = 0;
        int chosenScore = 0;
        for (size_t at = 0; at < left.size(); ++at)
        {
            const size_t t = left[at];
            // Ranges from 1 to 4. A repeated corner counts each time: (5, 5, 6) with only 5 cached
            // scores 3.
            const int score = 1 + inCache[input[3 * t]] + inCache[input[3 * t + 1]] + inCache[input[3 * t + 2]];
            // The strict comparison keeps the first of equal highest scores, while <= moves on to
            // the last of equal lowest ones. Scores 2, 3, 3 pick the second triangle when best is
            // set, and 3, 2, 2 pick the third when it is not.
            if (at == 0 || (best ? score > chosenScore : score <= chosenScore))
            {
                chosenAt = at;
                chosenScore = score;
            }
            // For the highest score this only saves time, as 4 cannot be beaten. For the lowest it
            // decides the result: without the break, <= would go on to the last triangle with
            // score 1 instead of stopping at the first.
            if (score == (best ? 4 : 1))
                break;
        }
        const size_t chosen = left[chosenAt];
        // Erasing keeps the rest in input order, which the rules for equal scores rely on.
        // Swapping in the last element would break them.
        left.erase(left.begin() + (ptrdiff_t)chosenAt);
        for (int c = 0; c < 3; ++c)
        {
            const T v = input[3 * chosen + c];
            out.push_back(v);
            // A hit does not move the vertex back to the newest end; entries leave in the order
            // they came in, however often they are used.
            if (inCache[v])
                continue;
            // The first 16 misses push out empty marks, which must not be used as an index into
            // inCache.
            if (fifo[0] != (T)0xFFFFFFFFu)
                inCache[fifo[0]] = 0;
            fifo.erase(fifo.begin());
            fifo.push_back(v);
            inCache[v] = 1;
        }
    }
    return out;
}

TEST(VertexCacheOptimizer, BothOrdersMatchThePlainScanOnGridsSoupsAndDegenerateTriangles)
{
    std::mt19937 random(777);
    const struct
    {
        const char* name;
        uint32_t vertexCount;
        size_t triangleCount;
        int shape; // 0 random soup, 1 grid of quads, 2 shuffled grid, 3 few vertices with repeats, 4 fans
    } cases[] = {
        {"soup", 200, 500, 0},     {"large soup", 3000, 2000, 0}, {"grid", 0, 1500, 1},
        {"shuffled grid", 0, 1200, 2}, {"few vertices", 5, 300, 3}, {"one triangle", 3, 1, 0},
        // More triangles than two levels of 64-bit words hold.
        {"large shuffled grid", 0, 4500, 2},
        // Vertex 0 in every triangle, leaving the cache and coming back.
        {"fans", 0, 700, 4},
    };
    for (const auto& c : cases)
    {
        std::vector<uint32_t> input;
        // Zero in the table means that the indices come from a formula below, which then sets the
        // count to the highest index plus one.
        uint32_t vertexCount = c.vertexCount;
        if (c.shape == 4)
        {
            // Two fans around vertex 0, the second one's rim in reverse.
            const uint32_t rim = (uint32_t)c.triangleCount / 2;
            for (uint32_t i = 0; i < rim; ++i)
                input.insert(input.end(), {0, 1 + i, 2 + i});
            // With 700 triangles rim is 350: the first fan uses vertices 1 to 351, and the second
            // runs from (0, 702, 701) down to (0, 353, 352). The fans share only vertex 0.
            for (uint32_t i = 0; input.size() < 3 * c.triangleCount; ++i)
                input.insert(input.end(), {0, 2 * rim + 2 - i, 2 * rim + 1 - i});
            vertexCount = *std::max_element(input.begin(), input.end()) + 1;
        }
        else if (c.shape == 1 || c.shape == 2)
        {
            const uint32_t columns = 20;
            for (uint32_t q = 0; input.size() < 3 * c.triangleCount; ++q)
            {
                // Rows are 21 vertices apart. Quad 21 lies in row 1, column 1: a = 21 + 1 = 22, b
                // = 23, d = 43, e = 44, giving (22, 23, 43) and (23, 44, 43) with the edge 23-43
                // in common.
                const uint32_t a = (q / columns) * (columns + 1) + q % columns, b = a + 1, d = a + columns + 1, e = d + 1;
                input.insert(input.end(), {a, b, d, b, e, d});
            }
            // Changes nothing for an even triangle count; for an odd one it cuts off the second
            // half of the last quad, so the vertex count is taken afterwards.
            input.resize(3 * c.triangleCount);
            vertexCount = *std::max_element(input.begin(), input.end()) + 1;
            if (c.shape == 2)
            {
                std::vector<CacheTriangle> triangles = CacheTriangles(input);
                // Whole triangles are shuffled, so corner order is kept. The standard leaves the
                // exact permutation to the library, which does no harm because the expected order
                // is computed from the shuffled input.
                std::shuffle(triangles.begin(), triangles.end(), random);
                input.clear();
                for (const CacheTriangle& t : triangles)
                    input.insert(input.end(), t.begin(), t.end());
            }
        }
        else
        {
            // Five vertices allow only 125 different triples, so 300 triangles must contain
            // duplicates as well as repeated corners.
            for (size_t i = 0; i < 3 * c.triangleCount; ++i)
                input.push_back(random() % vertexCount);
        }
        std::vector<uint32_t> out(input.size());
        VertexCacheOptimizer<uint32_t, 16> optimizer;
        optimizer.OptimizeTriangles(out.data(), vertexCount, input.data(), c.triangleCount);
        EXPECT_EQ(ScannedOrder(true, input, vertexCount), out) << c.name;
        VertexCacheDeOptimizer<uint32_t, 16> deOptimizer;
        deOptimizer.DeOptimizeTriangles(out.data(), vertexCount, input.data(), c.triangleCount);
        EXPECT_EQ(ScannedOrder(false, input, vertexCount), out) << c.name;

        // The same with 16-bit indices.
        const std::vector<uint16_t> narrow(input.begin(), input.end());
        // No index is lost by narrowing: the largest vertex count above is 3000, well below the
        // 0xFFFF that ScannedOrder takes for an empty slot.
        std::vector<uint16_t> narrowOut(narrow.size());
        VertexCacheOptimizer<uint16_t, 16> narrowOptimizer;
        narrowOptimizer.OptimizeTriangles(narrowOut.data(), vertexCount, narrow.data(), c.triangleCount);
        EXPECT_EQ(ScannedOrder(true, narrow, vertexCount), narrowOut) << c.name << ", 16-bit";
    }
}

class MeshOptimizationTest : public GameObjectTest
{
protected:
    // Vertex i lies at (i, 2i, 0), so a position still tells the old index after reordering: (9,
    // 18, 0) was vertex 9.
    Mesh* NewGridMesh(size_t vertexCount)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        std::vector<Vector3f> positions(vertexCount);
        for (size_t i = 0; i < vertexCount; ++i)
            positions[i] = Vector3f((float)i, (float)(i * 2), 0.0f);
        mesh->SetVertices(positions.data(), positions.size());
        return mesh;
    }

    static std::vector<uint32_t> TrianglesOf(const Mesh& mesh, unsigned submesh)
    {
        dynamic_array<uint32_t> out;
        mesh.GetTriangles(out, submesh);
        return std::vector<uint32_t>(out.begin(), out.end());
    }
};

TEST_F(MeshOptimizationTest, QuadSubMeshesBecomeTriangleListsUnderEitherOrder)
{
    for (int optimize = 0; optimize < 2; ++optimize)
    {
        Mesh* mesh = NewGridMesh(8);
        mesh->SetSubMeshCount(2);
        const uint32_t quads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
        const uint32_t triangles[3] = {7, 6, 5};
        ASSERT_TRUE(mesh->SetIndices(quads, 8, 0, kPrimitiveQuads));
        ASSERT_TRUE(mesh->SetIndices(triangles, 3, 1, kPrimitiveTriangles));
        // Read while sub-mesh 0 still consists of quads, so the test does not assume which
        // diagonal splits them. It has to happen before the reordering below.
        std::vector<CacheTriangle> expected = CacheTriangles(TrianglesOf(*mesh, 0));
        std::sort(expected.begin(), expected.end());
        if (optimize)
            OptimizeIndexBuffers(*mesh);
        else
            DeOptimizeIndexBuffers(*mesh);
        EXPECT_EQ(kPrimitiveTriangles, mesh->GetSubMeshFast(0).topology);
        std::vector<CacheTriangle> got = CacheTriangles(TrianglesOf(*mesh, 0));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(expected, got);
        // With a single triangle there is nothing to reorder, so even its corners must stay in
        // place.
        EXPECT_EQ(std::vector<uint32_t>({7, 6, 5}), TrianglesOf(*mesh, 1));
    }
}

TEST_F(MeshOptimizationTest, ReorderingNumbersVerticesByFirstUseAndDropsUnusedOnes)
{
    Mesh* mesh = NewGridMesh(10);
    mesh->SetSubMeshCount(2);
    // Vertices 0 to 4 appear in neither sub-mesh, and 9 appears in both, so numbering has to carry
    // on across sub-meshes.
    const uint32_t first[3] = {9, 7, 5};
    const uint32_t second[3] = {6, 8, 9};
    ASSERT_TRUE(mesh->SetIndices(first, 3, 0, kPrimitiveTriangles));
    ASSERT_TRUE(mesh->SetIndices(second, 3, 1, kPrimitiveTriangles));
    std::vector<BoneInfluence> skin(10);
    for (int i = 0; i < 10; ++i)
    {
        skin[i].weight[0] = 1.0f;
        // The bone index repeats the vertex number, which shows later whether the skin moved along
        // with the positions.
        skin[i].boneIndex[0] = i;
    }
    ASSERT_TRUE(mesh->SetBoneWeights(skin.data(), 10));
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    // Frame 0 takes the first four records (9, 0, 5, 3) and frame 1 the last two (1, 6). Records
    // 0, 3 and 1 belong to unused vertices and must disappear.
    for (uint32_t index : {9u, 0u, 5u, 3u, 1u, 6u})
    {
        BlendShapeVertex record;
        record.index = index;
        record.vertex = Vector3f((float)index, 0.0f, 0.0f);
        shapes.vertices.push_back(record);
    }
    BlendShape frame;
    frame.firstVertex = 0;
    frame.vertexCount = 4;
    shapes.shapes.push_back(frame);
    frame.firstVertex = 4;
    frame.vertexCount = 2;
    shapes.shapes.push_back(frame);

    OptimizeReorderVertexBuffer(*mesh);

    // First use: 9, 7, 5, 6, 8.
    const uint32_t oldOfNew[5] = {9, 7, 5, 6, 8};
    // Has to stop the test on failure, because ExtractVertexArray below writes into an array of
    // exactly five positions.
    ASSERT_EQ(5u, mesh->GetVertexData().GetVertexCount());
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2}), TrianglesOf(*mesh, 0));
    // (6, 8, 9) becomes (3, 4, 0), since the first sub-mesh already gave 9 the number 0.
    EXPECT_EQ(std::vector<uint32_t>({3, 4, 0}), TrianglesOf(*mesh, 1));
    std::vector<Vector3f> positions(5);
    mesh->ExtractVertexArray(positions.data());
    const SharedMeshData& data = mesh->GetWritableSharedData();
    ASSERT_EQ(5u, data.m_Skin.size());
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Vector3f((float)oldOfNew[i], (float)(oldOfNew[i] * 2), 0.0f), positions[i]) << i;
        EXPECT_EQ((int32_t)oldOfNew[i], data.m_Skin[i].boneIndex[0]) << i;
    }

    // Frame 0 keeps vertices 9 and 5 (now 0 and 2), frame 1 keeps 6 (now 3)
    // and moves down by the two records frame 0 lost.
    ASSERT_EQ(3u, shapes.vertices.size());
    EXPECT_EQ(2u, shapes.shapes[0].vertexCount);
    EXPECT_EQ(0u, shapes.vertices[0].index);
    EXPECT_EQ(9.0f, shapes.vertices[0].vertex.x);
    EXPECT_EQ(2u, shapes.vertices[1].index);
    EXPECT_EQ(5.0f, shapes.vertices[1].vertex.x);
    EXPECT_EQ(2u, shapes.shapes[1].firstVertex);
    EXPECT_EQ(1u, shapes.shapes[1].vertexCount);
    EXPECT_EQ(3u, shapes.vertices[2].index);
    EXPECT_EQ(6.0f, shapes.vertices[2].vertex.x);
}
}
