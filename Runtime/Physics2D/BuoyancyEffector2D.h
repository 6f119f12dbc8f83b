#pragma once

// The buoyancy effector (class 253): its colliders are a fluid below a
// horizontal surface line; every dynamic body touching them is lifted by the
// area of its shapes below the line, carried along a flow and damped.

#include "Runtime/Physics2D/Effector2D.h"

struct b2Transform;
struct b2Vec2;

/// The area of a polygon fixture's shape below the world line y = surfaceLevel
/// under the transform, and the world centroid of that part (left untouched
/// when the area is 0). The polygon's skin radius is not counted; a vertex
/// within single-precision epsilon of the line is dry.
float CalculatePolygonSubmergedArea(const b2Transform& transform, const b2Fixture* fixture, float surfaceLevel,
                                    b2Vec2& centroid);

class BuoyancyEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(BuoyancyEffector2D, Effector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    BuoyancyEffector2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BuoyancyEffector2D() override;

    void Reset() override;
    void CheckConsistency() override;

    void BeginContactCallback(EffectorContact&) override {}
    void PreSolveContactCallback(EffectorContact&) override {}
    void ContactUpdateCallback(float timeStep) override;
    bool UseContactUpdate() const override { return true; }
    bool DesignedForTrigger() const override { return true; }
    bool DesignedForNonTrigger() const override { return false; }

    float GetSurfaceLevel() const { return m_SurfaceLevel; }
    void SetSurfaceLevel(float level);
    float GetDensity() const { return m_Density; }
    /// Also wakes the bodies in the fluid.
    void SetDensity(float density);
    float GetLinearDrag() const { return m_LinearDrag; }
    void SetLinearDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetFlowAngle() const { return m_FlowAngle; }
    void SetFlowAngle(float angle);
    float GetFlowMagnitude() const { return m_FlowMagnitude; }
    void SetFlowMagnitude(float magnitude);
    float GetFlowVariation() const { return m_FlowVariation; }
    void SetFlowVariation(float variation);

    Rand m_Random;
    float m_SurfaceLevel;
    float m_Density;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_FlowAngle;
    float m_FlowMagnitude;
    float m_FlowVariation;
};
