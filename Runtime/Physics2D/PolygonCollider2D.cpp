/*
 * Turns the collider's closed paths into solver fixtures. CreateInternal gets the body and the
 * matrix, ExtractConvexShapes maps the paths into body space, tessellates them together and builds
 * convex shapes in one temporary block, FinalizeCreate receives those shapes, and FreeConvexShapes
 * releases the block. The block must outlive FinalizeCreate, and the shape list must stay
 * unchanged until then, as it tells which shapes to destroy. Calls that edit the paths change
 * m_Points first and rebuild through RecreateCollider afterwards.
 */
#include "Runtime/Physics2D/PolygonCollider2D.h"

#include <alloca.h>
#include <cmath>
#include <new>

#include "Platform/libtess2/tesselator.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/PolygonShapeValidation.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Serialize/AllowNameConversions.h"

namespace
{
// A squared length, 0.0025 * 0.0025, so that comparisons need no square root.
const float kPolygonWeldDistanceSquared = 0.00000625f;
const float kMaxDistanceSquared = 1e12f;
// With 8 bytes per point, paths of up to 249 points use the stack: 249 * 8 = 1992 is below the
// limit, while 250 * 8 = 2000 already goes to the heap.
const size_t kPolygonStackBufferBytes = 2000;
// Both the limit asked of the tessellator and the stride of its element array, so the request and
// the read loop must share this value.
const int kMaxPieceVertices = 8;
const TransferMetaFlags kPolygonPointsFlags = (TransferMetaFlags)16;

void OnUpdatePolygonCollider2D(void* receiver, int, MessageData& data)
{
    static_cast<PolygonCollider2D*>(receiver)->UpdateCollider2D(data.GetData<Polygon2D>());
}
}

PolygonCollider2D::PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_Points.SetPathCount(0);
}

PolygonCollider2D::~PolygonCollider2D()
{
}

void PolygonCollider2D::InitializeClass()
{
    // Lets data that names the paths m_Poly load into m_Points.
    RegisterAllowNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_PolygonCollider2D::kClassID, kUpdateCollider2D,
                                              &OnUpdatePolygonCollider2D, kUpdateCollider2D.parameterClassID);
}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    m_Points.SetPathCount(0);
}

// Picks a starting shape in falling order of preference: the sprite's outline, a pentagon sized by
// the local bounds, then a pentagon of scale 1. It changes the paths and starts no rebuild itself.
void PolygonCollider2D::SmartReset()
{
    Super::SmartReset();
    if (GetGameObjectPtr() == nullptr)
    {
        m_Points.GenerateNSidedPolygon(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        return;
    }
    Orvel::GameObject& go = GetGameObject();
    SpriteRenderer* renderer =
        static_cast<SpriteRenderer*>(go.QueryComponentExactTypeImplementation(ClassTraits_SpriteRenderer::kClassID));
    if (renderer != nullptr)
    {
        if (Sprite* sprite = renderer->GetSprite())
        {
            m_Points.GenerateFrom(sprite, Vector2f(0.0f, 0.0f), 0.25f, 200, true);
            // A sprite that yields no path falls through to the bounds, so the collider is not
            // left empty.
            if (m_Points.GetPathCount() > 0)
                return;
        }
    }
    AABB box;
    if (CalculateLocalAABB(go, box))
    {
        // The larger half extent serves both axes, which keeps the pentagon regular: extents 2 and
        // 0.5 give a scale of 2.
        float radius = std::max(box.m_Extent.x, box.m_Extent.y);
        // The negated test also catches NaN, for which every ordered comparison is false.
        if (!(radius > 0.0f))
            radius = 1.0f;
        m_Points.GenerateNSidedPolygon(5, Vector2f(radius, radius), Vector2f(box.m_Center.x, box.m_Center.y));
        return;
    }
    m_Points.GenerateNSidedPolygon(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void PolygonCollider2D::RefreshPoly()
{
    RecreateCollider(true, nullptr);
}

void PolygonCollider2D::CreatePrimitive(int sides, const Vector2f& scale, const Vector2f& offset, bool recreate)
{
    m_Points.GenerateNSidedPolygon(sides, scale, offset);
    // Without recreate the stored paths run ahead of the live fixtures until a later rebuild, for
    // example by RefreshPoly.
    if (recreate)
        RecreateCollider(true, nullptr);
}

void PolygonCollider2D::UpdateCollider2D(const Polygon2D* polygon)
{
    if (polygon == nullptr || polygon->GetPathCount() < 1)
        return;
    // Paths after the first stay as they are and still take part in the odd-winding cut.
    m_Points.SetPath(0, polygon->GetPath(0));
    RecreateCollider(true, nullptr);
}

int PolygonCollider2D::TransformPoints(const Polygon2D::TPath& path, const Matrix4x4f& matrix, const Vector2f& offset,
                                       b2Vec2* out)
{
    int written = 0;
    for (const Vector2f& point : path)
    {
        // The offset is added before the matrix, so it scales and turns with the collider: under a
        // scale of 2, an offset of 1 moves the shape by 2.
        const float px = point.x + offset.x, py = point.y + offset.y;
        const float x = matrix.Get(0, 0) * px + matrix.Get(0, 1) * py + matrix.Get(0, 3);
        const float y = matrix.Get(1, 0) * px + matrix.Get(1, 1) * py + matrix.Get(1, 3);
        const float z = matrix.Get(2, 0) * px + matrix.Get(2, 1) * py + matrix.Get(2, 3);
        if (!IsFinite(x) || !IsFinite(y) || !IsFinite(z))
            return 0;
        // Depth counts towards the distance although z is not written out, so a path far away
        // along z is rejected too.
        if (x * x + y * y + z * z > kMaxDistanceSquared)
            return 0;
        const b2Vec2 next(x, y);
        // Compared with the last written point, not the last read one, so many tiny steps still
        // add up: x values 0, 0.002 and 0.004 keep 0 and 0.004.
        if (written > 0 && b2DistanceSquared(next, out[written - 1]) <= kPolygonWeldDistanceSquared)
            continue;
        out[written++] = next;
    }
    return written;
}

void* PolygonCollider2D::ExtractConvexShapes(dynamic_array<b2Shape*>& shapes, const Matrix4x4f& matrix)
{
    shapes.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    if (tess == nullptr)
        return nullptr;
    int contours = 0;
    for (const Polygon2D::TPath& path : m_Points.GetPaths())
    {
        if (path.size() < 3)
            continue;
        const size_t bytes = path.size() * sizeof(b2Vec2);
        const bool onStack = bytes < kPolygonStackBufferBytes;
        b2Vec2* buffer = onStack ? static_cast<b2Vec2*>(alloca(bytes))
                                 : static_cast<b2Vec2*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, bytes, alignof(b2Vec2)));
        const int count = TransformPoints(path, matrix, m_Offset, buffer);
        // Welding may leave fewer than 3 points and a rejected path gives 0; such a path is
        // skipped while the others still count.
        if (count >= 3)
        {
            tessAddContour(tess, 2, buffer, sizeof(b2Vec2), count);
            ++contours;
        }
        // The tessellator has copied the points by now, so the heap buffer can go before the next
        // path.
        if (!onStack)
            ORVEL_FREE(kMemTempAlloc, buffer);
    }
    // The order of the tests matters, as elements can be counted only after a successful
    // tessellation. Odd winding makes a path inside another one a hole, and a path inside that
    // hole solid again.
    if (contours == 0 ||
        !tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, kMaxPieceVertices, 2, nullptr) ||
        tessGetElementCount(tess) == 0)
    {
        tessDeleteTess(tess);
        return nullptr;
    }

    const int polygonCount = tessGetElementCount(tess);
    const TESSreal* vertices = tessGetVertices(tess);
    const TESSindex* elements = tessGetElements(tess);
    shapes.reserve((size_t)polygonCount);
    // Sized for every element. Shapes are packed at index shapes.size(), so a dropped piece leaves
    // unused room at the end and no gap in between.
    b2PolygonShape* block = static_cast<b2PolygonShape*>(
        ORVEL_MALLOC_ALIGNED(kMemTempAlloc, sizeof(b2PolygonShape) * (size_t)polygonCount, alignof(b2PolygonShape)));
    for (int p = 0; p < polygonCount; ++p)
    {
        b2Vec2 piece[kMaxPieceVertices];
        int count = 0;
        for (int i = 0; i < kMaxPieceVertices; ++i)
        {
            const TESSindex index = elements[p * kMaxPieceVertices + i];
            // TESS_UNDEF pads elements with fewer than 8 vertices: a triangle has three indices
            // followed by five of padding.
            if (index == TESS_UNDEF)
                break;
            const b2Vec2 vertex(vertices[index * 2], vertices[index * 2 + 1]);
            if (count > 0 && b2DistanceSquared(vertex, piece[count - 1]) <= kPolygonWeldDistanceSquared)
                continue;
            piece[count++] = vertex;
        }
        if (count < 3 || !ValidatePolygonShape(piece, count))
        {
            SetErrorState(kErrorDroppedPieces);
            continue;
        }
        b2PolygonShape* shape = new (block + shapes.size()) b2PolygonShape();
        shape->Set(piece, count);
        shapes.push_back(shape);
    }
    // The vertex and element arrays belong to the tessellator, so it may be deleted only after the
    // last piece was read.
    tessDeleteTess(tess);
    if (shapes.empty())
    {
        ORVEL_FREE(kMemTempAlloc, block);
        return nullptr;
    }
    return block;
}

void PolygonCollider2D::FreeConvexShapes(void* block, const dynamic_array<b2Shape*>& shapes)
{
    if (block == nullptr)
        return;
    // The shapes were built by placement new inside the block, so each destructor is called by
    // hand before the block is freed once.
    for (b2Shape* shape : shapes)
        static_cast<b2PolygonShape*>(shape)->~b2PolygonShape();
    ORVEL_FREE(kMemTempAlloc, block);
}

void PolygonCollider2D::CreateInternal(Rigidbody2D* ignoreRigidbody)
{
    // An inactive object gets no fixtures, and that sets no error state.
    if (!IsGameObjectActive())
        return;
    // Only path 0 is tested here, so a first path with fewer than 3 points means no shape even
    // when a later path would be usable.
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() < 3)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(body, matrix, ignoreRigidbody);
    dynamic_array<b2Shape*> shapes(kMemTempAlloc);
    void* block = ExtractConvexShapes(shapes, matrix);
    if (block == nullptr)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2FixtureDef definition;
    InitializeDefaultFixtureDef(definition);
    FinalizeCreate(matrix, definition, body, &shapes);
    // Frees the block after the fixtures are made; the list still names every shape that has to be
    // destroyed.
    FreeConvexShapes(block, shapes);
}

template<class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass visits object references only, and the paths hold none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Points, "m_Points", kPolygonPointsFlags);
}

IMPLEMENT_OBJECT_CLASS(PolygonCollider2D, PolygonCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(PolygonCollider2D)
