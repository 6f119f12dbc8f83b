/*
 * Holds the 2D physics settings, keeps the tunables in range and copies them into the solver.
 * Values arrive through loading, Reset or the setters; the tunables then go to the solver's global
 * variables and the gravity to the current world. Iteration counts, query options and the layer
 * matrix are not copied and stay in the object. Angles are stored in degrees and become radians on
 * the way to the solver. A layer row that is absent counts as colliding with everything.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Settings.h"
#include "Runtime/Physics2D/solver/b2World.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Settings/KeptManagerLookUp.h"

namespace
{
const float kDegreesToRadians = 0.017453292f;
// Above zero on purpose of the clamps: 0 and negative values both end up here.
const float kMinTunable = 0.0001f;
const float kMaxTunable = 1000000.0f;
const float kMaxPenetration = 1.0f;
const uint32_t kAllLayers = 0xFFFFFFFFu;
/// Meta flags of the gravity node and of the hidden matrix vector.
const TransferMetaFlags kGravityFlags = (TransferMetaFlags)0x200000;
const TransferMetaFlags kMatrixFlags = (TransferMetaFlags)0x1;

// NaN, which no comparison orders, becomes the minimum.
float ClampTunable(float value)
{
    // For example 0 gives 0.0001, 5 stays 5 and positive infinity gives 1000000. Keep the test as
    // value >= minimum: written as value < minimum, it would let NaN through to std::min, which
    // would return it.
    return value >= kMinTunable ? std::min(value, kMaxTunable) : kMinTunable;
}

// Same rule as ClampTunable but with a ceiling of 1, so 3 becomes 1.
float ClampPenetration(float value)
{
    return value >= kMinTunable ? std::min(value, kMaxPenetration) : kMinTunable;
}

bool IsLayer(int layer)
{
    return layer >= 0 && layer < Physics2DSettings::kLayerCount;
}

/// Lengthens a matrix shorter than 32 rows with rows in which every layer collides.
void CompleteMatrix(dynamic_array<uint32_t>& matrix)
{
    // Rows already present keep their bits, and a matrix of 32 or more rows is unchanged; one of
    // 30 rows gains two with all bits set.
    while (matrix.size() < (size_t)Physics2DSettings::kLayerCount)
        matrix.push_back(kAllLayers);
}
}

// The matrix starts empty; Reset, a read or the first IgnoreLayerCollision fills it. The solver is
// not written here. Reset repeats these defaults, so change both together.
Physics2DSettings::Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LayerCollisionMatrix(MemLabel(GetMemoryLabel())), m_Gravity(0.0f, -9.81f), m_VelocityIterations(8),
      m_PositionIterations(3), m_VelocityThreshold(1.0f), m_MaxLinearCorrection(0.2f), m_MaxAngularCorrection(8.0f),
      m_MaxTranslationSpeed(100.0f), m_MaxRotationSpeed(360.0f), m_MinPenetrationForPenalty(0.01f),
      m_BaumgarteScale(0.2f), m_BaumgarteTimeOfImpactScale(0.75f), m_TimeToSleep(0.5f),
      m_LinearSleepTolerance(0.01f), m_AngularSleepTolerance(2.0f), m_QueriesHitTriggers(true),
      m_QueriesStartInColliders(true), m_ChangeStopsCallbacks(false)
{
}

namespace
{
// The settings' look-up: every fixed step asks for them.
KeptManagerLookUp<Physics2DSettings, ManagerContext::kPhysics2DSettings> s_Physics2DSettingsLookUp;
}

Physics2DSettings::~Physics2DSettings()
{
    // GetPhysics2DSettingsPtr answers from this look-up, so it has to be told when the object goes
    // away.
    s_Physics2DSettingsLookUp.Forget(this);
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // The fields above were assigned without their setters, so the solver's copies have to be
    // rewritten here.
    UpdateSolverProperties();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0u);
    // Resizing alone can leave old rows in place, so each one is overwritten: after a reset all
    // layers collide.
    for (uint32_t& row : m_LayerCollisionMatrix)
        row = kAllLayers;
}

// Brings fields that were written without the setters into the setters' ranges. It changes only
// the object; the solver sees the result when UpdateSolverProperties next runs, as in
// AwakeFromLoad.
void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    m_MinPenetrationForPenalty = ClampPenetration(m_MinPenetrationForPenalty);
    // The list holds addresses, so the clamp writes back into the members. A new tunable has to be
    // added here as well as to the setters and UpdateSolverProperties.
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection,
                         &m_MaxTranslationSpeed, &m_MaxRotationSpeed, &m_BaumgarteScale,
                         &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep, &m_LinearSleepTolerance,
                         &m_AngularSleepTolerance})
        *value = ClampTunable(*value);
}

void Physics2DSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading fills the fields directly, so both the world and the solver globals must be brought
    // up to date here.
    UpdateSolverGravity();
    UpdateSolverProperties();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    m_Gravity = gravity;
    UpdateSolverGravity();
}

void Physics2DSettings::SetVelocityIterations(int count)
{
    m_VelocityIterations = std::max(count, 1);
}

void Physics2DSettings::SetPositionIterations(int count)
{
    m_PositionIterations = std::max(count, 1);
}

// Generates the setters that share one clamp range. Each stores the clamped value before the push,
// because UpdateSolverProperties reads the members. SetMinPenetrationForPenalty is written out by
// hand since its ceiling differs.
#define PHYSICS2D_TUNABLE_SETTER(Name, member) \
    void Physics2DSettings::Set##Name(float value) \
    { \
        member = ClampTunable(value); \
        UpdateSolverProperties(); \
    }
PHYSICS2D_TUNABLE_SETTER(VelocityThreshold, m_VelocityThreshold)
PHYSICS2D_TUNABLE_SETTER(MaxLinearCorrection, m_MaxLinearCorrection)
PHYSICS2D_TUNABLE_SETTER(MaxAngularCorrection, m_MaxAngularCorrection)
PHYSICS2D_TUNABLE_SETTER(MaxTranslationSpeed, m_MaxTranslationSpeed)
PHYSICS2D_TUNABLE_SETTER(MaxRotationSpeed, m_MaxRotationSpeed)
PHYSICS2D_TUNABLE_SETTER(BaumgarteScale, m_BaumgarteScale)
PHYSICS2D_TUNABLE_SETTER(BaumgarteTOIScale, m_BaumgarteTimeOfImpactScale)
PHYSICS2D_TUNABLE_SETTER(TimeToSleep, m_TimeToSleep)
PHYSICS2D_TUNABLE_SETTER(LinearSleepTolerance, m_LinearSleepTolerance)
PHYSICS2D_TUNABLE_SETTER(AngularSleepTolerance, m_AngularSleepTolerance)
#undef PHYSICS2D_TUNABLE_SETTER

void Physics2DSettings::SetMinPenetrationForPenalty(float value)
{
    m_MinPenetrationForPenalty = ClampPenetration(value);
    UpdateSolverProperties();
}

// Rewrites the whole set each time, so one call after any change is enough. The targets are
// globals, not fields of a world, so no world has to exist.
void Physics2DSettings::UpdateSolverProperties()
{
    b2_polygonRadius = m_MinPenetrationForPenalty;
    b2_velocityThreshold = m_VelocityThreshold;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // The default of 8 degrees becomes about 0.1396 radians.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    b2_maxTranslation = m_MaxTranslationSpeed;
    // The solver keeps each limit and its square separately; they must change together. A limit of
    // 100 gives 10000.
    b2_maxTranslationSquared = b2_maxTranslation * b2_maxTranslation;
    b2_maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    b2_maxRotationSquared = b2_maxRotation * b2_maxRotation;
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaugarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;
}

void Physics2DSettings::UpdateSolverGravity()
{
    b2World* world = GetPhysicsWorld2D();
    // With no world the value simply stays in m_Gravity until a later call finds one.
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // The world already has the new value; zero gravity accelerates nothing, so sleeping bodies
    // may go on sleeping.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // A sleeping body is not simulated, so it would hang in place under the new gravity until
        // something else woke it.
        if (body->GetType() == b2_dynamicBody && body->gravityScale != 0.0f)
            body->SetAwake(true);
    }
}

void Physics2DSettings::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        ErrorString(Format("Failed IgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        return;
    }
    // Has to come before the indexing below, as a short matrix may not have the rows yet.
    CompleteMatrix(m_LayerCollisionMatrix);
    if (ignore)
    {
        // Both halves are changed to keep the matrix symmetric. Ignoring layers 3 and 5 clears bit
        // 5 (0x20) in row 3 and bit 3 (0x08) in row 5; for two equal layers both lines touch the
        // same bit.
        m_LayerCollisionMatrix[layer1] &= ~(1u << layer2);
        m_LayerCollisionMatrix[layer2] &= ~(1u << layer1);
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << layer2;
        m_LayerCollisionMatrix[layer2] |= 1u << layer1;
    }
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!IsLayer(layer1) || !IsLayer(layer2))
    {
        ErrorString(
            Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1));
        // An invalid layer gives the same answer as a colliding pair, with the error message as
        // the only difference.
        return false;
    }
    // A missing row means the layer collides with everything, matching what CompleteMatrix would
    // add.
    if ((size_t)layer1 >= m_LayerCollisionMatrix.size())
        return false;
    // A set bit means the pair collides, so the pair is ignored when the bit is clear.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void Physics2DSettings::InitializeClass()
{
    // Lets data saved under the older field name load into the present one.
    RegisterAllowNameConversion("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GlobalCallbacks::Get().didDestroyWorld.Register(&RecreatePhysicsWorld2D);
    InitializePhysicsManager2D();
}

void Physics2DSettings::CleanupClass()
{
    CleanupPhysicsManager2D();
}

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // A pass that only remaps object references needs just the material, the one reference this
    // class adds; the plain values are skipped.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        return;
    }
    transfer.Transfer(m_Gravity, "m_Gravity", kGravityFlags);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    if constexpr (TransferFunction::IsReading())
    {
        // Version 1 data stored these two options under other names. Writing uses the new names
        // only.
        if (transfer.IsOldVersion(1))
        {
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
            transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
        }
        else
        {
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
            transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
        }
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // Pads after the three bools so that the matrix starts aligned. Reading and writing must both
    // do this, or their positions in the data would differ.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMatrixFlags);
    // Stored data may hold fewer than 32 rows; the added ones let the new layers collide.
    if constexpr (TransferFunction::IsReading())
        CompleteMatrix(m_LayerCollisionMatrix);
}

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return s_Physics2DSettingsLookUp.Get();
}

Physics2DSettings& GetPhysics2DSettings()
{
    // Dereferences without a test, so call it only where the settings object is known to exist.
    return *GetPhysics2DSettingsPtr();
}

IMPLEMENT_OBJECT_CLASS(Physics2DSettings, Physics2DSettings)
IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)
