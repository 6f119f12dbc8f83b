#pragma once

#include "Runtime/Physics2D/solver/b2Math.h"

class b2Draw;

/// What a rope is made from; the caller fills every field.
struct b2RopeDef
{
    /// The initial positions, `count` of them.
    const b2Vec2* vertices = nullptr;
    /// At least 3 for a rope that bends; 2 make a single stretched segment.
    int32 count = 0;
    /// `count` masses; zero or less fixes the particle in place.
    const float* masses = nullptr;
    b2Vec2 gravity;
    /// Velocity damping rate per unit time.
    float damping = 0.1f;
    /// The share of each stretch error one pass removes.
    float stretchStiffness = 0.9f;
    /// The share of each bend error one pass removes.
    float bendStiffness = 0.5f;
};

/// A chain of point masses stepped by position-based dynamics, apart from any
/// world: stretch constraints hold the segment lengths, bend constraints the
/// angles at the inner particles. The caller owns it and steps it.
class b2Rope
{
public:
    b2Rope();
    ~b2Rope();

    b2Rope(const b2Rope&) = delete;
    b2Rope& operator=(const b2Rope&) = delete;

    /// Allocates the arrays and takes the rest lengths and angles from the
    /// definition's vertices. Called once per rope.
    void Initialize(const b2RopeDef* def);
    /// Advances by h with the given number of constraint iterations; h of
    /// exactly zero changes nothing.
    void Step(float h, int32 iterations);
    /// Sets every rest angle to `angle`.
    void SetAngle(float angle);
    /// Draws each segment.
    void Draw(b2Draw* draw) const;

    int32 GetVertexCount() const { return count; }
    const b2Vec2* GetVertices() const { return positions; }

    int32 count;
    b2Vec2* positions;
    b2Vec2* previousPositions;
    b2Vec2* velocities;
    float* inverseMasses;
    float* restLengths;
    float* restAngles;

    b2Vec2 gravity;
    float damping;
    float stretchStiffness;
    float bendStiffness;

private:
    void SolveC2();
    void SolveC3();
};
