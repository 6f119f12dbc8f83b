/*
 * Ties a cloned shape to a body and keeps its broad-phase proxies in step with the body's motion.
 * Create clones the shape and reserves one proxy record per shape child; CreateProxies enters the
 * records in the broad phase, Synchronize moves them, and DestroyProxies takes them out again,
 * which must happen before Destroy. The proxyCount field counts registered records, not allocated
 * ones, so it is 0 outside that span. A new filter reaches existing contacts and proxies through
 * Refilter, and Dump prints the fixture as source text.
 */
#include "Runtime/Physics2D/solver/b2Fixture.h"

#include <new>

#include "Runtime/Physics2D/solver/b2BlockAllocator.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2BroadPhase.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
// An empty chain reports a negative child count: it has no children.
int32 ChildCountOf(const b2Shape* shape)
{
    int32 count = shape->GetChildCount();
    return count > 0 ? count : 0;
}
}

b2Fixture::b2Fixture()
{
    density = 0.0f;
    next = nullptr;
    body = nullptr;
    shape = nullptr;
    friction = 0.0f;
    restitution = 0.0f;
    proxies = nullptr;
    proxyCount = 0;
    isSensor = false;
    userData = nullptr;
}

// Needs a definition with a non-null shape. The allocator passed here has to be the one later
// passed to Destroy, which hands the same blocks back to it.
void b2Fixture::Create(b2BlockAllocator* allocator, b2Body* bodyIn, const b2FixtureDef* def)
{
    userData = def->userData;
    friction = def->friction;
    restitution = def->restitution;
    body = bodyIn;
    next = nullptr;
    filter = def->filter;
    isSensor = def->isSensor;
    density = def->density;
    shape = def->shape->Clone(allocator);

    int32 childCount = ChildCountOf(shape);
    // The array is sized once, for all children, because the broad phase will hold pointers to its
    // elements and they must not move. A shape without children gets a null array, which Destroy
    // tests for.
    proxies = childCount > 0 ? (b2ChildProxy*)allocator->Allocate(childCount * (int32)sizeof(b2ChildProxy)) : nullptr;
    for (int32 i = 0; i < childCount; ++i)
    {
        // The allocator returns raw memory and no constructor runs on it, so these fields are set
        // by hand. The box stays unset until CreateProxies computes it.
        proxies[i].fixture = nullptr;
        proxies[i].childIndex = 0;
        proxies[i].proxyId = b2BroadPhase::e_nullProxy;
    }
    // The records exist but none is registered yet, so Synchronize and Refilter find no proxies to
    // work on.
    proxyCount = 0;
    massData = b2MassData();
}

void b2Fixture::Destroy(b2BlockAllocator* allocator)
{
    // A proxy still registered would leave the broad phase with a pointer into the array freed
    // below, so DestroyProxies has to run first.
    b2Assert(proxyCount == 0);

    // The allocator wants the size of the block back, and that size is not stored. It is worked
    // out again from the shape, so this must come before the shape is destroyed, and the child
    // count must not have changed since Create.
    int32 childCount = ChildCountOf(shape);
    if (proxies != nullptr)
        allocator->Free(proxies, childCount * (int32)sizeof(b2ChildProxy));
    proxies = nullptr;

    // The shape lives in allocator memory, so its destructor is called explicitly and the block is
    // freed separately. Each case casts to the concrete type because Free needs that type's exact
    // size, not the size of b2Shape.
    switch (shape->m_type)
    {
        case b2Shape::e_circle:
        {
            b2CircleShape* s = (b2CircleShape*)shape;
            s->~b2CircleShape();
            allocator->Free(s, sizeof(b2CircleShape));
            break;
        }
        case b2Shape::e_edge:
        {
            b2EdgeShape* s = (b2EdgeShape*)shape;
            s->~b2EdgeShape();
            allocator->Free(s, sizeof(b2EdgeShape));
            break;
        }
        case b2Shape::e_polygon:
        {
            b2PolygonShape* s = (b2PolygonShape*)shape;
            s->~b2PolygonShape();
            allocator->Free(s, sizeof(b2PolygonShape));
            break;
        }
        case b2Shape::e_chain:
        {
            b2ChainShape* s = (b2ChainShape*)shape;
            s->~b2ChainShape();
            allocator->Free(s, sizeof(b2ChainShape));
            break;
        }
        default:
            break;
    }
    shape = nullptr;
}

void b2Fixture::CreateProxies(b2BroadPhase* broadPhase, const b2Transform& xf)
{
    // Registering twice would overwrite the proxy ids and lose track of the first set, so the
    // fixture must have no proxies here.
    b2Assert(proxyCount == 0);
    proxyCount = ChildCountOf(shape);
    for (int32 i = 0; i < proxyCount; ++i)
    {
        b2ChildProxy* proxy = proxies + i;
        shape->ComputeAABB(&proxy->aabb, xf, i);
        // The broad phase gets the address of the record as user data and can lead from a proxy
        // back to the fixture and child. The box has to be computed first, since the proxy is
        // created from it.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void b2Fixture::DestroyProxies(b2BroadPhase* broadPhase)
{
    for (int32 i = 0; i < proxyCount; ++i)
    {
        b2ChildProxy* proxy = proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = b2BroadPhase::e_nullProxy;
    }
    // The array itself stays allocated, so CreateProxies can fill it again later without a new
    // Create.
    proxyCount = 0;
}

// Takes the body's transforms at the start and end of a motion and makes each proxy cover both.
void b2Fixture::Synchronize(b2BroadPhase* broadPhase, const b2Transform& xf1, const b2Transform& xf2)
{
    if (proxyCount == 0)
        return;
    for (int32 i = 0; i < proxyCount; ++i)
    {
        b2ChildProxy* proxy = proxies + i;
        b2AABB aabb1, aabb2;
        shape->ComputeAABB(&aabb1, xf1, proxy->childIndex);
        shape->ComputeAABB(&aabb2, xf2, proxy->childIndex);
        // The union of both boxes lets the broad phase find pairs met along the way. A child
        // spanning x from 0 to 1 that moves by 3 gets a box from 0 to 4. GetAABB then returns this
        // joined box.
        proxy->aabb.Combine(aabb1, aabb2);
        // The displacement is that of the body origin, so it is the same for every child, and a
        // pure rotation about the origin gives zero.
        b2Vec2 displacement = xf2.p - xf1.p;
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, displacement);
    }
}

void b2Fixture::SetFilterData(const b2Filter& filterData)
{
    filter = filterData;
    Refilter();
}

void b2Fixture::Refilter()
{
    if (body == nullptr)
        return;

    // The list belongs to the body and also holds contacts of its other fixtures, hence the
    // comparison with this fixture on either side.
    for (b2ContactLink* edge = body->contactList; edge; edge = edge->next)
    {
        b2Contact* contact = edge->contact;
        if (contact->fixtureA == this || contact->fixtureB == this)
            contact->FlagForFiltering();
    }

    b2World* world = body->world;
    if (world == nullptr)
        return;

    b2BroadPhase* broadPhase = &world->contactManager.broadPhase;
    // Flagging covers only pairs that already have a contact. Touching the proxies makes the broad
    // phase look for pairs again even if nothing moved, so pairs the old filter refused can now
    // form.
    for (int32 i = 0; i < proxyCount; ++i)
        broadPhase->TouchProxy(proxies[i].proxyId);
}

void b2Fixture::SetSensor(bool sensor)
{
    if (sensor != isSensor)
    {
        // Waking only on a real change keeps repeated calls with the same value from holding a
        // resting body awake. The body must be set by then.
        body->SetAwake(true);
        isSensor = sensor;
    }
}

// The point is in world coordinates; the body's current transform places the shape.
bool b2Fixture::TestPoint(const b2Vec2& p) const
{
    return shape->TestPoint(body->GetTransform(), p);
}

bool b2Fixture::RayCast(b2RayCastOutput* output, const b2RayCastInput& input, int32 childIndex) const
{
    return shape->RayCast(output, input, body->GetTransform(), childIndex);
}

void b2Fixture::Dump(int32 bodyIndex)
{
    // The printed text declares its variables under fixed names, so each replayed fixture needs a
    // scope of its own.
    b2Log("    b2FixtureDef fd;\n");
    // The format is %.15le followed by a literal f, which makes a float constant: 0.5 prints as
    // 5.000000000000000e-01f. That many digits bring back the same float when the text is
    // compiled.
    b2Log("    fd.friction = %.15lef;\n", (double)friction);
    b2Log("    fd.restitution = %.15lef;\n", (double)restitution);
    b2Log("    fd.density = %.15lef;\n", (double)density);
    b2Log("    fd.isSensor = bool(%d);\n", (int)isSensor);
    b2Log("    fd.filter.categoryBits = uint16(%d);\n", (int)filter.categoryBits);
    b2Log("    fd.filter.maskBits = uint16(%d);\n", (int)filter.maskBits);
    b2Log("    fd.filter.groupIndex = int16(%d);\n", (int)filter.groupIndex);

    switch (shape->m_type)
    {
        case b2Shape::e_circle:
        {
            b2CircleShape* s = (b2CircleShape*)shape;
            b2Log("    b2CircleShape shape;\n");
            b2Log("    shape.m_radius = %.15lef;\n", (double)s->m_radius);
            b2Log("    shape.m_p.Set(%.15lef, %.15lef);\n", (double)s->m_p.x, (double)s->m_p.y);
            break;
        }
        case b2Shape::e_edge:
        {
            b2EdgeShape* s = (b2EdgeShape*)shape;
            b2Log("    b2EdgeShape shape;\n");
            b2Log("    shape.m_radius = %.15lef;\n", (double)s->m_radius);
            b2Log("    shape.m_vertex0.Set(%.15lef, %.15lef);\n", (double)s->m_vertex0.x, (double)s->m_vertex0.y);
            b2Log("    shape.m_vertex1.Set(%.15lef, %.15lef);\n", (double)s->m_vertex1.x, (double)s->m_vertex1.y);
            b2Log("    shape.m_vertex2.Set(%.15lef, %.15lef);\n", (double)s->m_vertex2.x, (double)s->m_vertex2.y);
            b2Log("    shape.m_vertex3.Set(%.15lef, %.15lef);\n", (double)s->m_vertex3.x, (double)s->m_vertex3.y);
            b2Log("    shape.m_hasVertex0 = bool(%d);\n", (int)s->m_hasVertex0);
            b2Log("    shape.m_hasVertex3 = bool(%d);\n", (int)s->m_hasVertex3);
            break;
        }
        case b2Shape::e_polygon:
        {
            b2PolygonShape* s = (b2PolygonShape*)shape;
            b2Log("    b2PolygonShape shape;\n");
            b2Log("    b2Vec2 vs[%d];\n", b2_maxPolygonVertices);
            for (int32 i = 0; i < s->m_count; ++i)
                b2Log("    vs[%d].Set(%.15lef, %.15lef);\n", i, (double)s->m_vertices[i].x,
                      (double)s->m_vertices[i].y);
            b2Log("    shape.Set(vs, %d);\n", s->m_count);
            break;
        }
        case b2Shape::e_chain:
        {
            b2ChainShape* s = (b2ChainShape*)shape;
            b2Log("    b2ChainShape shape;\n");
            b2Log("    b2Vec2 vs[%d];\n", s->m_count);
            for (int32 i = 0; i < s->m_count; ++i)
                b2Log("    vs[%d].Set(%.15lef, %.15lef);\n", i, (double)s->m_vertices[i].x,
                      (double)s->m_vertices[i].y);
            b2Log("    shape.CreateChain(vs, %d);\n", s->m_count);
            b2Log("    shape.m_prevVertex.Set(%.15lef, %.15lef);\n", (double)s->m_prevVertex.x,
                  (double)s->m_prevVertex.y);
            b2Log("    shape.m_nextVertex.Set(%.15lef, %.15lef);\n", (double)s->m_nextVertex.x,
                  (double)s->m_nextVertex.y);
            b2Log("    shape.m_hasPrevVertex = bool(%d);\n", (int)s->m_hasPrevVertex);
            b2Log("    shape.m_hasNextVertex = bool(%d);\n", (int)s->m_hasNextVertex);
            break;
        }
        default:
            return;
    }

    b2Log("\n");
    b2Log("    fd.shape = &shape;\n");
    b2Log("\n");
    b2Log("    bodies[%d]->CreateFixture(&fd);\n", bodyIndex);
}
