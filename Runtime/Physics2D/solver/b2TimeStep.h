#pragma once

// The per-step records the island solver and the joints share.

#include "Runtime/Physics2D/solver/b2Math.h"

/// Profile of the last step, wall-clock milliseconds.
struct b2Profile
{
    float step = 0.0f;
    float collide = 0.0f;
    float solve = 0.0f;
    float solveInit = 0.0f;
    float solveVelocity = 0.0f;
    float solvePosition = 0.0f;
    float broadphase = 0.0f;
    float solveTOI = 0.0f;
};

/// One step or sub-step of the solver.
struct b2TimeStep
{
    float dt;
    /// 1 / dt, or 0 when dt is not positive.
    float inv_dt;
    /// The previous step's inverse time step times this dt: scales warm-starting impulses.
    float dtRatio;
    int32 velocityIterations;
    int32 positionIterations;
    bool warmStarting;
};

/// Centre of mass and angle of an island body.
struct b2PositionState
{
    b2Vec2 c;
    float a;
};

/// Linear and angular velocity of an island body.
struct b2VelocityState
{
    b2Vec2 v;
    float w;
};

/// What every joint's solver operations work on.
struct b2SolverData
{
    b2TimeStep step;
    b2PositionState* positions;
    b2VelocityState* velocities;
};
