// Fuzz entry of the edge and polygon collider readers. The first input byte
// picks the reader and the stored layout: the streamed form of either class,
// the type-tree reader with the current layout of either class, and a polygon
// layout that names its points "m_Poly". The second byte picks a scale for
// the collider-to-body matrix; the rest is the stored data. After reading,
// the points go the way a build takes them: the edge collider's welded chain
// and the polygon collider's convex pieces.
// Properties: no crash or hang; the chain has no more points than stored and
// no two neighbours within the weld distance; every polygon piece has 3 to 8
// vertices and the solver's hull of them, and a build that made no piece
// returns nothing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Each input becomes one collider read and one shape build. GetFixture creates the two colliders
// and the type trees once, and LLVMFuzzerTestOneInput resets the chosen collider, reads the bytes
// into it, repairs the values and passes it to BuildEdge or BuildPolygon. Those check the result
// and abort through Check when a property fails. OrvelWriteFuzzSeeds writes starting inputs with
// the same two leading bytes. The order of the layouts matters: edge layouts come first, and the
// values index the tree array and appear in stored seeds.
enum Layout
{
    kEdgeStreamed,
    kEdgeTree,
    kPolygonStreamed,
    kPolygonTree,
    kPolygonOldTree,
    kLayoutCount
};

// The last scale, 0, flattens an axis, so points that were apart can fall together.
const float kScales[4] = { 1.0f, 0.001f, 1000.0f, 0.0f };
const float kChainWeldDistanceSquared = 0.000050249997f;

struct Fixture
{
    EdgeCollider2D* edge;
    PolygonCollider2D* polygon;
    TypeTree trees[kLayoutCount];
};

// Built on the first call and kept for the life of the process, since setting up the object model
// for every input would be slow. The colliders are therefore shared between inputs and must be
// reset before each use.
Fixture& GetFixture()
{
    static Fixture fixture;
    static bool initialized = false;
    if (initialized)
        return fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    PolygonCollider2D::InitializeClass();
    new PersistentManagerDouble();
    fixture.edge = static_cast<EdgeCollider2D*>(
        Object::Produce(EdgeCollider2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    fixture.polygon = static_cast<PolygonCollider2D*>(
        Object::Produce(PolygonCollider2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    fixture.edge->Reset();
    fixture.polygon->Reset();
    fixture.polygon->CreatePrimitive(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
    GenerateTypeTree(*fixture.edge, &fixture.trees[kEdgeTree]);
    GenerateTypeTree(*fixture.polygon, &fixture.trees[kPolygonTree]);
    TypeTree& old = fixture.trees[kPolygonOldTree];
    // The old layout is a copy of the current one with a single name changed, so the tree for the
    // current layout keeps "m_Points".
    old = fixture.trees[kPolygonTree];
    for (TypeTreeIterator child = old.Root().Children(); !child.IsNull(); child = child.Next())
    {
        if (std::string(child.Name()) == "m_Points")
            old.AssignNameString(child, "m_Poly");
    }
    initialized = true;
    return fixture;
}

void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Collider point property broken: %s\n", what);
    // Aborting ends the process, which is how the fuzzer learns that the current input failed.
    abort();
}

void BuildEdge(EdgeCollider2D& edge, const Matrix4x4f& matrix)
{
    const size_t stored = edge.GetPoints().size();
    dynamic_array<b2Vec2> buffer(kMemTempAlloc);
    // The buffer has room for exactly the stored points, because welding may drop points but must
    // not add any.
    buffer.resize_uninitialized(stored);
    const int count = edge.TransformPoints(matrix, buffer.data());
    Check(count >= 0 && (size_t)count <= stored, "chain no longer than the stored points");
    // The negated comparison lets NaN through: a NaN distance is not <= the limit, so only pairs
    // that are measurably too close fail.
    for (int i = 1; i < count; ++i)
        Check(!(b2DistanceSquared(buffer[i], buffer[i - 1]) <= kChainWeldDistanceSquared), "chain points welded");
    // A chain needs at least one edge and so two points. Fewer can remain when a zero scale welds
    // everything together.
    if (count < 2)
        return;
    b2ChainShape chain;
    chain.CreateChain(buffer.data(), count);
    b2Transform identity;
    identity.SetIdentity();
    for (int child = 0; child < chain.GetChildCount(); ++child)
    {
        b2AABB box;
        chain.ComputeAABB(&box, identity, child);
    }
    chain.Clear();
}

void BuildPolygon(PolygonCollider2D& polygon, const Matrix4x4f& matrix)
{
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    void* block = polygon.ExtractConvexShapes(shapes, matrix);
    // The block owns the memory of the pieces, so a block without pieces would be a leak and
    // pieces without a block could not be freed.
    Check((block == nullptr) == shapes.empty(), "a block exactly when pieces were made");
    for (b2Shape* shape : shapes)
    {
        const b2PolygonShape* piece = static_cast<const b2PolygonShape*>(shape);
        Check(piece->GetType() == b2Shape::e_polygon, "pieces are polygons");
        Check(piece->m_count >= 3 && piece->m_count <= 8, "3 to 8 vertices per piece");
        b2MassData mass;
        // Computing the mass makes the solver walk all vertices of the piece; the result itself is
        // not checked.
        piece->ComputeMass(&mass, 1.0f);
    }
    // The pieces live in the block, so no shape pointer may be used after this call.
    PolygonCollider2D::FreeConvexShapes(block, shapes);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fixture& fixture = GetFixture();
    if (size < 2)
        return 0;
    // The remainder maps every byte value to a layout; 7, for example, gives 7 % 5 = 2, the
    // streamed polygon.
    const Layout layout = (Layout)(data[0] % kLayoutCount);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    // Bits 0 and 1 of the second byte choose the x scale, bits 2 and 3 the y scale, and bit 4
    // turns on a shear of 0.5. The byte 0x05, for example, scales both axes by 0.001.
    matrix.Get(0, 0) = kScales[data[1] % 4];
    matrix.Get(1, 1) = kScales[(data[1] >> 2) % 4];
    matrix.Get(0, 1) = (data[1] & 0x10) != 0 ? 0.5f : 0.0f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 2, data + size);
    const bool streamed = layout == kEdgeStreamed || layout == kPolygonStreamed;
    if (layout <= kEdgeTree)
    {
        EdgeCollider2D& edge = *fixture.edge;
        // Resetting first keeps points from the previous input out of this one, so a failing input
        // fails again when it is run alone.
        edge.Reset();
        FuzzEntrySupport::ReadObject(edge, streamed, fixture.trees[layout], bytes);
        // The repair runs between reading and building, so the build sees the values after the
        // repair and not the raw input.
        edge.CheckConsistency();
        BuildEdge(edge, matrix);
        return 0;
    }
    PolygonCollider2D& polygon = *fixture.polygon;
    polygon.Reset();
    FuzzEntrySupport::ReadObject(polygon, streamed, fixture.trees[layout], bytes);
    polygon.CheckConsistency();
    BuildPolygon(polygon, matrix);
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Fixture& fixture = GetFixture();
    // The lambda puts the layout and scale bytes in front of the stored data, in the order in
    // which the fuzz entry reads them.
    auto write = [folder](const std::string& name, Layout layout, uint8_t scale, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        seed.push_back((uint8_t)layout);
        seed.push_back(scale);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    EdgeCollider2D& edge = *fixture.edge;
    edge.Reset();
    // The first two points are 0.001 apart. Their squared distance of 0.000001 is below the weld
    // limit, so the unscaled seed already exercises welding.
    const Vector2f chain[4] = { Vector2f(0, 0), Vector2f(0.001f, 0), Vector2f(2, 1), Vector2f(4, -1) };
    edge.SetPoints(chain, 4);
    const dynamic_array<uint8_t> edgeBytes = FuzzEntrySupport::WriteStreamed(edge);
    write("edge-streamed", kEdgeStreamed, 0, edgeBytes);
    // The streamed bytes also serve the tree reader, because that tree describes the current
    // layout.
    write("edge-tree-scaled", kEdgeTree, 1 | (1 << 2), edgeBytes);

    PolygonCollider2D& polygon = *fixture.polygon;
    polygon.Reset();
    Polygon2D& paths = polygon.GetPoly();
    paths.SetPathCount(3);
    // The U shape is concave, so it cannot become a single piece and has to be split.
    Polygon2D::TPath u(kMemTempAlloc);
    for (const Vector2f& point : { Vector2f(0, 0), Vector2f(6, 0), Vector2f(6, 5), Vector2f(4, 5), Vector2f(4, 2),
                                   Vector2f(2, 2), Vector2f(2, 5), Vector2f(0, 5) })
        u.push_back(point);
    paths.SetPath(0, u);
    // This triangle lies inside the left arm of the U, which makes it a hole in the first path.
    Polygon2D::TPath hole(kMemTempAlloc);
    for (const Vector2f& point : { Vector2f(0.5f, 0.5f), Vector2f(1.5f, 0.5f), Vector2f(1.5f, 1.5f) })
        hole.push_back(point);
    paths.SetPath(1, hole);
    Polygon2D::TPath far(kMemTempAlloc);
    // The point at 2e6 makes a very long, thin triangle that mixes large and small coordinates.
    for (const Vector2f& point : { Vector2f(10, 0), Vector2f(2e6f, 0), Vector2f(11, 1) })
        far.push_back(point);
    paths.SetPath(2, far);
    const dynamic_array<uint8_t> polygonBytes = FuzzEntrySupport::WriteStreamed(polygon);
    write("polygon-streamed", kPolygonStreamed, 0, polygonBytes);
    write("polygon-tree-sheared", kPolygonTree, 0x10, polygonBytes);
    write("polygon-old-name", kPolygonOldTree, 0, polygonBytes);
    dynamic_array<uint8_t> cut(polygonBytes);
    // Half of the data is cut off, so the reader runs out of input partway through the object.
    cut.resize_uninitialized(cut.size() / 2);
    write("polygon-truncated", kPolygonTree, 0, cut);

    // A ring of 300 points: the transformed path no longer fits on the stack.
    polygon.CreatePrimitive(300, Vector2f(50.0f, 30.0f), Vector2f(1.0f, 2.0f), false);
    write("polygon-ring", kPolygonStreamed, 0, FuzzEntrySupport::WriteStreamed(polygon));
    // The byte 3 << 2 keeps the x scale at 1 and picks 0 for y, so the whole ring collapses onto a
    // line.
    write("polygon-ring-flat", kPolygonStreamed, 3 << 2, FuzzEntrySupport::WriteStreamed(polygon));
}
