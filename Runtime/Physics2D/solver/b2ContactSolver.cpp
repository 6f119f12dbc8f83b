/*
 * Solves a set of contacts with sequential impulses: each constraint reads its two bodies'
 * velocities or positions from shared arrays, corrects them and writes them back for the next
 * constraint to see. The constructor copies what it needs from contacts, fixtures and bodies.
 * InitializeVelocityConstraints must come next, because it computes the normal, lever arms and
 * masses that WarmStart and SolveVelocityConstraints use. StoreImpulses then returns the
 * accumulated impulses to the manifolds, where the next warm start finds them. The position passes
 * work from their own copies of the local geometry and do not touch the velocities.
 */
#include "Runtime/Physics2D/solver/b2ContactSolver.h"

#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Contact.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2StackAllocator.h"

namespace
{
// Two-point manifolds worse conditioned than this are solved as one point.
const float kMaxConditionNumber = 1000.0f;
}

b2ContactSolver::b2ContactSolver(b2ContactSolverDef* def)
{
    step = def->step;
    allocator = def->allocator;
    count = def->count;
    positionConstraints =
        (b2ContactPositionConstraint*)allocator->Allocate(count * (int32)sizeof(b2ContactPositionConstraint));
    velocityConstraints =
        (b2ContactVelocityConstraint*)allocator->Allocate(count * (int32)sizeof(b2ContactVelocityConstraint));
    positions = def->positions;
    velocities = def->velocities;
    contacts = def->contacts;

    for (int32 i = 0; i < count; ++i)
    {
        b2Contact* contact = contacts[i];

        b2Fixture* fixtureA = contact->fixtureA;
        b2Fixture* fixtureB = contact->fixtureB;
        b2Shape* shapeA = fixtureA->GetShape();
        b2Shape* shapeB = fixtureB->GetShape();
        float radiusA = shapeA->m_radius;
        float radiusB = shapeB->m_radius;
        b2Body* bodyA = fixtureA->GetBody();
        b2Body* bodyB = fixtureB->GetBody();
        b2Manifold* manifold = contact->GetManifold();

        int32 pointCount = manifold->pointCount;
        // A contact without points must be kept out of def: SolveVelocityConstraints would take
        // its two-point branch for a count of 0.
        b2Assert(pointCount > 0);

        b2ContactVelocityConstraint* vc = velocityConstraints + i;
        vc->friction = contact->friction;
        vc->restitution = contact->restitution;
        vc->tangentSpeed = contact->tangentSpeed;
        // islandIndex is the body's slot in positions and velocities, so it must be current when
        // the solver is built.
        vc->indexA = bodyA->islandIndex;
        vc->indexB = bodyB->islandIndex;
        vc->invMassA = bodyA->invMass;
        vc->invMassB = bodyB->invMass;
        vc->invIA = bodyA->invI;
        vc->invIB = bodyB->invI;
        vc->contactIndex = i;
        vc->pointCount = pointCount;
        vc->K.SetZero();
        vc->normalMass.SetZero();

        b2ContactPositionConstraint* pc = positionConstraints + i;
        pc->indexA = bodyA->islandIndex;
        pc->indexB = bodyB->islandIndex;
        pc->invMassA = bodyA->invMass;
        pc->invMassB = bodyB->invMass;
        pc->localCenterA = bodyA->sweep.localCenter;
        pc->localCenterB = bodyB->sweep.localCenter;
        pc->invIA = bodyA->invI;
        pc->invIB = bodyB->invI;
        pc->localNormal = manifold->localNormal;
        pc->localPoint = manifold->localPoint;
        // A separate count: InitializeVelocityConstraints may lower the velocity constraint's
        // count to 1, while the position passes still handle both points.
        pc->pointCount = pointCount;
        pc->radiusA = radiusA;
        pc->radiusB = radiusB;
        pc->type = manifold->type;

        for (int32 j = 0; j < pointCount; ++j)
        {
            b2ManifoldPoint* cp = manifold->points + j;
            b2ContactVelocityPoint* vcp = vc->points + j;

            if (step.warmStarting)
            {
                // Impulse is force times time, so the stored value is scaled by the change in step
                // length: with dtRatio 0.5 a stored 4 starts at 2.
                vcp->normalImpulse = step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }

            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;

            pc->localPoints[j] = cp->localPoint;
        }
    }
}

b2ContactSolver::~b2ContactSolver()
{
    // The stack allocator takes blocks back in reverse order, so the array allocated last goes
    // first.
    allocator->Free(velocityConstraints);
    allocator->Free(positionConstraints);
}

// Computes the data that stays fixed during the velocity iterations. It must run before WarmStart,
// so that the restitution bias sees the speed of approach before the stored impulses are applied.
void b2ContactSolver::InitializeVelocityConstraints()
{
    for (int32 i = 0; i < count; ++i)
    {
        b2ContactVelocityConstraint* vc = velocityConstraints + i;
        b2ContactPositionConstraint* pc = positionConstraints + i;

        float radiusA = pc->radiusA;
        float radiusB = pc->radiusB;
        b2Manifold* manifold = contacts[vc->contactIndex]->GetManifold();

        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;

        float mA = vc->invMassA;
        float mB = vc->invMassB;
        float iA = vc->invIA;
        float iB = vc->invIB;
        b2Vec2 localCenterA = pc->localCenterA;
        b2Vec2 localCenterB = pc->localCenterB;

        b2Vec2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vec2 vA = velocities[indexA].v;
        float wA = velocities[indexA].w;

        b2Vec2 cB = positions[indexB].c;
        float aB = positions[indexB].a;
        b2Vec2 vB = velocities[indexB].v;
        float wB = velocities[indexB].w;

        b2Assert(manifold->pointCount > 0);

        b2Transform xfA, xfB;
        xfA.q.Set(aA);
        xfB.q.Set(aB);
        // positions holds centres of mass, but the manifold is relative to the body origin, so the
        // rotated local centre is taken off. With c = (5, 0), local centre (1, 0) and angle 0 the
        // origin is (4, 0).
        xfA.p = cA - b2Mul(xfA.q, localCenterA);
        xfB.p = cB - b2Mul(xfB.q, localCenterB);

        b2WorldManifold worldManifold;
        worldManifold.Initialize(manifold, xfA, radiusA, xfB, radiusB);

        vc->normal = worldManifold.normal;

        int32 pointCount = vc->pointCount;
        for (int32 j = 0; j < pointCount; ++j)
        {
            b2ContactVelocityPoint* vcp = vc->points + j;

            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            float rnA = b2Cross(vcp->rA, vc->normal);
            float rnB = b2Cross(vcp->rB, vc->normal);

            // Inverse of the effective mass along the normal. With mA = 1, iA = 2, rnA = 0.5 and
            // an immovable B this is 1 + 2 * 0.25 = 1.5, so normalMass is about 0.667. The zero
            // test covers two immovable bodies.
            float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            vcp->normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;

            // The normal turned by a quarter: (0, 1) gives (1, 0). WarmStart and the velocity pass
            // must build it the same way, since tangentImpulse is signed along it.
            b2Vec2 tangent = b2Cross(vc->normal, 1.0f);

            float rtA = b2Cross(vcp->rA, tangent);
            float rtB = b2Cross(vcp->rB, tangent);

            float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vcp->tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;

            // Restitution only above the velocity threshold.
            vcp->velocityBias = 0.0f;
            // Velocity of B relative to A along a normal from A to B, so a negative value means
            // approach. With restitution 0.5 and vRel = -4, if that is beyond the threshold, the
            // bias is 2: the speed at which the bodies should part.
            float vRel = b2Dot(vc->normal, vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA));
            if (vRel < -b2_velocityThreshold)
                vcp->velocityBias = -vc->restitution * vRel;
        }

        // The block solver needs a well-conditioned pair of points.
        if (vc->pointCount == 2)
        {
            b2ContactVelocityPoint* vcp1 = vc->points + 0;
            b2ContactVelocityPoint* vcp2 = vc->points + 1;

            float rn1A = b2Cross(vcp1->rA, vc->normal);
            float rn1B = b2Cross(vcp1->rB, vc->normal);
            float rn2A = b2Cross(vcp2->rA, vc->normal);
            float rn2B = b2Cross(vcp2->rB, vc->normal);

            float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

            // Compares k11 squared with the determinant, which nears zero when both points
            // constrain the same motion. k11 = k22 = 3 and k12 = 1 give 9 < 8000, so the block
            // solver is used; three equal values of 2 give determinant 0, and the pair drops to
            // one point.
            if (k11 * k11 < kMaxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.ex.Set(k11, k12);
                vc->K.ey.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // The points are redundant: solve only the first.
                vc->pointCount = 1;
            }
        }
    }
}

// Applies the impulses carried over from the last step, so the iterations start near the answer.
// With warm starting off they are zero and the velocities stay as they are.
void b2ContactSolver::WarmStart()
{
    for (int32 i = 0; i < count; ++i)
    {
        b2ContactVelocityConstraint* vc = velocityConstraints + i;

        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float mA = vc->invMassA;
        float iA = vc->invIA;
        float mB = vc->invMassB;
        float iB = vc->invIB;
        int32 pointCount = vc->pointCount;

        b2Vec2 vA = velocities[indexA].v;
        float wA = velocities[indexA].w;
        b2Vec2 vB = velocities[indexB].v;
        float wB = velocities[indexB].w;

        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);

        for (int32 j = 0; j < pointCount; ++j)
        {
            b2ContactVelocityPoint* vcp = vc->points + j;
            b2Vec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            wA -= iA * b2Cross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * b2Cross(vcp->rB, P);
            vB += mB * P;
        }

        velocities[indexA].v = vA;
        velocities[indexA].w = wA;
        velocities[indexB].v = vB;
        velocities[indexB].w = wB;
    }
}

// One call is one iteration over the constraints. Impulses are applied to the local velocities at
// once, so the steps that follow see their effect.
void b2ContactSolver::SolveVelocityConstraints()
{
    for (int32 i = 0; i < count; ++i)
    {
        b2ContactVelocityConstraint* vc = velocityConstraints + i;

        int32 indexA = vc->indexA;
        int32 indexB = vc->indexB;
        float mA = vc->invMassA;
        float iA = vc->invIA;
        float mB = vc->invMassB;
        float iB = vc->invIB;
        int32 pointCount = vc->pointCount;

        b2Vec2 vA = velocities[indexA].v;
        float wA = velocities[indexA].w;
        b2Vec2 vB = velocities[indexB].v;
        float wB = velocities[indexB].w;

        b2Vec2 normal = vc->normal;
        b2Vec2 tangent = b2Cross(normal, 1.0f);
        float friction = vc->friction;

        // Friction first: it is bounded by the normal impulse.
        for (int32 j = 0; j < pointCount; ++j)
        {
            b2ContactVelocityPoint* vcp = vc->points + j;

            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vt = b2Dot(dv, tangent) - vc->tangentSpeed;
            float lambda = vcp->tangentMass * (-vt);

            float maxFriction = friction * vcp->normalImpulse;
            // The limit applies to the accumulated impulse, not to this iteration's part. With
            // friction 0.5 and normal impulse 4 the limit is 2; an accumulated 1.5 plus lambda 1
            // is cut to 2, and 0.5 is applied.
            float newImpulse = b2Clamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
            lambda = newImpulse - vcp->tangentImpulse;
            vcp->tangentImpulse = newImpulse;

            b2Vec2 P = lambda * tangent;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }

        if (pointCount == 1)
        {
            b2ContactVelocityPoint* vcp = vc->points + 0;

            b2Vec2 dv = vB + b2Cross(wB, vcp->rB) - vA - b2Cross(wA, vcp->rA);
            float vn = b2Dot(dv, normal);
            float lambda = -vcp->normalMass * (vn - vcp->velocityBias);

            // Clamping the total lets an iteration take back an earlier push without pulling the
            // bodies together: a total of 3 with lambda -5 becomes 0, and -3 is applied.
            float newImpulse = b2Max(vcp->normalImpulse + lambda, 0.0f);
            lambda = newImpulse - vcp->normalImpulse;
            vcp->normalImpulse = newImpulse;

            b2Vec2 P = lambda * normal;
            vA -= mA * P;
            wA -= iA * b2Cross(vcp->rA, P);
            vB += mB * P;
            wB += iB * b2Cross(vcp->rB, P);
        }
        else
        {
            // Block solver of the two-point complementarity problem
            // vn = K x + b, x >= 0, vn >= 0, x_i vn_i = 0, by total enumeration.
            b2ContactVelocityPoint* cp1 = vc->points + 0;
            b2ContactVelocityPoint* cp2 = vc->points + 1;

            b2Vec2 a(cp1->normalImpulse, cp2->normalImpulse);

            b2Vec2 dv1 = vB + b2Cross(wB, cp1->rB) - vA - b2Cross(wA, cp1->rA);
            b2Vec2 dv2 = vB + b2Cross(wB, cp2->rB) - vA - b2Cross(wA, cp2->rA);

            float vn1 = b2Dot(dv1, normal);
            float vn2 = b2Dot(dv2, normal);

            b2Vec2 b;
            b.x = vn1 - cp1->velocityBias;
            b.y = vn2 - cp2->velocityBias;
            // Removes the effect of the impulses already applied, so that x is the new total and x
            // >= 0 can be tested directly.
            b -= b2Mul(vc->K, a);

            // The first case that holds is taken; when none does, the normal
            // part is left alone in this iteration.
            b2Vec2 x = -b2Mul(vc->normalMass, b); // both points active
            // With K rows (3, 1) and (1, 3) and b = (-4, -4), x is (1, 1) and this case holds.
            // With b = (-3, 1), x is (1.25, -0.75), so the next case is tried.
            bool solved = x.x >= 0.0f && x.y >= 0.0f;
            if (!solved)
            {
                // Only the first point active.
                x.Set(-cp1->normalMass * b.x, 0.0f);
                // The second point's normal velocity when it gets no impulse. For b = (-3, 1)
                // above, x.x is 3 / 3 = 1 and vn2 is 1 * 1 + 1 = 2, so the first point alone
                // carries the load.
                vn2 = vc->K.ex.y * x.x + b.y;
                solved = x.x >= 0.0f && vn2 >= 0.0f;
            }
            if (!solved)
            {
                // Only the second point active.
                x.Set(0.0f, -cp2->normalMass * b.y);
                vn1 = vc->K.ey.x * x.y + b.x;
                solved = x.y >= 0.0f && vn1 >= 0.0f;
            }
            if (!solved)
            {
                // Neither point active.
                x.SetZero();
                // Without impulses the normal velocities are b itself, so neither may be negative.
                solved = b.x >= 0.0f && b.y >= 0.0f;
            }
            if (solved)
            {
                // The velocities already include a, so just the difference is applied.
                b2Vec2 d = x - a;
                b2Vec2 P1 = d.x * normal;
                b2Vec2 P2 = d.y * normal;
                vA -= mA * (P1 + P2);
                wA -= iA * (b2Cross(cp1->rA, P1) + b2Cross(cp2->rA, P2));
                vB += mB * (P1 + P2);
                wB += iB * (b2Cross(cp1->rB, P1) + b2Cross(cp2->rB, P2));
                cp1->normalImpulse = x.x;
                cp2->normalImpulse = x.y;
            }
        }

        velocities[indexA].v = vA;
        velocities[indexA].w = wA;
        velocities[indexB].v = vB;
        velocities[indexB].w = wB;
    }
}

// Writes the accumulated impulses into the contacts' manifolds, where b2Contact::Update matches
// them by id. Run it after the last velocity iteration, or the next warm start gets older values.
void b2ContactSolver::StoreImpulses()
{
    for (int32 i = 0; i < count; ++i)
    {
        b2ContactVelocityConstraint* vc = velocityConstraints + i;
        b2Manifold* manifold = contacts[vc->contactIndex]->GetManifold();
        for (int32 j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }
    }
}

// Recomputes the world normal, point and separation of one manifold point from local geometry, so
// the result follows bodies that a position pass has moved. A negative separation means overlap.
void b2PositionSolverManifold::Initialize(const b2ContactPositionConstraint* pc, const b2Transform& xfA,
                                          const b2Transform& xfB, int32 index)
{
    b2Assert(pc->pointCount > 0);

    // A manifold of no known type gives no correction.
    normal.SetZero();
    point.SetZero();
    separation = 0.0f;
    switch (pc->type)
    {
        case b2Manifold::e_circles:
        {
            b2Vec2 pointA = b2Mul(xfA, pc->localPoint);
            b2Vec2 pointB = b2Mul(xfB, pc->localPoints[0]);
            normal = pointB - pointA;
            normal.Normalize();
            point = 0.5f * (pointA + pointB);
            // Centres 3 apart with radii 1 and 1.5 give 0.5.
            separation = b2Dot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
            break;
        }
        case b2Manifold::e_faceA:
        {
            // The plane belongs to A and the clip point to B. With normal (0, 1), plane height 1,
            // clip height 0.98 and radii of 0.01 each the separation is -0.02 - 0.02 = -0.04.
            normal = b2Mul(xfA.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfA, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfB, pc->localPoints[index]);
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            break;
        }
        case b2Manifold::e_faceB:
        {
            normal = b2Mul(xfB.q, pc->localNormal);
            b2Vec2 planePoint = b2Mul(xfB, pc->localPoint);
            b2Vec2 clipPoint = b2Mul(xfA, pc->localPoints[index]);
            // Measured along B's outward normal, so it has to be taken before the normal is
            // flipped below; afterwards the distance would change sign.
            separation = b2Dot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
            // Point the normal from A to B.
            normal = -normal;
            break;
        }
    }
}

namespace
{
// One pass of non-linear Gauss-Seidel over the position constraints; bodies
// other than the two given island indices are moved only when both are -1.
bool SolvePositions(b2ContactPositionConstraint* positionConstraints, int32 count, b2PositionState* positions,
                    float baumgarte, float minAllowed, bool toi, int32 toiIndexA, int32 toiIndexB)
{
    // Starts at 0 and can fall but not rise, so separated points do not affect the result.
    float minSeparation = 0.0f;

    for (int32 i = 0; i < count; ++i)
    {
        b2ContactPositionConstraint* pc = positionConstraints + i;

        int32 indexA = pc->indexA;
        int32 indexB = pc->indexB;
        b2Vec2 localCenterA = pc->localCenterA;
        b2Vec2 localCenterB = pc->localCenterB;
        int32 pointCount = pc->pointCount;

        float mA = 0.0f;
        float iA = 0.0f;
        // In a toi pass a body that is neither of the two keeps zero inverse mass and inertia, so
        // it acts as immovable and the other side yields to it.
        if (!toi || indexA == toiIndexA || indexA == toiIndexB)
        {
            mA = pc->invMassA;
            iA = pc->invIA;
        }

        float mB = 0.0f;
        float iB = 0.0f;
        if (!toi || indexB == toiIndexA || indexB == toiIndexB)
        {
            mB = pc->invMassB;
            iB = pc->invIB;
        }

        b2Vec2 cA = positions[indexA].c;
        float aA = positions[indexA].a;
        b2Vec2 cB = positions[indexB].c;
        float aB = positions[indexB].a;

        for (int32 j = 0; j < pointCount; ++j)
        {
            // Rebuilt for each point, since the correction of the point before may have moved both
            // bodies.
            b2Transform xfA, xfB;
            xfA.q.Set(aA);
            xfB.q.Set(aB);
            xfA.p = cA - b2Mul(xfA.q, localCenterA);
            xfB.p = cB - b2Mul(xfB.q, localCenterB);

            b2PositionSolverManifold psm;
            psm.Initialize(pc, xfA, xfB, j);
            b2Vec2 normal = psm.normal;
            b2Vec2 point = psm.point;
            float separation = psm.separation;

            b2Vec2 rA = point - cA;
            b2Vec2 rB = point - cB;

            minSeparation = b2Min(minSeparation, separation);

            // Prevent large corrections and allow slop.
            float C = b2Clamp(baumgarte * (separation + b2_linearTolerance), -b2_maxLinearCorrection, 0.0f);

            // C is zero or negative. Overlap within b2_linearTolerance gives 0 and is left in
            // place; at three tolerances deep, C is baumgarte times minus two tolerances, unless
            // the lower limit cuts it.
            float rnA = b2Cross(rA, normal);
            float rnB = b2Cross(rB, normal);
            float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;

            float impulse = K > 0.0f ? -C / K : 0.0f;

            b2Vec2 P = impulse * normal;

            cA -= mA * P;
            aA -= iA * b2Cross(rA, P);
            cB += mB * P;
            aB += iB * b2Cross(rB, P);
        }

        positions[indexA].c = cA;
        positions[indexA].a = aA;
        positions[indexB].c = cB;
        positions[indexB].a = aB;
    }

    // Each separation was measured before its own correction, so true says the overlaps met in
    // this pass were already small enough.
    return minSeparation >= minAllowed;
}
}

bool b2ContactSolver::SolvePositionConstraints()
{
    // Pushing stops at one tolerance of overlap, so the accepted depth is looser, at three;
    // demanding zero overlap might never succeed.
    return SolvePositions(positionConstraints, count, positions, b2_baumgarte, -3.0f * b2_linearTolerance, false,
                          -1, -1);
}

bool b2ContactSolver::SolveTOIPositionConstraints(int32 toiIndexA, int32 toiIndexB)
{
    // Accepts half the depth of the regular pass, 1.5 tolerances instead of 3, and uses its own
    // correction factor.
    return SolvePositions(positionConstraints, count, positions, b2_toiBaugarte, -1.5f * b2_linearTolerance, true,
                          toiIndexA, toiIndexB);
}
