/*
 * Stores a polyline in one owned vertex array and presents each pair of neighbouring vertices as
 * an edge child. CreateLoop or CreateChain fills an empty chain once, and SetPrevVertex and
 * SetNextVertex may then supply the outer neighbours. GetChildEdge hands out a segment with its
 * ghost vertices, while RayCast and ComputeAABB work from the two end points of the segment alone.
 */
#include "Runtime/Physics2D/solver/b2ChainShape.h"

#include <cstring>
#include <new>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"

b2ChainShape::b2ChainShape()
{
    m_type = e_chain;
    m_radius = b2_polygonRadius;
    m_vertices = nullptr;
    m_count = 0;
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

b2ChainShape::~b2ChainShape()
{
    Clear();
}

void b2ChainShape::Clear()
{
    b2Free(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

void b2ChainShape::CreateLoop(const b2Vec2* vertices, int32 count)
{
    // The chain must be empty because the allocation below overwrites the pointer, and an earlier
    // array would leak.
    b2Assert(m_vertices == nullptr && m_count == 0);
    b2Assert(count >= 1);
    // Points A, B, C are stored as A, B, C, A, so m_count is 4 and there are three segments. The
    // ghost before the first vertex is then C (index 2) and the one after the last is B (index 1),
    // so the seam has neighbours like any other joint.
    m_count = count + 1;
    m_vertices = (b2Vec2*)b2Alloc(m_count * (int32)sizeof(b2Vec2));
    memcpy(m_vertices, vertices, count * sizeof(b2Vec2));
    m_vertices[count] = m_vertices[0];
    m_prevVertex = m_vertices[m_count - 2];
    m_nextVertex = m_vertices[1];
    m_hasPrevVertex = true;
    m_hasNextVertex = true;
}

void b2ChainShape::CreateChain(const b2Vec2* vertices, int32 count)
{
    b2Assert(m_vertices == nullptr && m_count == 0);
    b2Assert(count >= 0);
    m_count = count;
    m_vertices = (b2Vec2*)b2Alloc(count * (int32)sizeof(b2Vec2));
    // An empty chain copies nothing, so vertices is not read when count is 0.
    if (count > 0)
        memcpy(m_vertices, vertices, count * sizeof(b2Vec2));
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

void b2ChainShape::SetPrevVertex(const b2Vec2& prevVertex)
{
    m_prevVertex = prevVertex;
    m_hasPrevVertex = true;
}

void b2ChainShape::SetNextVertex(const b2Vec2& nextVertex)
{
    m_nextVertex = nextVertex;
    m_hasNextVertex = true;
}

b2Shape* b2ChainShape::Clone(b2BlockAllocator* allocator) const
{
    // A new chain takes the current polygon radius, not this chain's.
    void* mem = allocator->Allocate(sizeof(b2ChainShape));
    b2ChainShape* clone = new (mem) b2ChainShape;
    // CreateChain also suits a loop here, since the closing vertex is already in the array. It
    // resets the ghost vertices, so they must be copied after this call.
    clone->CreateChain(m_vertices, m_count);
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

int32 b2ChainShape::GetChildCount() const
{
    return m_count - 1;
}

void b2ChainShape::GetChildEdge(b2EdgeShape* edge, int32 index) const
{
    b2Assert(0 <= index && index < m_count - 1);
    edge->m_type = b2Shape::e_edge;
    edge->m_radius = m_radius;

    edge->m_vertex1 = m_vertices[index + 0];
    edge->m_vertex2 = m_vertices[index + 1];

    // Inner neighbours come from the array and outer ones from the stored ghosts. With 4 vertices,
    // segment 0 takes m_prevVertex and vertex 2, segment 1 takes vertices 0 and 3, and segment 2
    // takes vertex 1 and m_nextVertex.
    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }

    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool b2ChainShape::TestPoint(const b2Transform& xf, const b2Vec2& p) const
{
    (void)xf;
    (void)p;
    // A chain has no interior, even when it is a closed loop.
    return false;
}

bool b2ChainShape::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, const b2Transform& xf,
                           int32 childIndex) const
{
    b2Assert(childIndex < m_count);

    b2EdgeShape edgeShape;

    int32 i1 = childIndex;
    int32 i2 = childIndex + 1;
    // Wraps past the end of the array: with 4 vertices, child 3 would join vertex 3 to vertex 0.
    // The children counted by GetChildCount end at 2 and do not wrap.
    if (i2 == m_count)
        i2 = 0;

    edgeShape.m_vertex1 = m_vertices[i1];
    edgeShape.m_vertex2 = m_vertices[i2];

    return edgeShape.RayCast(output, input, xf, 0);
}

void b2ChainShape::ComputeAABB(b2AABB* aabb, const b2Transform& xf, int32 childIndex) const
{
    b2Assert(childIndex < m_count);

    int32 i1 = childIndex;
    int32 i2 = childIndex + 1;
    if (i2 == m_count)
        i2 = 0;

    // The child box is not grown by the skin.
    b2Vec2 v1 = b2Mul(xf, m_vertices[i1]);
    b2Vec2 v2 = b2Mul(xf, m_vertices[i2]);
    aabb->lowerBound = b2Min(v1, v2);
    aabb->upperBound = b2Max(v1, v2);
}

void b2ChainShape::ComputeMass(b2MassData* massData, float density) const
{
    (void)density;
    // Segments enclose no area, so a chain adds neither mass nor inertia at any density.
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}
