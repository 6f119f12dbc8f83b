/*
 * Advances one group of bodies by a step. Body state is copied into the positions and velocities
 * arrays, the contact solver and the joints work on those arrays, and the result is written back
 * to the bodies. The caller first adds bodies, contacts and joints, then runs Solve for a full
 * step or SolveTOI for a sub-step around an impact between two of the bodies. In both, the contact
 * impulses go to the listener only after the bodies hold their new state.
 */
#include "Runtime/Physics2D/solver/b2Island.h"

#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2ContactSolver.h"
#include "Runtime/Physics2D/solver/b2Joint.h"
#include "Runtime/Physics2D/solver/b2StackAllocator.h"
#include "Runtime/Physics2D/solver/b2Timer.h"
#include "Runtime/Physics2D/solver/b2WorldCallbacks.h"

namespace
{
// Integrates one body's position over h, scaling velocities whose step would
// exceed the translation or rotation limit (the scaled velocities are kept).
void IntegratePosition(b2PositionState& position, b2VelocityState& velocity, float h)
{
    b2Vec2 c = position.c;
    float a = position.a;
    b2Vec2 v = velocity.v;
    float w = velocity.w;

    b2Vec2 translation = h * v;
    // Comparing squares avoids a square root in the usual case of a step below the limit.
    if (b2Dot(translation, translation) > b2_maxTranslationSquared)
    {
        // With a limit of 2 and a step that would move 8, the ratio is 0.25, so the body moves
        // exactly 2 in the same direction.
        float ratio = b2_maxTranslation / translation.Length();
        v *= ratio;
    }

    float rotation = h * w;
    if (rotation * rotation > b2_maxRotationSquared)
    {
        // The absolute value keeps the ratio positive, so w keeps its direction of spin.
        float ratio = b2_maxRotation / b2Abs(rotation);
        w *= ratio;
    }

    c += h * v;
    a += h * w;

    position.c = c;
    position.a = a;
    velocity.v = v;
    velocity.w = w;
}
}

b2Island::b2Island(int32 bodyCapacityIn, int32 contactCapacityIn, int32 jointCapacityIn,
                   b2StackAllocator* allocatorIn, b2ContactListener* listenerIn)
{
    bodyCapacity = bodyCapacityIn;
    contactCapacity = contactCapacityIn;
    jointCapacity = jointCapacityIn;
    bodyCount = 0;
    contactCount = 0;
    jointCount = 0;

    allocator = allocatorIn;
    listener = listenerIn;

    // The arrays are sized once from the capacities and do not grow, which is why the Add methods
    // assert on a full array.
    bodies = (b2Body**)allocator->Allocate(bodyCapacity * (int32)sizeof(b2Body*));
    contacts = (b2Contact**)allocator->Allocate(contactCapacity * (int32)sizeof(b2Contact*));
    joints = (b2Joint**)allocator->Allocate(jointCapacity * (int32)sizeof(b2Joint*));

    // One velocity and one position entry per body, under the same index as in bodies.
    velocities = (b2VelocityState*)allocator->Allocate(bodyCapacity * (int32)sizeof(b2VelocityState));
    positions = (b2PositionState*)allocator->Allocate(bodyCapacity * (int32)sizeof(b2PositionState));
}

b2Island::~b2Island()
{
    // Reverse order of allocation.
    allocator->Free(positions);
    allocator->Free(velocities);
    allocator->Free(joints);
    allocator->Free(contacts);
    allocator->Free(bodies);
}

void b2Island::Add(b2Body* body)
{
    b2Assert(bodyCount < bodyCapacity);
    // The index leads from a body to its entries in positions and velocities. It holds only for
    // this island: adding the body to another one overwrites it.
    body->islandIndex = bodyCount;
    bodies[bodyCount] = body;
    ++bodyCount;
}

void b2Island::Solve(b2Profile* profile, const b2TimeStep& step, const b2Vec2& gravity, bool allowSleep)
{
    b2Timer timer;

    float h = step.dt;

    // Integrate velocities and apply damping.
    for (int32 i = 0; i < bodyCount; ++i)
    {
        b2Body* b = bodies[i];

        b2Vec2 c = b->sweep.c;
        float a = b->sweep.a;
        b2Vec2 v = b->linearVelocity;
        float w = b->angularVelocity;

        // The sweep now starts at the current pose; its end, c and a, stays there too until the
        // solved state is copied back below.
        b->sweep.c0 = b->sweep.c;
        b->sweep.a0 = b->sweep.a;

        // Only dynamic bodies respond to gravity, forces and damping; the others enter the solver
        // with the velocity they have.
        if (b->type == b2_dynamicBody)
        {
            v += h * (b->gravityScale * gravity + b->invMass * b->force);
            w += h * b->invI * b->torque;

            // Pade approximation of the damping ODE.
            v *= 1.0f / (1.0f + h * b->linearDamping);
            // With h = 0.02 and a damping of 5 the factor is 1 / 1.1, about 0.91. Unlike 1 - h *
            // damping, it stays positive for any non-negative damping, so damping cannot reverse
            // the motion.
            w *= 1.0f / (1.0f + h * b->angularDamping);
        }

        positions[i].c = c;
        positions[i].a = a;
        velocities[i].v = v;
        velocities[i].w = w;
    }

    // Restarting here leaves the velocity integration above out of solveInit.
    timer.Reset();

    b2SolverData solverData;
    solverData.step = step;
    solverData.positions = positions;
    solverData.velocities = velocities;

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = contacts;
    contactSolverDef.count = contactCount;
    contactSolverDef.positions = positions;
    contactSolverDef.velocities = velocities;
    contactSolverDef.allocator = allocator;

    b2ContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();

    if (step.warmStarting)
        contactSolver.WarmStart();

    for (int32 i = 0; i < jointCount; ++i)
        joints[i]->InitVelocityConstraints(solverData);

    profile->solveInit = timer.GetMilliseconds();

    timer.Reset();
    for (int32 i = 0; i < step.velocityIterations; ++i)
    {
        // Joints go first so that contacts have the last word in each iteration, which favours
        // non-penetration over joint accuracy when the two conflict.
        for (int32 j = 0; j < jointCount; ++j)
            joints[j]->SolveVelocityConstraints(solverData);
        contactSolver.SolveVelocityConstraints();
    }

    // The impulses are final only after the last velocity iteration; stored in the contacts, they
    // can warm start the next step.
    contactSolver.StoreImpulses();
    profile->solveVelocity = timer.GetMilliseconds();

    for (int32 i = 0; i < bodyCount; ++i)
        IntegratePosition(positions[i], velocities[i], h);

    // The position integration just above is counted in neither solveVelocity nor solvePosition.
    timer.Reset();
    bool positionSolved = false;
    for (int32 i = 0; i < step.positionIterations; ++i)
    {
        bool contactsOkay = contactSolver.SolvePositionConstraints();

        bool jointsOkay = true;
        for (int32 j = 0; j < jointCount; ++j)
        {
            // The result goes into a local first because a call placed after && would be skipped
            // once one joint had failed, leaving the remaining joints uncorrected in this
            // iteration.
            bool jointOkay = joints[j]->SolvePositionConstraints(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }

        // Stops early once everything is within tolerance. If the iterations run out, or there are
        // none, positionSolved stays false and the island may not fall asleep in this step.
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    // Copy the state back to the bodies.
    for (int32 i = 0; i < bodyCount; ++i)
    {
        // The solver changed only the arrays, so without this copy the step would have no effect
        // on the bodies. Static bodies keep their pose and velocity.
        b2Body* body = bodies[i];
        if (body->type == b2_staticBody)
            continue;
        body->sweep.c = positions[i].c;
        body->sweep.a = positions[i].a;
        body->linearVelocity = velocities[i].v;
        body->angularVelocity = velocities[i].w;
        body->SynchronizeTransform();
    }

    profile->solvePosition = timer.GetMilliseconds();

    Report(contactSolver.velocityConstraints);

    if (allowSleep)
    {
        // Becomes the shortest rest time of the non-static bodies, since the island sleeps as a
        // whole: rest times of 0.7 and 0.2 give 0.2.
        float minSleepTime = b2_floatMax;

        const float linTolSqr = b2_linearSleepTolerance * b2_linearSleepTolerance;
        const float angTolSqr = b2_angularSleepTolerance * b2_angularSleepTolerance;

        for (int32 i = 0; i < bodyCount; ++i)
        {
            b2Body* b = bodies[i];
            if (b->type == b2_staticBody)
                continue;

            // A body that may not sleep, or that moves or turns too fast, restarts its own clock
            // and holds the whole island awake.
            if ((b->flags & b2Body::autoSleepFlag) == 0 || b->angularVelocity * b->angularVelocity > angTolSqr ||
                b2Dot(b->linearVelocity, b->linearVelocity) > linTolSqr)
            {
                b->sleepTime = 0.0f;
                minSleepTime = 0.0f;
            }
            else
            {
                b->sleepTime += h;
                minSleepTime = b2Min(minSleepTime, b->sleepTime);
            }
        }

        if (minSleepTime >= b2_timeToSleep && positionSolved && bodyCount > 0)
        {
            for (int32 i = 0; i < bodyCount; ++i)
                bodies[i]->SetAwake(false);
        }
    }
}

// Resolves the overlap of the two impact bodies first, then the contact velocities, and then moves
// all bodies over the sub-step. Joints, gravity and applied forces are left out. The two indices
// are positions in this island's bodies array.
void b2Island::SolveTOI(const b2TimeStep& subStep, int32 toiIndexA, int32 toiIndexB)
{
    b2Assert(toiIndexA < bodyCount);
    b2Assert(toiIndexB < bodyCount);

    // Velocities are taken as they are, and the sweep starts are left alone until the overlap is
    // resolved.
    for (int32 i = 0; i < bodyCount; ++i)
    {
        b2Body* b = bodies[i];
        positions[i].c = b->sweep.c;
        positions[i].a = b->sweep.a;
        velocities[i].v = b->linearVelocity;
        velocities[i].w = b->angularVelocity;
    }

    b2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = contacts;
    contactSolverDef.count = contactCount;
    contactSolverDef.allocator = allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = positions;
    contactSolverDef.velocities = velocities;
    b2ContactSolver contactSolver(&contactSolverDef);

    for (int32 i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    // Leap of faith to the new safe state.
    bodies[toiIndexA]->sweep.c0 = positions[toiIndexA].c;
    // Only the two impact bodies get a new sweep start; it is the corrected pose, from which the
    // remaining motion continues.
    bodies[toiIndexA]->sweep.a0 = positions[toiIndexA].a;
    bodies[toiIndexB]->sweep.c0 = positions[toiIndexB].c;
    bodies[toiIndexB]->sweep.a0 = positions[toiIndexB].a;

    // No warm starting: the large impulses of the event stay out of the next step.
    contactSolver.InitializeVelocityConstraints();

    for (int32 i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    float h = subStep.dt;

    for (int32 i = 0; i < bodyCount; ++i)
    {
        // Runs after the velocity iterations, so the bodies move on with velocities that already
        // respect the contacts.
        IntegratePosition(positions[i], velocities[i], h);

        b2Body* body = bodies[i];
        body->sweep.c = positions[i].c;
        body->sweep.a = positions[i].a;
        body->linearVelocity = velocities[i].v;
        body->angularVelocity = velocities[i].w;
        body->SynchronizeTransform();
    }

    Report(contactSolver.velocityConstraints);
}

// Expects one constraint per contact in the order of the contacts array, which holds because both
// solves build their contact solver from that array and contactCount.
void b2Island::Report(const b2ContactVelocityConstraint* constraints)
{
    if (listener == nullptr)
        return;

    for (int32 i = 0; i < contactCount; ++i)
    {
        b2Contact* c = contacts[i];
        const b2ContactVelocityConstraint* vc = constraints + i;

        // The impulse lives on the stack for one iteration, so a listener must copy what it wants
        // to keep after PostSolve returns.
        b2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }

        listener->PostSolve(c, &impulse);
    }
}
