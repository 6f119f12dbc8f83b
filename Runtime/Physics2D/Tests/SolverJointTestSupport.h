#pragma once

// Helpers of the joint-kind tests: static pivots, bodies of a chosen mass
// and a capture of the solver's dump text.

#include <cmath>
#include <string>

#include "Runtime/Physics2D/Tests/SolverWorldTestSupport.h"
#include "Runtime/Physics2D/solver/b2Joint.h"

class JointKindScenario : public SolverScenario
{
protected:
    b2Body* AddStatic(const b2Vec2& position) { return CreateBody(b2_staticBody, position); }

    /// A dynamic body with a box fixture whose mass is set to `mass`, inertia kept.
    b2Body* AddBoxOfMass(const b2Vec2& position, float hx, float hy, float mass)
    {
        b2Body* body = CreateBody(b2_dynamicBody, position);
        ShapeOptions options;
        options.density = mass / (4.0f * hx * hy);
        AddShape(body, Box(hx, hy), options);
        return body;
    }

    template <class Joint, class Def>
    Joint* Make(const Def& def)
    {
        return static_cast<Joint*>(world->CreateJoint(&def));
    }
};

/// Everything the solver writes through b2Log while `what` runs.
template <class F>
std::string CaptureSolverLog(F what)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    what();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
