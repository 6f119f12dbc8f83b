/*
 * Implements a rigid body: its pose, its mass, and the lists of fixtures, contacts and joints that
 * hang from it. Fixtures come from the world's block allocator and have broad-phase proxies only
 * while the body is active. Changes to fixtures, type or fixed rotation lead to ResetMassData,
 * which sums the shapes and lets settings found through a global hook override the result. The
 * transform places the body origin while the sweep follows the centre of mass, so code that moves
 * one must update the other. Several mutators return without effect while the world is locked.
 */
#include "Runtime/Physics2D/solver/b2Body.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
// Shared by the bodies of every world. While it is null, ResetMassData treats a body as having
// automatic mass.
b2BodyMassSettingsHook s_massSettingsHook = nullptr;

const float kMinAutoMass = 0.0001f;
const float kMaxAutoMass = 1000000.0f;
}

// Returns the previous hook so that a caller can put it back later.
b2BodyMassSettingsHook b2SetBodyMassSettingsHook(b2BodyMassSettingsHook hook)
{
    b2BodyMassSettingsHook previous = s_massSettingsHook;
    s_massSettingsHook = hook;
    return previous;
}

b2Body::b2Body(const b2BodyDef* bd, b2World* worldIn)
{
    flags = 0;
    if (bd->bullet)
        flags |= bulletFlag;
    if (bd->fixedRotation)
        flags |= fixedRotationFlag;
    if (bd->allowSleep)
        flags |= autoSleepFlag;
    if (bd->awake)
        flags |= awakeFlag;
    if (bd->active)
        flags |= activeFlag;

    world = worldIn;
    islandIndex = 0;

    xf.p = bd->position;
    xf.q.Set(bd->angle);

    // With no fixtures yet, the centre of mass coincides with the body origin.
    sweep.localCenter.SetZero();
    sweep.c0 = xf.p;
    sweep.c = xf.p;
    sweep.a0 = bd->angle;
    sweep.a = bd->angle;
    sweep.alpha0 = 0.0f;

    jointList = nullptr;
    contactList = nullptr;
    prev = nullptr;
    next = nullptr;

    linearVelocity = bd->linearVelocity;
    angularVelocity = bd->angularVelocity;
    linearDamping = bd->linearDamping;
    angularDamping = bd->angularDamping;
    gravityScale = bd->gravityScale;

    force.SetZero();
    torque = 0.0f;
    sleepTime = 0.0f;

    type = bd->type;
    if (type == b2_dynamicBody)
    {
        // A dynamic body starts with unit mass so that it responds to forces before a fixture
        // gives it a real one. An inverse mass of zero, as set for the other types, means
        // immovable by forces.
        mass = 1.0f;
        invMass = 1.0f;
    }
    else
    {
        mass = 0.0f;
        invMass = 0.0f;
    }
    I = 0.0f;
    invI = 0.0f;

    userData = bd->userData;
    fixtureList = nullptr;
    fixtureCount = 0;
}

b2Body::~b2Body()
{
    // Shapes are destroyed by b2World.
}

void b2Body::SetType(b2BodyType newType)
{
    if (world->IsLocked())
        return;
    if (type == newType)
        return;

    type = newType;
    // The new type has to be stored first, because ResetMassData branches on it.
    ResetMassData();

    if (type == b2_staticBody)
    {
        linearVelocity.SetZero();
        angularVelocity = 0.0f;
        // Making the start of the sweep equal to its end removes leftover motion, so the proxies
        // synchronized next cover only the resting pose.
        sweep.a0 = sweep.a;
        sweep.c0 = sweep.c;
        SynchronizeFixtures();
    }

    SetAwake(true);
    force.SetZero();
    torque = 0.0f;

    // The contacts the new type allows come back through the touched proxies.
    b2ContactLink* ce = contactList;
    while (ce)
    {
        b2ContactLink* ce0 = ce;
        // The next link is read before Destroy, which releases the contact that holds the current
        // one.
        ce = ce->next;
        world->contactManager.Destroy(ce0->contact);
    }
    contactList = nullptr;

    b2BroadPhase* broadPhase = &world->contactManager.broadPhase;
    for (b2Fixture* f = fixtureList; f; f = f->next)
    {
        // The proxies have not moved, so without this touch the broad phase would not report their
        // pairs again.
        for (int32 i = 0; i < f->proxyCount; ++i)
            broadPhase->TouchProxy(f->proxies[i].proxyId);
    }
}

b2Fixture* b2Body::CreateFixture(const b2FixtureDef* def, bool resetMass)
{
    if (world->IsLocked())
        return nullptr;

    b2BlockAllocator* allocator = &world->blockAllocator;
    // The memory is raw, hence the placement new. DestroyFixture must mirror it with an explicit
    // destructor call and a Free of the same size.
    void* memory = allocator->Allocate(sizeof(b2Fixture));
    b2Fixture* fixture = new (memory) b2Fixture;
    fixture->Create(allocator, this, def);

    // An inactive body gets no proxies here; SetActive creates them when the body is switched on.
    if (flags & activeFlag)
        fixture->CreateProxies(&world->contactManager.broadPhase, xf);

    fixture->next = fixtureList;
    fixtureList = fixture;
    ++fixtureCount;
    fixture->body = this;

    if (resetMass && fixture->density > 0.0f)
        ResetMassData();

    // The next step looks for the new fixture's contacts.
    world->flags |= b2World::newFixture;
    return fixture;
}

b2Fixture* b2Body::CreateFixture(const b2Shape* shape, float density)
{
    b2FixtureDef def;
    def.shape = shape;
    def.density = density;
    def.friction = 0.2f;
    def.restitution = 0.0f;
    def.userData = nullptr;
    def.isSensor = false;
    return CreateFixture(&def, true);
}

void b2Body::DestroyFixture(b2Fixture* fixture, bool resetMass)
{
    if (world->IsLocked())
        return;
    b2Assert(fixture->body == this);

    // Walking the address of each link lets the first fixture be unlinked like any other, without
    // a special case for the head.
    b2Fixture** node = &fixtureList;
    while (*node != nullptr)
    {
        if (*node == fixture)
        {
            *node = fixture->next;
            break;
        }
        node = &(*node)->next;
    }

    // Destroy the contacts of this fixture.
    b2ContactLink* edge = contactList;
    while (edge)
    {
        b2Contact* c = edge->contact;
        edge = edge->next;
        // This runs while the fixture is still intact, so no contact is left pointing at released
        // memory.
        if (c->fixtureA == fixture || c->fixtureB == fixture)
            world->contactManager.Destroy(c);
    }

    b2BlockAllocator* allocator = &world->blockAllocator;
    if (flags & activeFlag)
        fixture->DestroyProxies(&world->contactManager.broadPhase);

    fixture->Destroy(allocator);
    fixture->body = nullptr;
    fixture->next = nullptr;
    fixture->~b2Fixture();
    allocator->Free(fixture, sizeof(b2Fixture));

    --fixtureCount;

    if (resetMass)
        ResetMassData();
}

// Works in stages: sum the fixtures, settle the mass, shift the inertia to the centre of mass,
// apply explicit overrides, then move the centre. The order matters, since each stage reads what
// the one before it left.
void b2Body::ResetMassData()
{
    mass = 0.0f;
    invMass = 0.0f;
    I = 0.0f;
    invI = 0.0f;
    sweep.localCenter.SetZero();

    if (type == b2_staticBody || type == b2_kinematicBody)
    {
        // These types take the body origin as their centre, and their zero inverse mass and
        // inertia keep impulses from moving them.
        sweep.c0 = xf.p;
        sweep.c = xf.p;
        sweep.a0 = sweep.a;
        return;
    }

    b2Assert(type == b2_dynamicBody);

    float computedI = 0.0f;
    b2Vec2 localCenter = b2Vec2_zero;
    for (b2Fixture* f = fixtureList; f; f = f->next)
    {
        // A NaN density is not skipped.
        if (f->density == 0.0f || f->isSensor)
            continue;
        b2MassData md;
        f->shape->ComputeMass(&md, f->density);
        mass += md.mass;
        // Centres are summed weighted by mass and divided later: mass 1 at (0, 0) and mass 3 at
        // (4, 0) sum to (12, 0), and a quarter of that gives (3, 0).
        localCenter += md.mass * md.center;
        computedI += md.I;
        f->massData = md;
    }

    if (mass > 0.0f)
    {
        invMass = 1.0f / mass;
        localCenter *= invMass;
    }
    else
    {
        // Without a fixture that adds mass, the body gets mass 1, which avoids a division by zero.
        mass = 1.0f;
        invMass = 1.0f;
        localCenter.SetZero();
    }

    // A dynamic body without a component behaves as one with automatic mass:
    // clamped, with nothing to write back and no explicit settings.
    b2BodyMassSettings* settings =
        (userData != nullptr && s_massSettingsHook != nullptr) ? s_massSettingsHook(userData) : nullptr;
    bool useAutoMass = settings == nullptr || settings->GetUseAutoMass();
    if (useAutoMass)
    {
        // A sum of 0.00001 is raised to 0.0001, and one of 2000000 is lowered to 1000000.
        float clamped = mass < kMinAutoMass ? kMinAutoMass : b2Min(mass, kMaxAutoMass);
        mass = clamped;
        if (settings != nullptr)
            settings->SetAutoMassResult(clamped);
    }
    // Read after SetAutoMassResult, so the settings have already received the automatic mass when
    // they are asked for theirs.
    float componentMass = settings != nullptr ? settings->GetMass() : mass;

    if (flags & fixedRotationFlag)
    {
        mass = componentMass;
        invMass = 1.0f / mass;
        // Zero inverse inertia is what stops torques and contacts from turning the body.
        I = 0.0f;
        invI = 0.0f;
    }
    else
    {
        float m0 = mass;
        bool explicitInertia = settings != nullptr && settings->HasExplicitInertia();
        if (computedI > 0.0f)
        {
            // The shapes give inertia about the body origin; the parallel axis theorem moves it to
            // the centre of mass by subtracting mass times squared distance.
            computedI -= m0 * b2Dot(localCenter, localCenter);
            mass = componentMass;
            // Inertia grows in proportion to mass for a fixed shape: a fixture mass of 2 with a
            // component mass of 6 triples it.
            I = explicitInertia ? settings->GetExplicitInertia() : computedI * (componentMass / m0);
        }
        else
        {
            // With no inertia from the shapes, 1 stands in so that the inverse below stays finite.
            I = explicitInertia ? settings->GetExplicitInertia() : 1.0f;
            mass = componentMass;
        }
        invI = 1.0f / I;
        invMass = 1.0f / mass;
    }

    // Applied after the inertia shift, so an explicit centre moves the body's centre without
    // changing I.
    if (settings != nullptr && settings->HasExplicitCenterOfMass())
        localCenter = settings->GetExplicitCenterOfMass();

    // Move the centre of mass; the body origin keeps its velocity.
    b2Vec2 oldCenter = sweep.c;
    sweep.localCenter = localCenter;
    sweep.c0 = sweep.c = b2Mul(xf, sweep.localCenter);
    // A point offset from the origin moves at a different speed on a turning body. At 2 radians
    // per second, a centre shifted by (1, 0) gains (0, 2).
    linearVelocity += b2Cross(angularVelocity, sweep.c - oldCenter);

    if (settings != nullptr)
        settings->UpdateConstraints(false);
}

// Sets the mass directly, without asking the settings hook. The values last only until the next
// ResetMassData, for instance after a fixture is added with density.
void b2Body::SetMassData(const b2MassData* massData)
{
    if (world->IsLocked())
        return;
    if (type != b2_dynamicBody)
        return;

    invMass = 0.0f;
    I = 0.0f;
    invI = 0.0f;

    mass = massData->mass;
    if (mass <= 0.0f)
        mass = 1.0f;
    invMass = 1.0f / mass;

    if (massData->I > 0.0f && (flags & fixedRotationFlag) == 0)
    {
        // The caller gives inertia about the body origin, while the body stores it about the
        // centre of mass.
        I = massData->I - mass * b2Dot(massData->center, massData->center);
        invI = 1.0f / I;
    }

    b2Vec2 oldCenter = sweep.c;
    sweep.localCenter = massData->center;
    sweep.c0 = sweep.c = b2Mul(xf, sweep.localCenter);
    linearVelocity += b2Cross(angularVelocity, sweep.c - oldCenter);
}

bool b2Body::ShouldCollide(const b2Body* other) const
{
    // At least one body must be non-static.
    if (type == b2_staticBody && other->type == b2_staticBody)
        return false;

    for (b2JointLink* jn = jointList; jn; jn = jn->next)
    {
        // One joint that forbids collision is enough, even if another joint between the same two
        // bodies allows it.
        if (jn->other == other && jn->joint->collideConnected == false)
            return false;
    }
    return true;
}

// Teleports the body: velocities stay as they are, and no contact is sought along the way because
// both ends of the sweep get the new pose.
void b2Body::SetTransform(const b2Vec2& position, float angle)
{
    if (world->IsLocked())
        return;

    xf.q.Set(angle);
    xf.p = position;

    // The given position is that of the body origin, so the centre has to be derived through the
    // new transform.
    sweep.c = b2Mul(xf, sweep.localCenter);
    sweep.a = angle;
    sweep.c0 = sweep.c;
    sweep.a0 = angle;

    b2BroadPhase* broadPhase = &world->contactManager.broadPhase;
    for (b2Fixture* f = fixtureList; f; f = f->next)
        f->Synchronize(broadPhase, xf, xf);
}

void b2Body::SynchronizeFixtures()
{
    b2Transform xf1;
    xf1.q.Set(sweep.a0);
    // Rebuilds the origin's pose at the start of the step by stepping back from the old centre
    // along the rotated local centre. Given both poses, each fixture can cover the whole motion.
    xf1.p = sweep.c0 - b2Mul(xf1.q, sweep.localCenter);

    b2BroadPhase* broadPhase = &world->contactManager.broadPhase;
    for (b2Fixture* f = fixtureList; f; f = f->next)
        f->Synchronize(broadPhase, xf1, xf);
}

void b2Body::SetActive(bool flag)
{
    // Keeps proxies from being created or destroyed twice, as they must exist exactly while the
    // flag is set.
    if (flag == IsActive())
        return;

    if (flag)
    {
        flags |= activeFlag;
        // Contacts are created at the next step.
        b2BroadPhase* broadPhase = &world->contactManager.broadPhase;
        for (b2Fixture* f = fixtureList; f; f = f->next)
            f->CreateProxies(broadPhase, xf);
    }
    else
    {
        flags &= ~activeFlag;
        b2BroadPhase* broadPhase = &world->contactManager.broadPhase;
        for (b2Fixture* f = fixtureList; f; f = f->next)
            f->DestroyProxies(broadPhase);

        b2ContactLink* ce = contactList;
        while (ce)
        {
            b2ContactLink* ce0 = ce;
            ce = ce->next;
            world->contactManager.Destroy(ce0->contact);
        }
        contactList = nullptr;
    }
}

void b2Body::SetFixedRotation(bool flag)
{
    bool status = (flags & fixedRotationFlag) != 0;
    if (status == flag)
        return;

    if (flag)
        flags |= fixedRotationFlag;
    else
        flags &= ~fixedRotationFlag;

    // Spin is dropped when the lock is released as well as when it is set. The mass data must
    // follow, because the flag decides whether inertia is zero.
    angularVelocity = 0.0f;
    ResetMassData();
}

// Logs C++ source that would recreate the body. The index comes from islandIndex, so the caller
// must have numbered the bodies beforehand.
void b2Body::Dump()
{
    int32 bodyIndex = islandIndex;

    b2Log("{\n");
    b2Log("  b2BodyDef bd;\n");
    b2Log("  bd.type = b2BodyType(%d);\n", (int)type);
    // The f after %.15le is literal text, which makes each printed number a float literal.
    b2Log("  bd.position.Set(%.15lef, %.15lef);\n", (double)xf.p.x, (double)xf.p.y);
    b2Log("  bd.angle = %.15lef;\n", (double)sweep.a);
    b2Log("  bd.linearVelocity.Set(%.15lef, %.15lef);\n", (double)linearVelocity.x, (double)linearVelocity.y);
    b2Log("  bd.angularVelocity = %.15lef;\n", (double)angularVelocity);
    b2Log("  bd.linearDamping = %.15lef;\n", (double)linearDamping);
    b2Log("  bd.angularDamping = %.15lef;\n", (double)angularDamping);
    // The mask prints the raw bit value rather than 0 or 1; the bool cast in the logged code turns
    // any nonzero value into true.
    b2Log("  bd.allowSleep = bool(%d);\n", (int)(flags & autoSleepFlag));
    b2Log("  bd.awake = bool(%d);\n", (int)(flags & awakeFlag));
    b2Log("  bd.fixedRotation = bool(%d);\n", (int)(flags & fixedRotationFlag));
    b2Log("  bd.bullet = bool(%d);\n", (int)(flags & bulletFlag));
    b2Log("  bd.active = bool(%d);\n", (int)(flags & activeFlag));
    b2Log("  bd.gravityScale = %.15lef;\n", (double)gravityScale);
    b2Log("  bodies[%d] = m_world->CreateBody(&bd);\n", islandIndex);
    b2Log("\n");
    for (b2Fixture* f = fixtureList; f; f = f->next)
    {
        b2Log("  {\n");
        f->Dump(bodyIndex);
        b2Log("  }\n");
    }
    b2Log("}\n");
}
