/*
 * Owns the bodies, joints and contacts and moves them forward in time. Step finds and updates
 * contacts, lets Solve run the awake islands over the whole step, then lets SolveTOI replay the
 * rest of the step for bullet contacts that would otherwise tunnel, and finally updates contacts
 * at the new positions. Bodies and joints sit in doubly linked world lists, while joint and
 * contact links form the graph from which islands are grown. The locked flag is up during most of
 * Step, and creating or destroying bodies and joints is refused while it is. Both solvers share
 * the islandFlag marks, so each must reset them before or after use.
 */
#include "Runtime/Physics2D/solver/b2World.h"

#include <new>

#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2ChainShape.h"
#include "Runtime/Physics2D/solver/b2CircleShape.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Draw.h"
#include "Runtime/Physics2D/solver/b2EdgeShape.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2GearJoint.h"
#include "Runtime/Physics2D/solver/b2Island.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2PulleyJoint.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2TimeOfImpact.h"
#include "Runtime/Physics2D/solver/b2Timer.h"

namespace
{
// Marks the contacts between two bodies for a new collision check, which later decides whether
// they stay. Walking one body's list is enough, as a contact is linked from both of its bodies.
void FlagContactsBetween(b2Body* bodyA, b2Body* bodyB)
{
    for (b2ContactLink* edge = bodyB->contactList; edge; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}

// Adapts the broad phase's box query to a b2QueryCallback.
struct b2WorldQueryWrapper
{
    bool QueryCallback(int32 proxyId)
    {
        b2ChildProxy* proxy = (b2ChildProxy*)broadPhase->GetUserData(proxyId);
        // The callback's answer goes straight back to the broad phase, where false ends the query.
        return callback->ReportFixture(proxy->fixture);
    }

    const b2BroadPhase* broadPhase;
    b2QueryCallback* callback;
};

// Adapts the broad phase's ray cast to a b2RayCastCallback.
struct b2WorldRayCastWrapper
{
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId)
    {
        void* userData = broadPhase->GetUserData(proxyId);
        b2ChildProxy* proxy = (b2ChildProxy*)userData;
        b2Fixture* fixture = proxy->fixture;
        int32 index = proxy->childIndex;
        b2RayCastOutput output;
        bool hit = fixture->RayCast(&output, input, index);

        if (hit)
        {
            float fraction = output.fraction;
            // The hit point is interpolated along the segment: from (0, 0) to (10, 0), a fraction
            // of 0.3 gives (3, 0).
            b2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }

        // A box hit without a shape hit returns the current length unchanged, so the ray goes on
        // unclipped.
        return input.maxFraction;
    }

    const b2BroadPhase* broadPhase;
    b2RayCastCallback* callback;
};
}

b2World::b2World(const b2Vec2& gravityIn)
{
    destructionListener = nullptr;
    debugDraw = nullptr;

    bodyList = nullptr;
    jointList = nullptr;

    bodyCount = 0;
    jointCount = 0;

    warmStarting = true;
    continuousPhysics = true;
    subStepping = false;

    stepComplete = true;

    allowSleep = true;
    gravity = gravityIn;

    flags = clearForces;

    // With no previous step, Step gets a dtRatio of zero, so the first step's warm start begins
    // from zero impulses.
    inv_dt0 = 0.0f;

    // Contacts are allocated from the world's own block allocator, so this must be set before any
    // contact is made.
    contactManager.allocator = &blockAllocator;
}

b2World::~b2World()
{
    // Some shapes own memory of their own; the block allocator frees the rest.
    b2Body* b = bodyList;
    while (b)
    {
        b2Body* bNext = b->next;

        b2Fixture* f = b->fixtureList;
        while (f)
        {
            b2Fixture* fNext = f->next;
            // The proxies are not taken out of the broad phase one by one, as it goes away with
            // the world; the count is zeroed to mark them as gone before the shape is destroyed.
            f->proxyCount = 0;
            f->Destroy(&blockAllocator);
            f = fNext;
        }

        b = bNext;
    }
}

// Builds the body in block-allocated memory and puts it at the head of the list, so the newest
// body comes first in the loops below. Returns null while the world is locked, which callers such
// as contact listeners have to expect.
b2Body* b2World::CreateBody(const b2BodyDef* def)
{
    if (IsLocked())
        return nullptr;

    void* mem = blockAllocator.Allocate(sizeof(b2Body));
    b2Body* b = new (mem) b2Body(def, this);

    b->prev = nullptr;
    b->next = bodyList;
    if (bodyList)
        bodyList->prev = b;
    bodyList = b;
    ++bodyCount;

    return b;
}

// Tears down what depends on the body before the body itself: joints, contacts, fixtures, then its
// list entry and memory. Does nothing while the world is locked. The listener hears of joints and
// fixtures destroyed here, while they are still alive.
void b2World::DestroyBody(b2Body* b)
{
    b2Assert(bodyCount > 0);
    if (IsLocked())
        return;

    // Delete the attached joints.
    b2JointLink* je = b->jointList;
    while (je)
    {
        b2JointLink* je0 = je;
        // The link is stored inside the joint, so the next pointer must be read before
        // DestroyJoint frees it.
        je = je->next;

        if (destructionListener)
            destructionListener->JointDestroyed(je0->joint);

        DestroyJoint(je0->joint);

        b->jointList = je;
    }
    b->jointList = nullptr;

    // Delete the attached contacts.
    b2ContactLink* ce = b->contactList;
    while (ce)
    {
        b2ContactLink* ce0 = ce;
        ce = ce->next;
        contactManager.Destroy(ce0->contact);
    }
    b->contactList = nullptr;

    // Delete the attached fixtures. This destroys the broad-phase proxies.
    b2Fixture* f = b->fixtureList;
    while (f)
    {
        b2Fixture* f0 = f;
        f = f->next;

        if (destructionListener)
            destructionListener->FixtureDestroyed(f0);

        // Proxies go first, so the broad phase is never left pointing at a freed fixture; then the
        // shape, the fixture's destructor and its memory.
        f0->DestroyProxies(&contactManager.broadPhase);
        f0->Destroy(&blockAllocator);
        f0->~b2Fixture();
        blockAllocator.Free(f0, sizeof(b2Fixture));

        // The list is kept valid after each fixture, so a listener that looks at the body sees
        // just the fixtures that remain.
        b->fixtureList = f;
        b->fixtureCount -= 1;
    }
    b->fixtureList = nullptr;
    b->fixtureCount = 0;

    // Remove the world body list.
    if (b->prev)
        b->prev->next = b->next;
    if (b->next)
        b->next->prev = b->prev;
    if (b == bodyList)
        bodyList = b->next;

    --bodyCount;
    b->~b2Body();
    blockAllocator.Free(b, sizeof(b2Body));
}

// Creates the joint and links it into three lists: the world's and one for each body. Returns null
// when the world is locked or when b2Joint::Create yields nothing.
b2Joint* b2World::CreateJoint(const b2JointDef* def)
{
    if (IsLocked())
        return nullptr;

    b2Joint* j = b2Joint::Create(def, &blockAllocator);
    if (j == nullptr)
        return nullptr;

    // Connect to the world list.
    j->prev = nullptr;
    j->next = jointList;
    if (jointList)
        jointList->prev = j;
    jointList = j;
    ++jointCount;

    // Connect to the bodies' doubly linked lists.
    j->linkA.joint = j;
    // Each body's link names the opposite body, which is how Solve walks from one body to the next
    // through a joint.
    j->linkA.other = j->bodyB;
    j->linkA.prev = nullptr;
    j->linkA.next = j->bodyA->jointList;
    if (j->bodyA->jointList)
        j->bodyA->jointList->prev = &j->linkA;
    j->bodyA->jointList = &j->linkA;

    j->linkB.joint = j;
    j->linkB.other = j->bodyA;
    j->linkB.prev = nullptr;
    j->linkB.next = j->bodyB->jointList;
    if (j->bodyB->jointList)
        j->bodyB->jointList->prev = &j->linkB;
    j->bodyB->jointList = &j->linkB;

    // A joint that disables collision removes the bodies' contacts at the next
    // pass. The joint's own bodies: a gear takes them from its two joints.
    if (def->collideConnected == false)
        FlagContactsBetween(j->bodyA, j->bodyB);

    // The bodies are not woken.
    return j;
}

// Unlinks the joint from the world and both bodies, then frees it. Does nothing while the world is
// locked. In debug builds a gear joint that still refers to j trips an assert.
void b2World::DestroyJoint(b2Joint* j)
{
    if (IsLocked())
        return;

    // Read now because the joint is freed before the value is used at the end.
    bool collideConnected = j->collideConnected;

#ifndef NDEBUG
    // A gear joint reads its two joints while it lives: it must go first.
    for (b2Joint* other = jointList; other; other = other->next)
    {
        if (other->type == gearJoint)
        {
            b2GearJoint* gear = static_cast<b2GearJoint*>(other);
            b2Assert(gear->joint1 != j && gear->joint2 != j);
        }
    }
#endif

    // Remove from the doubly linked list.
    if (j->prev)
        j->prev->next = j->next;
    if (j->next)
        j->next->prev = j->prev;
    if (j == jointList)
        jointList = j->next;

    // Disconnect from the island graph.
    b2Body* bodyA = j->bodyA;
    b2Body* bodyB = j->bodyB;

    // The bodies may have been at rest because of this joint, so they are woken to react to its
    // loss.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    // Remove from body A.
    if (j->linkA.prev)
        j->linkA.prev->next = j->linkA.next;
    if (j->linkA.next)
        j->linkA.next->prev = j->linkA.prev;
    if (&j->linkA == bodyA->jointList)
        bodyA->jointList = j->linkA.next;
    j->linkA.prev = nullptr;
    j->linkA.next = nullptr;

    // Remove from body B.
    if (j->linkB.prev)
        j->linkB.prev->next = j->linkB.next;
    if (j->linkB.next)
        j->linkB.next->prev = j->linkB.prev;
    if (&j->linkB == bodyB->jointList)
        bodyB->jointList = j->linkB.next;
    j->linkB.prev = nullptr;
    j->linkB.next = nullptr;

    b2Joint::Destroy(j, &blockAllocator);

    b2Assert(jointCount > 0);
    --jointCount;

    // The bodies' contacts are filtered again: they may collide now.
    if (collideConnected == false)
        FlagContactsBetween(bodyA, bodyB);
}

// Switching sleep off wakes the bodies at once, since those already asleep would otherwise stay
// so; switching it on changes no body until the solver next considers sleep.
void b2World::SetAllowSleeping(bool flag)
{
    if (flag == allowSleep)
        return;

    allowSleep = flag;
    if (allowSleep == false)
    {
        for (b2Body* b = bodyList; b; b = b->next)
            b->SetAwake(true);
    }
}

// Splits the awake part of the world into islands and solves them one at a time. An island is the
// set of bodies joined by touching, enabled, non-sensor contacts or by joints, so islands share no
// moving body and can be solved independently. Afterwards the moved fixtures are handed to the
// broad phase.
void b2World::Solve(const b2TimeStep& step)
{
    profile.solveInit = 0.0f;
    profile.solveVelocity = 0.0f;
    profile.solvePosition = 0.0f;

    b2Island island(bodyCount, contactManager.contactCount, jointCount, &stackAllocator,
                    contactManager.contactListener);

    // Clear all the island flags.
    for (b2Body* b = bodyList; b; b = b->next)
        b->flags &= ~b2Body::islandFlag;
    for (b2Contact* c = contactManager.contactList; c; c = c->next)
        c->flags &= ~b2Contact::islandFlag;
    for (b2Joint* j = jointList; j; j = j->next)
        j->islandFlag = false;

    // Build and simulate all awake islands.
    int32 stackSize = bodyCount;
    // One slot per body suffices: a body is marked when it is pushed, so it enters the stack at
    // most once per island, and static marks are cleared when the stack is empty.
    b2Body** stack = (b2Body**)stackAllocator.Allocate(stackSize * (int32)sizeof(b2Body*));
    for (b2Body* seed = bodyList; seed; seed = seed->next)
    {
        if (seed->flags & b2Body::islandFlag)
            continue;
        if (seed->IsAwake() == false || seed->IsActive() == false)
            continue;
        // The seed can be dynamic or kinematic.
        if (seed->type == b2_staticBody)
            continue;

        island.Clear();
        int32 stackCount = 0;
        stack[stackCount++] = seed;
        // Marked at the push rather than the pop, or two neighbours could both push the same body.
        seed->flags |= b2Body::islandFlag;

        // Depth-first search on the constraint graph.
        while (stackCount > 0)
        {
            b2Body* b = stack[--stackCount];
            b2Assert(b->IsActive() == true);
            island.Add(b);

            // Make sure the body is awake.
            b->SetAwake(true);

            // Islands do not grow through static bodies.
            if (b->type == b2_staticBody)
                continue;

            for (b2ContactLink* ce = b->contactList; ce; ce = ce->next)
            {
                b2Contact* contact = ce->contact;

                if (contact->flags & b2Contact::islandFlag)
                    continue;
                if (contact->IsEnabled() == false || contact->IsTouching() == false)
                    continue;
                if (contact->fixtureA->isSensor || contact->fixtureB->isSensor)
                    continue;

                // The contact is added even if its other body is already in the island, since
                // loops in the graph carry constraints too.
                island.Add(contact);
                contact->flags |= b2Contact::islandFlag;

                b2Body* other = ce->other;
                if (other->flags & b2Body::islandFlag)
                    continue;

                b2Assert(stackCount < stackSize);
                stack[stackCount++] = other;
                other->flags |= b2Body::islandFlag;
            }

            for (b2JointLink* je = b->jointList; je; je = je->next)
            {
                if (je->joint->islandFlag == true)
                    continue;

                b2Body* other = je->other;
                // A joint to an inactive body is left out altogether, as that body is not
                // simulated.
                if (other->IsActive() == false)
                    continue;

                island.Add(je->joint);
                je->joint->islandFlag = true;

                if (other->flags & b2Body::islandFlag)
                    continue;

                b2Assert(stackCount < stackSize);
                stack[stackCount++] = other;
                other->flags |= b2Body::islandFlag;
            }
        }

        b2Profile islandProfile;
        island.Solve(&islandProfile, step, gravity, allowSleep);
        profile.solveInit += islandProfile.solveInit;
        profile.solveVelocity += islandProfile.solveVelocity;
        profile.solvePosition += islandProfile.solvePosition;

        // Allow static bodies to take part in other islands.
        for (int32 i = 0; i < island.bodyCount; ++i)
        {
            // For example, two separate stacks on one floor form two islands, and both need the
            // floor; without the reset the second would lack it. Moving bodies keep the mark,
            // which the fixture pass below reads.
            b2Body* b = island.bodies[i];
            if (b->type == b2_staticBody)
                b->flags &= ~b2Body::islandFlag;
        }
    }

    // The stack allocator releases in reverse order, so this block must go before the island,
    // whose own storage was taken earlier and is released at the end of the function.
    stackAllocator.Free(stack);

    {
        b2Timer timer;
        // Synchronise fixtures and check for out-of-range bodies.
        for (b2Body* b = bodyList; b; b = b->GetNext())
        {
            // A body that was not in an island did not move.
            if ((b->flags & b2Body::islandFlag) == 0)
                continue;
            if (b->type == b2_staticBody)
                continue;
            // Must come before the search for new contacts, which works on the proxies' updated
            // boxes.
            b->SynchronizeFixtures();
        }

        // Look for new contacts.
        contactManager.FindNewContacts();
        profile.broadphase = timer.GetMilliseconds();
    }
}

// Handles impacts inside the step in order of time. It repeatedly picks the earliest impact among
// contacts with a bullet, moves the two bodies there, solves a small island for the remaining time
// and searches again. Positions from Solve are the sweeps' end points, so a body without an event
// simply keeps them.
void b2World::SolveTOI(const b2TimeStep& step)
{
    b2Island island(2 * b2_maxTOIContacts, b2_maxTOIContacts, 0, &stackAllocator, contactManager.contactListener);

    // When a sub-stepped step is being resumed, the sweeps and cached impact times from the last
    // call are still needed and must not be reset.
    if (stepComplete)
    {
        for (b2Body* b = bodyList; b; b = b->next)
        {
            b->flags &= ~b2Body::islandFlag;
            b->sweep.alpha0 = 0.0f;
        }

        for (b2Contact* c = contactManager.contactList; c; c = c->next)
        {
            // Invalidate the TOI.
            c->flags &= ~(b2Contact::toiFlag | b2Contact::islandFlag);
            c->toiCount = 0;
            c->toi = 1.0f;
        }
    }

    // Find TOI events and solve them.
    for (;;)
    {
        // Find the first TOI.
        b2Contact* minContact = nullptr;
        float minAlpha = 1.0f;

        for (b2Contact* c = contactManager.contactList; c; c = c->next)
        {
            // This also passes over contacts that were disabled below because their event proved
            // not solid.
            if (c->IsEnabled() == false)
                continue;

            // Prevent excessive sub-stepping.
            if (c->toiCount > b2_maxSubSteps)
                continue;

            float alpha = 1.0f;
            if (c->flags & b2Contact::toiFlag)
            {
                // This contact has a valid cached TOI.
                alpha = c->toi;
            }
            else
            {
                b2Fixture* fA = c->fixtureA;
                b2Fixture* fB = c->fixtureB;

                if (fA->IsSensor() || fB->IsSensor())
                    continue;

                b2Body* bA = fA->body;
                b2Body* bB = fB->body;

                b2BodyType typeA = bA->type;
                b2BodyType typeB = bB->type;

                bool activeA = bA->IsAwake() && typeA != b2_staticBody;
                bool activeB = bB->IsAwake() && typeB != b2_staticBody;

                // At least one body must be awake and not static.
                if (activeA == false && activeB == false)
                    continue;

                // Only contacts with a bullet body take part.
                if (bA->IsBullet() == false && bB->IsBullet() == false)
                    continue;

                // Put the sweeps onto the same time interval.
                float alpha0 = bA->sweep.alpha0;
                // Sweeps can start at different fractions if one body was already advanced by an
                // earlier event. The one behind is brought forward, as the impact search needs
                // both to start at the same time.
                if (bA->sweep.alpha0 < bB->sweep.alpha0)
                {
                    alpha0 = bB->sweep.alpha0;
                    bA->sweep.Advance(alpha0);
                }
                else if (bB->sweep.alpha0 < bA->sweep.alpha0)
                {
                    alpha0 = bA->sweep.alpha0;
                    bB->sweep.Advance(alpha0);
                }

                b2Assert(alpha0 < 1.0f);

                int32 indexA = c->indexA;
                int32 indexB = c->indexB;

                // Compute the time of impact in interval [0, minTOI].
                b2TOIInput input;
                input.proxyA.Set(fA->GetShape(), indexA);
                input.proxyB.Set(fB->GetShape(), indexB);
                input.sweepA = bA->sweep;
                input.sweepB = bB->sweep;
                input.tMax = 1.0f;

                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);

                // Beta is the fraction of the remaining portion of the step.
                float beta = output.t;
                // Converts a fraction of what remains into a fraction of the whole step: with
                // alpha0 = 0.25 and beta = 0.5, alpha is 0.25 + 0.75 * 0.5 = 0.625. Any other
                // outcome counts as no event.
                if (output.state == b2TOIOutput::e_touching)
                    alpha = b2Min(alpha0 + (1.0f - alpha0) * beta, 1.0f);
                else
                    alpha = 1.0f;

                // Kept until toiFlag is cleared, so later rounds recompute just the contacts whose
                // bodies were displaced.
                c->toi = alpha;
                c->flags |= b2Contact::toiFlag;
            }

            if (alpha < minAlpha)
            {
                // This is the minimum TOI found so far.
                minContact = c;
                minAlpha = alpha;
            }
        }

        // An impact within rounding distance of the end is ignored, which also keeps the
        // sub-step's dt above zero for the division below.
        if (minContact == nullptr || 1.0f - 10.0f * b2_floatEpsilon < minAlpha)
        {
            // No more TOI events. Done!
            stepComplete = true;
            break;
        }

        // Advance the bodies to the TOI.
        b2Fixture* fA = minContact->fixtureA;
        b2Fixture* fB = minContact->fixtureB;
        b2Body* bA = fA->body;
        b2Body* bB = fB->body;

        // Taken before the advance, so that the bodies can be put back if the contact turns out
        // not to be solid.
        b2Sweep backup1 = bA->sweep;
        b2Sweep backup2 = bB->sweep;

        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        // The TOI contact likely has some new contact points.
        minContact->Update(contactManager.contactListener);
        minContact->flags &= ~b2Contact::toiFlag;
        ++minContact->toiCount;

        // Is the contact solid?
        if (minContact->IsEnabled() == false || minContact->IsTouching() == false)
        {
            // Restore the sweeps.
            minContact->SetEnabled(false);
            // Undoes the advance, transforms included. The contact stays disabled so that the next
            // round does not pick the same event again and loop on it.
            bA->sweep = backup1;
            bB->sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);

        // Build the island.
        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);

        bA->flags |= b2Body::islandFlag;
        bB->flags |= b2Body::islandFlag;
        minContact->flags |= b2Contact::islandFlag;

        // Get contacts on body A and body B.
        b2Body* bodies[2] = {bA, bB};
        // Pulls in the direct neighbours of the two bodies and goes no further; contacts of those
        // neighbours are not followed.
        for (int32 i = 0; i < 2; ++i)
        {
            b2Body* body = bodies[i];
            if (body->type != b2_dynamicBody)
                continue;

            for (b2ContactLink* ce = body->contactList; ce; ce = ce->next)
            {
                // The island has fixed room, and contacts beyond it are left out of this sub-step
                // rather than overflowing the arrays.
                if (island.bodyCount == island.bodyCapacity)
                    break;
                if (island.contactCount == island.contactCapacity)
                    break;

                b2Contact* contact = ce->contact;

                // Has this contact already been added to the island?
                if (contact->flags & b2Contact::islandFlag)
                    continue;

                // Only add static, kinematic, or bullet bodies.
                b2Body* other = ce->other;
                // Two ordinary dynamic bodies are not solved against each other here; one of them
                // must be a bullet.
                if (other->type == b2_dynamicBody && body->IsBullet() == false && other->IsBullet() == false)
                    continue;

                // Skip sensors.
                if (contact->fixtureA->isSensor || contact->fixtureB->isSensor)
                    continue;

                // Tentatively advance the body to the TOI.
                b2Sweep backup = other->sweep;
                // A body already in the island has been moved to the impact time, so its backup
                // equals its present sweep and restoring it below changes nothing.
                if ((other->flags & b2Body::islandFlag) == 0)
                    other->Advance(minAlpha);

                // Update the contact points.
                contact->Update(contactManager.contactListener);

                // Was the contact disabled by the user, or is it not touching?
                if (contact->IsEnabled() == false || contact->IsTouching() == false)
                {
                    other->sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }

                // Add the contact to the island.
                contact->flags |= b2Contact::islandFlag;
                island.Add(contact);

                // Has the other body already been added to the island?
                if (other->flags & b2Body::islandFlag)
                    continue;

                // Add the other body to the island.
                other->flags |= b2Body::islandFlag;

                if (other->type != b2_staticBody)
                    other->SetAwake(true);

                island.Add(other);
            }
        }

        b2TimeStep subStep;
        // Covers what is left after the impact: at minAlpha = 0.25 a step of 0.02 leaves 0.015.
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        // The impulses from the full step belong to other positions and another duration, so the
        // sub-step starts without them.
        subStep.warmStarting = false;
        island.SolveTOI(subStep, bA->islandIndex, bB->islandIndex);

        // Reset the island flags and synchronise the broad phase proxies.
        for (int32 i = 0; i < island.bodyCount; ++i)
        {
            b2Body* body = island.bodies[i];
            body->flags &= ~b2Body::islandFlag;

            // The island mark is cleared for all bodies in the island, but fixtures and cached
            // impact times are refreshed for the dynamic ones alone.
            if (body->type != b2_dynamicBody)
                continue;

            body->SynchronizeFixtures();

            // Invalidate all contact TOIs on this displaced body.
            for (b2ContactLink* ce = body->contactList; ce; ce = ce->next)
                ce->contact->flags &= ~(b2Contact::toiFlag | b2Contact::islandFlag);
        }

        // Commit fixture proxy movements to the broad phase so that new contacts
        // are created. Also, some contacts can be destroyed.
        contactManager.FindNewContacts();

        if (subStepping)
        {
            // Ends after a single event and remembers that the step is unfinished: the next Step
            // then skips Solve and continues from here, until no event is left and stepComplete
            // returns to true.
            stepComplete = false;
            break;
        }
    }
}

// Advances the world by dt. A dt of zero or less skips both solvers but still updates contacts.
// The phases depend on their order: contacts before Solve, Solve before SolveTOI, which needs its
// sweeps, and force clearing after both.
void b2World::Step(float dt, int32 velocityIterations, int32 positionIterations)
{
    // A world whose bodies are all static (the manager's ground body, say),
    // without joints or contacts, has nothing to collide, solve or sweep: the
    // step leaves what the full one leaves there (the new-fixture search done,
    // the bodies' island marks, sweeps and forces reset as the solver and the
    // sweep reset them, the time step kept for the next step's ratio, a
    // complete sub-step state) and its phases, which have nothing to do, are
    // timed as taking no time, without reading the clock nine times.
    bool nothingMoves = jointList == nullptr && contactManager.contactList == nullptr;
    // Stops at the first body that is not static. A world with no bodies also counts as having
    // nothing to move.
    for (b2Body* b = bodyList; b && nothingMoves; b = b->next)
        nothingMoves = b->type == b2_staticBody;
    if (nothingMoves)
    {
        if (flags & newFixture)
        {
            contactManager.FindNewContacts();
            flags &= ~newFixture;
        }
        profile.collide = 0.0f;
        if (stepComplete && dt > 0.0f)
        {
            for (b2Body* b = bodyList; b; b = b->next)
                b->flags &= ~b2Body::islandFlag;
            // Solve's search for new contacts: static proxies make none.
            contactManager.FindNewContacts();
            profile.solveInit = profile.solveVelocity = profile.solvePosition = 0.0f;
            profile.broadphase = 0.0f;
            profile.solve = 0.0f;
        }
        if (continuousPhysics && dt > 0.0f)
        {
            if (stepComplete)
            {
                for (b2Body* b = bodyList; b; b = b->next)
                {
                    b->flags &= ~b2Body::islandFlag;
                    b->sweep.alpha0 = 0.0f;
                }
            }
            stepComplete = true;
            profile.solveTOI = 0.0f;
        }
        // Guarded so that a zero dt neither divides by zero nor wipes out the last real step
        // length.
        if (dt > 0.0f)
            inv_dt0 = 1.0f / dt;
        if (flags & clearForces)
            ClearForces();
        profile.step = 0.0f;
        return;
    }

    b2Timer stepTimer;

    // A fixture was added: find its contacts.
    if (flags & newFixture)
    {
        contactManager.FindNewContacts();
        flags &= ~newFixture;
    }

    // From here until the end, callbacks cannot create or destroy bodies and joints, whose lists
    // and links are being walked.
    flags |= locked;

    b2TimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    if (dt > 0.0f)
        step.inv_dt = 1.0f / dt;
    else
        step.inv_dt = 0.0f;

    // Scales stored impulses to the new duration: after a step of 0.02, inv_dt0 is 50, so a step
    // of 0.01 gives 0.5.
    step.dtRatio = inv_dt0 * dt;

    step.warmStarting = warmStarting;

    // New and re-filtered contacts get their first update.
    {
        b2Timer timer;
        contactManager.Collide(true);
        profile.collide = timer.GetMilliseconds();
    }

    // Integrate velocities, solve velocity constraints, and integrate positions.
    if (stepComplete && step.dt > 0.0f)
    {
        b2Timer timer;
        Solve(step);
        profile.solve = timer.GetMilliseconds();
    }

    // Handle TOI events.
    if (continuousPhysics && step.dt > 0.0f)
    {
        b2Timer timer;
        SolveTOI(step);
        profile.solveTOI = timer.GetMilliseconds();
    }

    // A zero-length step leaves the old value, so the next real step still scales against the last
    // real one.
    if (step.dt > 0.0f)
        inv_dt0 = step.inv_dt;

    if (flags & clearForces)
        ClearForces();

    // Sensor contacts between resting bodies are skipped by the contact pass:
    // refresh them here.
    for (b2Contact* c = contactManager.contactList; c; c = c->next)
    {
        // If either body is awake and not static, the contact is left to the regular pass.
        if (c->IsEnabled() == false)
            continue;
        b2Body* bodyA = c->fixtureA->body;
        b2Body* bodyB = c->fixtureB->body;
        if (bodyA->IsAwake() && bodyA->type != b2_staticBody)
            continue;
        if (bodyB->IsAwake() && bodyB->type != b2_staticBody)
            continue;
        if (c->fixtureA->isSensor || c->fixtureB->isSensor)
            c->Update(contactManager.contactListener);
    }

    // Update contacts at the new positions.
    {
        b2Timer timer;
        contactManager.Collide(false);
        // Added to the time of the first contact pass, so collide covers both.
        profile.collide += timer.GetMilliseconds();
    }

    profile.step = stepTimer.GetMilliseconds();

    flags &= ~locked;
}

void b2World::ClearForces()
{
    // Forces are sums that last until cleared. With the clearForces flag off, they keep acting on
    // following steps and the caller has to call this.
    for (b2Body* body = bodyList; body; body = body->GetNext())
    {
        body->force.SetZero();
        body->torque = 0.0f;
    }
}

// Reports fixtures whose broad-phase boxes overlap aabb. The shapes themselves are not tested, so
// a reported fixture may still lie outside the box.
void b2World::QueryAABB(b2QueryCallback* callback, const b2AABB& aabb) const
{
    b2WorldQueryWrapper wrapper;
    wrapper.broadPhase = &contactManager.broadPhase;
    wrapper.callback = callback;
    contactManager.broadPhase.Query(&wrapper, aabb);
}

// Casts the segment from point1 to point2. Unlike the box query, the wrapper tests the exact shape
// before reporting, and the callback's returned fraction steers how far the ray goes on. Hits need
// not arrive in order of distance.
void b2World::RayCast(b2RayCastCallback* callback, const b2Vec2& point1, const b2Vec2& point2) const
{
    b2WorldRayCastWrapper wrapper;
    wrapper.broadPhase = &contactManager.broadPhase;
    wrapper.callback = callback;
    b2RayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    contactManager.broadPhase.RayCast(&wrapper, input);
}

int32 b2World::GetProxyCount() const
{
    return contactManager.broadPhase.GetProxyCount();
}

int32 b2World::GetTreeHeight() const
{
    return contactManager.broadPhase.GetTreeHeight();
}

int32 b2World::GetTreeBalance() const
{
    return contactManager.broadPhase.GetTreeBalance();
}

float b2World::GetTreeQuality() const
{
    return contactManager.broadPhase.GetTreeQuality();
}

// Moves the coordinate origin without changing the scene: with newOrigin (100, 0), a body at (103,
// 2) ends up at (3, 2). Does nothing while locked.
void b2World::ShiftOrigin(const b2Vec2& newOrigin)
{
    if (IsLocked())
        return;

    for (b2Body* b = bodyList; b; b = b->next)
    {
        // The transform and both sweep ends have to shift together; a missed one would look like a
        // huge movement in the next step.
        b->xf.p -= newOrigin;
        b->sweep.c0 -= newOrigin;
        b->sweep.c -= newOrigin;
    }

    for (b2Joint* j = jointList; j; j = j->next)
        j->ShiftOrigin(newOrigin);

    // The boxes are shifted as well, or queries and pair tests would use the old coordinates.
    contactManager.broadPhase.ShiftOrigin(newOrigin);
}

namespace
{
void DrawShape(b2Draw* draw, b2Fixture* fixture, const b2Transform& xf, const b2Color& color)
{
    switch (fixture->GetType())
    {
        case b2Shape::e_circle:
        {
            b2CircleShape* circle = (b2CircleShape*)fixture->GetShape();
            b2Vec2 center = b2Mul(xf, circle->m_p);
            float radius = circle->m_radius;
            // The body's x axis is passed along so that the circle's rotation can be seen.
            b2Vec2 axis = b2Mul(xf.q, b2Vec2(1.0f, 0.0f));
            draw->DrawCircleFilled(center, radius, axis, color);
            break;
        }
        case b2Shape::e_edge:
        {
            b2EdgeShape* edge = (b2EdgeShape*)fixture->GetShape();
            b2Vec2 v1 = b2Mul(xf, edge->m_vertex1);
            b2Vec2 v2 = b2Mul(xf, edge->m_vertex2);
            draw->DrawSegment(v1, v2, color);
            break;
        }
        case b2Shape::e_chain:
        {
            b2ChainShape* chain = (b2ChainShape*)fixture->GetShape();
            int32 count = chain->m_count;
            const b2Vec2* vertices = chain->m_vertices;
            if (count <= 0)
                break;
            b2Vec2 v1 = b2Mul(xf, vertices[0]);
            // Draws count - 1 segments and marks the start of each with a small circle; a chain
            // with a single vertex draws nothing.
            for (int32 i = 1; i < count; ++i)
            {
                b2Vec2 v2 = b2Mul(xf, vertices[i]);
                draw->DrawSegment(v1, v2, color);
                draw->DrawCircleOutline(v1, 0.05f, color);
                v1 = v2;
            }
            break;
        }
        case b2Shape::e_polygon:
        {
            b2PolygonShape* poly = (b2PolygonShape*)fixture->GetShape();
            int32 vertexCount = poly->m_count;
            b2Vec2 vertices[b2_maxPolygonVertices];
            // The buffer has a fixed size, so m_count must not exceed b2_maxPolygonVertices.
            for (int32 i = 0; i < vertexCount; ++i)
                vertices[i] = b2Mul(xf, poly->m_vertices[i]);
            draw->DrawPolygonFilled(vertices, vertexCount, color);
            break;
        }
        default:
            break;
    }
}
}

// Needs debugDraw to be set; DrawDebugData checks that before calling.
void b2World::DrawJoint(b2Joint* joint)
{
    b2Body* bodyA = joint->GetBodyA();
    b2Body* bodyB = joint->GetBodyB();
    const b2Transform& xf1 = bodyA->GetTransform();
    const b2Transform& xf2 = bodyB->GetTransform();
    b2Vec2 x1 = xf1.p;
    b2Vec2 x2 = xf2.p;
    b2Vec2 p1 = joint->GetAnchorA();
    b2Vec2 p2 = joint->GetAnchorB();

    b2Color color(0.5f, 0.8f, 0.8f);

    switch (joint->GetType())
    {
        case distanceJoint:
            debugDraw->DrawSegment(p1, p2, color);
            break;

        case mouseJoint:
            // Nothing to draw.
            break;

        case pulleyJoint:
        {
            // The type was established by the switch, which is what makes this unchecked cast
            // valid. The drawing shows both rope ends and the line between the ground anchors.
            b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(joint);
            b2Vec2 s1 = pulley->GetGroundAnchorA();
            b2Vec2 s2 = pulley->GetGroundAnchorB();
            debugDraw->DrawSegment(s1, p1, color);
            debugDraw->DrawSegment(s2, p2, color);
            debugDraw->DrawSegment(s1, s2, color);
        }
        break;

        default:
            // Draws from each body's origin to its anchor and between the anchors, so a gap in the
            // middle line shows the joint's position error.
            debugDraw->DrawSegment(x1, p1, color);
            debugDraw->DrawSegment(p1, p2, color);
            debugDraw->DrawSegment(x2, p2, color);
    }
}

void b2World::DrawDebugData()
{
    if (debugDraw == nullptr)
        return;

    // The bits are independent, and the layers are drawn in a fixed order: shapes, joints, boxes,
    // then centres of mass on top.
    uint32 drawFlags = debugDraw->GetFlags();

    if (drawFlags & b2Draw::e_shapeBit)
    {
        for (b2Body* b = bodyList; b; b = b->GetNext())
        {
            const b2Transform& xf = b->GetTransform();
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            {
                b2Color color;
                // The order of the tests sets the priority: an inactive static body gets the
                // inactive colour, and a sleeping kinematic one the kinematic colour.
                if (b->IsActive() == false)
                    color = b2Color(0.5f, 0.5f, 0.3f);
                else if (b->GetType() == b2_staticBody)
                    color = b2Color(0.5f, 0.9f, 0.5f);
                else if (b->GetType() == b2_kinematicBody)
                    color = b2Color(0.5f, 0.5f, 0.9f);
                else if (b->IsAwake() == false)
                    color = b2Color(0.6f, 0.6f, 0.6f);
                else
                    color = b2Color(0.9f, 0.7f, 0.7f);
                DrawShape(debugDraw, f, xf, color);
            }
        }
    }

    if (drawFlags & b2Draw::e_jointBit)
    {
        for (b2Joint* j = jointList; j; j = j->GetNext())
            DrawJoint(j);
    }

    if (drawFlags & b2Draw::e_aabbBit)
    {
        b2Color color(0.9f, 0.3f, 0.9f);
        const b2BroadPhase* bp = &contactManager.broadPhase;

        for (b2Body* b = bodyList; b; b = b->GetNext())
        {
            if (b->IsActive() == false)
                continue;

            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            {
                for (int32 i = 0; i < f->proxyCount; ++i)
                {
                    b2ChildProxy* proxy = f->proxies + i;
                    // These are the enlarged boxes the broad phase keeps, so they may be visibly
                    // wider than the shapes.
                    b2AABB aabb = bp->GetFatAABB(proxy->proxyId);
                    b2Vec2 vs[4];
                    vs[0].Set(aabb.lowerBound.x, aabb.lowerBound.y);
                    vs[1].Set(aabb.upperBound.x, aabb.lowerBound.y);
                    vs[2].Set(aabb.upperBound.x, aabb.upperBound.y);
                    vs[3].Set(aabb.lowerBound.x, aabb.upperBound.y);
                    debugDraw->DrawPolygonOutline(vs, 4, color);
                }
            }
        }
    }

    if (drawFlags & b2Draw::e_centerOfMassBit)
    {
        for (b2Body* b = bodyList; b; b = b->GetNext())
        {
            b2Transform xf = b->GetTransform();
            // Works on a copy of the transform, so that the axes are drawn at the centre of mass
            // without moving the body.
            xf.p = b->GetWorldCenter();
            debugDraw->DrawTransform(xf);
        }
    }
}

// Logs the world as source text that would rebuild it: gravity, arrays, bodies, then joints. Does
// nothing while the world is locked.
void b2World::Dump()
{
    if (IsLocked())
        return;

    b2Log("b2Vec2 g(%.15lef, %.15lef);\n", (double)gravity.x, (double)gravity.y);
    b2Log("m_world->SetGravity(g);\n");

    b2Log("b2Body** bodies = (b2Body**)b2Alloc(%d * sizeof(b2Body*));\n", bodyCount);
    b2Log("b2Joint** joints = (b2Joint**)b2Alloc(%d * sizeof(b2Joint*));\n", jointCount);
    int32 i = 0;
    for (b2Body* b = bodyList; b; b = b->next)
    {
        // Borrows islandIndex to number the bodies in list order, matching the bodies array in the
        // output. The solver's index is overwritten, so this must not happen during a step.
        b->islandIndex = i;
        b->Dump();
        ++i;
    }

    i = 0;
    for (b2Joint* j = jointList; j; j = j->next)
    {
        // All joints are numbered before any is written, so that a gear can name its two joints by
        // index.
        j->index = i;
        ++i;
    }

    // First pass on joints, skip gear joints.
    for (b2Joint* j = jointList; j; j = j->next)
    {
        // A gear refers to two other joints, which have to exist in the output before it, hence
        // the separate pass.
        if (j->type == gearJoint)
            continue;
        b2Log("{\n");
        j->Dump();
        b2Log("}\n");
    }

    // Second pass on joints, only gear joints.
    for (b2Joint* j = jointList; j; j = j->next)
    {
        if (j->type != gearJoint)
            continue;
        b2Log("{\n");
        j->Dump();
        b2Log("}\n");
    }

    b2Log("b2Free(joints);\n");
    b2Log("b2Free(bodies);\n");
    b2Log("joints = NULL;\n");
    b2Log("bodies = NULL;\n");
}
