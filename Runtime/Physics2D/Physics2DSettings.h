/*
 * Declares the object that stores the 2D physics settings and the two functions that find it. The
 * fields are public and can be read directly, but changes should go through the setters: these
 * apply the limits and, for gravity and the tunables, also update the world or the solver. A
 * direct write reaches neither until an update method runs.
 */
#pragma once

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class PhysicsMaterial2D;

/// The global settings of 2D physics (class 19, manager-context slot 16):
/// gravity, iteration counts, the solver tunables, query options, the default
/// material and the 32 x 32 layer collision matrix.
class Physics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Tied to the 32 bits of a matrix row: more layers would need a wider row type as well as more
    // rows.
    enum { kLayerCount = 32 };

    Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    static void InitializeClass();
    static void CleanupClass();

    void SetGravity(const Vector2f& gravity);
    void SetVelocityIterations(int count);
    void SetPositionIterations(int count);
    void SetVelocityThreshold(float value);
    void SetMaxLinearCorrection(float value);
    void SetMaxAngularCorrection(float value);
    void SetMaxTranslationSpeed(float value);
    void SetMaxRotationSpeed(float value);
    void SetMinPenetrationForPenalty(float value);
    void SetBaumgarteScale(float value);
    void SetBaumgarteTOIScale(float value);
    void SetTimeToSleep(float value);
    void SetLinearSleepTolerance(float value);
    void SetAngularSleepTolerance(float value);
    // These three options have no copy in the solver, so storing them is enough.
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    void SetChangeStopsCallbacks(bool value) { m_ChangeStopsCallbacks = value; }

    /// Writes the solver tunables from the settings.
    void UpdateSolverProperties();
    /// Writes the gravity into the world; a non-zero gravity wakes the
    /// sleeping dynamic bodies that gravity acts on.
    void UpdateSolverGravity();

    void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;

    // Row i, bit j is set when layers i and j collide. It can be empty before a reset or load, so
    // check the size before indexing.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    Vector2f m_Gravity;
    // At least 1 after a setter or CheckConsistency, as is the position count.
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    // Like the other float tunables, limited to 0.0001 through 1000000, except
    // m_MinPenetrationForPenalty.
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    // In degrees, like m_MaxRotationSpeed and m_AngularSleepTolerance.
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    // Limited to 0.0001 through 1; the solver receives it as b2_polygonRadius.
    float m_MinPenetrationForPenalty;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_ChangeStopsCallbacks;
};

Physics2DSettings& GetPhysics2DSettings();
Physics2DSettings* GetPhysics2DSettingsPtr();
