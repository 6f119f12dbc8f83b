/*
 * Turns a list of local points into one open chain fixture on a 2D body. The points come from the
 * default segment, the renderer bounds, a caller's array or a polygon sent by message, and the
 * last three sources rebuild the collider once m_Points is replaced. CreateInternal then maps the
 * points into body space, drops near duplicates and hands the chain to the base class. Fewer than
 * two points, before or after that step, set an error state and give no fixture.
 */
#include "Runtime/Physics2D/EdgeCollider2D.h"

#include <alloca.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/GameObjectBounds.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"

namespace
{
// This is a squared distance, so points closer than about 0.0071 units are merged.
const float kWeldDistanceSquared = 0.000050249997f;
const size_t kStackBufferBytes = 2000;
const TransferMetaFlags kPointsFlags = (TransferMetaFlags)16;

void OnUpdateCollider2D(void* receiver, int, MessageData& data)
{
    static_cast<EdgeCollider2D*>(receiver)->UpdateCollider2D(data.GetData<Polygon2D>());
}

void SetDefaultPoints(dynamic_array<Vector2f>& points)
{
    // The default is a horizontal segment one unit long, centred on the collider's origin.
    points.clear();
    points.push_back(Vector2f(-0.5f, 0.0f));
    points.push_back(Vector2f(0.5f, 0.0f));
}
}

EdgeCollider2D::EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Points(kMemPhysics)
{
    SetDefaultPoints(m_Points);
}

EdgeCollider2D::~EdgeCollider2D()
{
}

void EdgeCollider2D::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_EdgeCollider2D::kClassID, kUpdateCollider2D,
                                              &OnUpdateCollider2D, kUpdateCollider2D.parameterClassID);
}

void EdgeCollider2D::Reset()
{
    Super::Reset();
    SetDefaultPoints(m_Points);
}

void EdgeCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB box;
    // Without a game object or local bounds the points stay as the base reset left them.
    if (GetGameObjectPtr() == nullptr || !CalculateLocalAABB(GetGameObject(), box))
        return;
    if (box.m_Extent.x < kWeldDistanceSquared)
    {
        SetDefaultPoints(m_Points);
        return;
    }
    m_Points.clear();
    // The edge runs across the middle of the bounds: centre (1, 2) with an x extent of 3 gives
    // (-2, 2) and (4, 2).
    m_Points.push_back(Vector2f(box.m_Center.x - box.m_Extent.x, box.m_Center.y));
    m_Points.push_back(Vector2f(box.m_Center.x + box.m_Extent.x, box.m_Center.y));
    RecreateCollider(true, nullptr);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    RecreateCollider(true, nullptr);
    return true;
}

void EdgeCollider2D::UpdateCollider2D(const Polygon2D* polygon)
{
    // An unusable polygon leaves the present points and fixture untouched.
    if (polygon == nullptr || polygon->GetPathCount() < 1 || polygon->GetPath(0).size() < 2)
        return;
    const Polygon2D::TPath& path = polygon->GetPath(0);
    m_Points.assign(path.begin(), path.end());
    RecreateCollider(true, nullptr);
}

int EdgeCollider2D::TransformPoints(const Matrix4x4f& matrix, b2Vec2* out) const
{
    int written = 0;
    for (const Vector2f& point : m_Points)
    {
        // The offset is added before the matrix, so it is rotated and scaled together with the
        // point.
        const Vector2f q = MapPoint(matrix, point.x + m_Offset.x, point.y + m_Offset.y);
        const b2Vec2 next(q.x, q.y);
        // The test is against the last point kept, not the last one read, so small steps add up.
        // With x at 0, 0.005 and 0.010, the second is dropped and the third, 0.010 from the first,
        // is kept. Box2D's chain shape requires neighbouring vertices to be apart.
        if (written > 0 && b2DistanceSquared(next, out[written - 1]) <= kWeldDistanceSquared)
            continue;
        out[written++] = next;
    }
    return written;
}

void EdgeCollider2D::CreateInternal(Rigidbody2D* ignoreRigidbody)
{
    if (!IsGameObjectActive())
        return;
    if (m_Points.size() < 2)
    {
        SetErrorState(kErrorNoShape);
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(body, matrix, ignoreRigidbody);
    const size_t bytes = m_Points.size() * sizeof(b2Vec2);
    // With 8 bytes a point, 249 points take 1992 bytes and stay on the stack, while 250 reach the
    // limit and go to the heap. The alloca has to be in this function, because its memory lasts
    // until the function returns.
    const bool onStack = bytes < kStackBufferBytes;
    b2Vec2* buffer = onStack ? static_cast<b2Vec2*>(alloca(bytes))
                             : static_cast<b2Vec2*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, bytes, alignof(b2Vec2)));
    // The buffer has room for every source point, and welding can only lower the count.
    const int count = TransformPoints(matrix, buffer);
    if (count < 2)
        SetErrorState(kErrorNoShape);
    else
    {
        b2ChainShape chain;
        chain.CreateChain(buffer, count);
        b2FixtureDef definition;
        InitializeDefaultFixtureDef(definition);
        dynamic_array<b2Shape*> shapes(kMemTempAlloc);
        shapes.push_back(&chain);
        FinalizeCreate(matrix, definition, body, &shapes);
        // Clear releases the chain's vertices, so it has to come after FinalizeCreate has used the
        // shape.
        chain.Clear();
    }
    // The failed case comes through here as well, so a heap buffer is freed on both paths.
    if (!onStack)
        ORVEL_FREE(kMemTempAlloc, buffer);
}

template<class TransferFunction>
void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Points, "m_Points", kPointsFlags);
}

IMPLEMENT_OBJECT_CLASS(EdgeCollider2D, EdgeCollider2D)
IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)
