/*
 * Lays out the per-contact data of an iterative contact solver: one constraint type for the
 * velocity passes and one for the position passes, each with room for b2_maxManifoldPoints points.
 * A b2ContactSolverDef hands the step, the contacts, the state arrays and the allocator to the
 * constructor, and the solver has members of the same names beside its two constraint arrays.
 */
#pragma once

#include "Runtime/Physics2D/solver/b2Collision.h"
#include "Runtime/Physics2D/solver/b2TimeStep.h"

class b2Contact;
class b2StackAllocator;
struct b2ContactPositionConstraint;

struct b2ContactVelocityPoint
{
    b2Vec2 rA;
    b2Vec2 rB;
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float velocityBias;
};

struct b2ContactVelocityConstraint
{
    b2ContactVelocityPoint points[b2_maxManifoldPoints];
    b2Vec2 normal;
    // Couples the normal impulses of two points so they can be solved together; the scalar
    // normalMass in each point treats that point alone.
    b2Mat22 normalMass;
    b2Mat22 K;
    int32 indexA;
    int32 indexB;
    float invMassA, invMassB;
    float invIA, invIB;
    float friction;
    float restitution;
    float tangentSpeed;
    int32 pointCount;
    int32 contactIndex;
};

struct b2ContactSolverDef
{
    b2TimeStep step;
    b2Contact** contacts;
    int32 count;
    b2PositionState* positions;
    b2VelocityState* velocities;
    b2StackAllocator* allocator;
};

/// Normal, point and separation of one point of a position constraint.
struct b2PositionSolverManifold
{
    void Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA, const b2Transform& xfB,
                    int32 index);

    b2Vec2 normal;
    b2Vec2 point;
    float separation;
};

/// Sequential impulses over the contacts of one island.
class b2ContactSolver
{
public:
    explicit b2ContactSolver(b2ContactSolverDef* def);
    ~b2ContactSolver();

    // The solver holds raw pointers and has its own destructor, so a copy would share the
    // constraint arrays with its source.
    b2ContactSolver(const b2ContactSolver&) = delete;
    b2ContactSolver& operator=(const b2ContactSolver&) = delete;

    void InitializeVelocityConstraints();
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreImpulses();
    bool SolvePositionConstraints();
    bool SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB);

    b2TimeStep step;
    b2PositionState* positions;
    b2VelocityState* velocities;
    b2StackAllocator* allocator;
    b2ContactPositionConstraint* positionConstraints;
    b2ContactVelocityConstraint* velocityConstraints;
    b2Contact** contacts;
    int32 count;
};

// Can be defined this late because the types above use it only through pointers, for which the
// forward declaration is enough.
struct b2ContactPositionConstraint
{
    b2Vec2 localPoints[b2_maxManifoldPoints];
    b2Vec2 localNormal;
    b2Vec2 localPoint;
    int32 indexA;
    int32 indexB;
    float invMassA, invMassB;
    b2Vec2 localCenterA, localCenterB;
    float invIA, invIB;
    b2Manifold::Type type;
    float radiusA, radiusB;
    int32 pointCount;
};
