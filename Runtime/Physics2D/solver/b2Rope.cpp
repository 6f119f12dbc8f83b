/*
 * Simulates a chain of particles by predicting positions, correcting them directly and then
 * reading velocities back from the movement. Initialize has to run before Step, because it
 * allocates the arrays and records the vertex shape as the rest shape. Each iteration runs
 * stretch, bend and stretch passes over the shared position array, so a later segment works on
 * what an earlier one has already moved. An inverse mass of zero marks a fixed particle, and the
 * corrections are scaled by it.
 */
#include "Runtime/Physics2D/solver/b2Rope.h"

#include "Runtime/Physics2D/solver/b2Draw.h"

namespace
{
/// The vector turned a quarter turn counter-clockwise.
b2Vec2 RopeSkew(const b2Vec2& v)
{
    return b2Vec2(-v.y, v.x);
}
}

b2Rope::b2Rope()
{
    count = 0;
    positions = nullptr;
    previousPositions = nullptr;
    velocities = nullptr;
    inverseMasses = nullptr;
    restLengths = nullptr;
    restAngles = nullptr;
    gravity.SetZero();
    stretchStiffness = 1.0f;
    bendStiffness = 0.1f;
}

b2Rope::~b2Rope()
{
    b2Free(positions);
    b2Free(previousPositions);
    b2Free(velocities);
    b2Free(inverseMasses);
    b2Free(restLengths);
    b2Free(restAngles);
}

void b2Rope::Initialize(const b2RopeDef* def)
{
    count = def->count;
    positions = (b2Vec2*)b2Alloc(count * (int32)sizeof(b2Vec2));
    previousPositions = (b2Vec2*)b2Alloc(count * (int32)sizeof(b2Vec2));
    velocities = (b2Vec2*)b2Alloc(count * (int32)sizeof(b2Vec2));
    inverseMasses = (float*)b2Alloc(count * (int32)sizeof(float));

    for (int32 i = 0; i < count; ++i)
    {
        positions[i] = def->vertices[i];
        previousPositions[i] = def->vertices[i];
        velocities[i].SetZero();
        float m = def->masses[i];
        // Zero stands for infinite mass: the passes multiply each correction by this value, so the
        // particle stays put.
        inverseMasses[i] = m > 0.0f ? 1.0f / m : 0.0f;
    }

    // A rope of two particles has one segment and no corner; fewer have neither.
    int32 count2 = b2Max(count - 1, 0);
    int32 count3 = b2Max(count - 2, 0);
    restLengths = (float*)b2Alloc(count2 * (int32)sizeof(float));
    restAngles = (float*)b2Alloc(count3 * (int32)sizeof(float));

    for (int32 i = 0; i < count2; ++i)
    {
        b2Vec2 p1 = positions[i];
        b2Vec2 p2 = positions[i + 1];
        restLengths[i] = b2Distance(p1, p2);
    }

    for (int32 i = 0; i < count3; ++i)
    {
        b2Vec2 p1 = positions[i];
        b2Vec2 p2 = positions[i + 1];
        b2Vec2 p3 = positions[i + 2];

        b2Vec2 d1 = p2 - p1;
        b2Vec2 d2 = p3 - p2;

        float a = b2Cross(d1, d2);
        float b = b2Dot(d1, d2);

        // Signed turn from one segment to the next: directions (1, 0) then (0, 1) give a = 1, b =
        // 0 and a rest angle of pi/2, while a straight run gives 0.
        restAngles[i] = b2Atan2(a, b);
    }

    gravity = def->gravity;
    damping = def->damping;
    stretchStiffness = def->stretchStiffness;
    bendStiffness = def->bendStiffness;
}

void b2Rope::Step(float h, int32 iterations)
{
    if (h == 0.0f)
        return;

    // Exponential decay does not depend on how time is divided: two steps of h/2 multiply to the
    // same factor as one step of h.
    float d = std::exp(-h * damping);

    for (int32 i = 0; i < count; ++i)
    {
        previousPositions[i] = positions[i];
        if (inverseMasses[i] > 0.0f)
            velocities[i] += h * gravity;
        velocities[i] *= d;
        positions[i] += h * velocities[i];
    }

    for (int32 i = 0; i < iterations; ++i)
    {
        // The bend pass alters segment lengths as it turns them, so stretch is solved again after
        // it.
        SolveC2();
        SolveC3();
        SolveC2();
    }

    // Velocity comes from the distance really covered, which carries the constraint corrections
    // into the next step.
    float inv_h = 1.0f / h;
    for (int32 i = 0; i < count; ++i)
        velocities[i] = inv_h * (positions[i] - previousPositions[i]);
}

void b2Rope::SolveC2()
{
    int32 count2 = count - 1;

    for (int32 i = 0; i < count2; ++i)
    {
        b2Vec2 p1 = positions[i];
        b2Vec2 p2 = positions[i + 1];

        b2Vec2 d = p2 - p1;
        float L = d.Normalize();

        float im1 = inverseMasses[i];
        float im2 = inverseMasses[i + 1];

        if (im1 + im2 == 0.0f)
            continue;

        // The shares add up to 1 and the lighter particle takes the larger one. With rest length
        // 1, L = 1.5, equal masses and stiffness 0.9, each end moves 0.225 inwards and the length
        // becomes 1.05.
        float s1 = im1 / (im1 + im2);
        float s2 = im2 / (im1 + im2);

        p1 -= stretchStiffness * s1 * (restLengths[i] - L) * d;
        p2 += stretchStiffness * s2 * (restLengths[i] - L) * d;

        positions[i] = p1;
        positions[i + 1] = p2;
    }
}

void b2Rope::SetAngle(float angle)
{
    int32 count3 = count - 2;
    for (int32 i = 0; i < count3; ++i)
        restAngles[i] = angle;
}

void b2Rope::SolveC3()
{
    int32 count3 = count - 2;

    for (int32 i = 0; i < count3; ++i)
    {
        b2Vec2 p1 = positions[i];
        b2Vec2 p2 = positions[i + 1];
        b2Vec2 p3 = positions[i + 2];

        float m1 = inverseMasses[i];
        float m2 = inverseMasses[i + 1];
        float m3 = inverseMasses[i + 2];

        b2Vec2 d1 = p2 - p1;
        b2Vec2 d2 = p3 - p2;

        float L1sqr = d1.LengthSquared();
        float L2sqr = d2.LengthSquared();

        // A segment of zero length has no direction, and its squared length is a divisor below.
        if (L1sqr * L2sqr == 0.0f)
            continue;

        float a = b2Cross(d1, d2);
        float b = b2Dot(d1, d2);

        float angle = b2Atan2(a, b);

        b2Vec2 Jd1 = (-1.0f / L1sqr) * RopeSkew(d1);
        b2Vec2 Jd2 = (1.0f / L2sqr) * RopeSkew(d2);

        // The three gradients sum to zero, so bending three free particles does not shift their
        // common centre of mass.
        b2Vec2 J1 = -Jd1;
        b2Vec2 J2 = Jd1 - Jd2;
        b2Vec2 J3 = Jd2;

        float mass = m1 * b2Dot(J1, J1) + m2 * b2Dot(J2, J2) + m3 * b2Dot(J3, J3);
        if (mass == 0.0f)
            continue;

        mass = 1.0f / mass;

        float C = angle - restAngles[i];

        // Wrapping makes the correction take the short way round: angle 3.0 with rest angle -3.0
        // gives C = 6.0, which becomes about -0.283.
        while (C > b2_pi)
        {
            angle -= 2.0f * b2_pi;
            C = angle - restAngles[i];
        }

        while (C < -b2_pi)
        {
            angle += 2.0f * b2_pi;
            C = angle - restAngles[i];
        }

        float impulse = -bendStiffness * mass * C;

        p1 += (m1 * impulse) * J1;
        p2 += (m2 * impulse) * J2;
        p3 += (m3 * impulse) * J3;

        positions[i] = p1;
        positions[i + 1] = p2;
        positions[i + 2] = p3;
    }
}

void b2Rope::Draw(b2Draw* draw) const
{
    b2Color c(0.4f, 0.5f, 0.7f);

    for (int32 i = 0; i < count - 1; ++i)
        draw->DrawSegment(positions[i], positions[i + 1], c);
}
