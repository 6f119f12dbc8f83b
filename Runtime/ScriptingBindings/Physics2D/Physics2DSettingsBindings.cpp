// OrvelEngine.Physics2D: the global 2D settings, forwarded to the 2D physics
// settings, and the collision control and touch tests, forwarded to the 2D
// physics manager. Registered with the queries (Physics2DBindings.cpp).

#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"

#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

namespace
{
/// The collider a wrapper holds; null for a null wrapper or a gone collider.
Collider2D* Collider2DArgument(MonoObject* wrapper)
{
    // GetPtr gives null where GetReference would raise, so the collision calls below do not throw
    // for a missing collider but pass null to the manager.
    return ReadOnlyScriptingObjectOfType<Collider2D>(wrapper).GetPtr();
}

// Reads a setting through a member pointer, so one template serves ints, floats, flags and the
// gravity vector. Value is deduced from the field.
template<class Value>
Value SettingsValue2D(Value Physics2DSettings::*field)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // Without a settings object the getters return a value-initialised result: 0 for numbers and
    // false for flags, not the engine's usual defaults.
    return settings != nullptr ? settings->*field : Value();
}

// Writes go through the settings' setter and not to the field, so whatever the setter does beyond
// storing also happens for scripts. Without a settings object the write is dropped silently.
template<class Value>
void ApplySetting2D(void (Physics2DSettings::*setter)(Value), Value value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        (settings->*setter)(value);
}
}

// Name is pasted into both function names and the setter's name, while the field is given apart
// because it can differ: BaumgarteTOIScale is kept in m_BaumgarteTimeOfImpactScale.
#define PHYSICS2D_SETTING_BINDING(Type, Name, field)                   \
    Type Physics2D_Get_Custom_Prop##Name()                             \
    {                                                                  \
        return SettingsValue2D(&Physics2DSettings::field);             \
    }                                                                  \
    void Physics2D_Set_Custom_Prop##Name(Type value)                   \
    {                                                                  \
        ApplySetting2D<Type>(&Physics2DSettings::Set##Name, value);    \
    }
// This line yields Physics2D_Get_Custom_PropVelocityIterations, which reads m_VelocityIterations,
// and its Set twin, which calls SetVelocityIterations. A new setting needs a field and a setter
// the macro can reach.
PHYSICS2D_SETTING_BINDING(int, VelocityIterations, m_VelocityIterations)
PHYSICS2D_SETTING_BINDING(int, PositionIterations, m_PositionIterations)
PHYSICS2D_SETTING_BINDING(float, VelocityThreshold, m_VelocityThreshold)
PHYSICS2D_SETTING_BINDING(float, MaxLinearCorrection, m_MaxLinearCorrection)
PHYSICS2D_SETTING_BINDING(float, MaxAngularCorrection, m_MaxAngularCorrection)
PHYSICS2D_SETTING_BINDING(float, MaxTranslationSpeed, m_MaxTranslationSpeed)
PHYSICS2D_SETTING_BINDING(float, MaxRotationSpeed, m_MaxRotationSpeed)
PHYSICS2D_SETTING_BINDING(float, MinPenetrationForPenalty, m_MinPenetrationForPenalty)
PHYSICS2D_SETTING_BINDING(float, BaumgarteScale, m_BaumgarteScale)
PHYSICS2D_SETTING_BINDING(float, BaumgarteTOIScale, m_BaumgarteTimeOfImpactScale)
PHYSICS2D_SETTING_BINDING(float, TimeToSleep, m_TimeToSleep)
PHYSICS2D_SETTING_BINDING(float, LinearSleepTolerance, m_LinearSleepTolerance)
PHYSICS2D_SETTING_BINDING(float, AngularSleepTolerance, m_AngularSleepTolerance)
#undef PHYSICS2D_SETTING_BINDING

// The flags arrive as bytes: any non-zero value is true.
#define PHYSICS2D_FLAG_BINDING(Name, field)                                 \
    bool Physics2D_Get_Custom_Prop##Name()                                  \
    {                                                                       \
        return SettingsValue2D(&Physics2DSettings::field);                  \
    }                                                                       \
    void Physics2D_Set_Custom_Prop##Name(uint8_t value)                     \
    {                                                                       \
        ApplySetting2D<bool>(&Physics2DSettings::Set##Name, value != 0);    \
    }
PHYSICS2D_FLAG_BINDING(QueriesHitTriggers, m_QueriesHitTriggers)
PHYSICS2D_FLAG_BINDING(QueriesStartInColliders, m_QueriesStartInColliders)
PHYSICS2D_FLAG_BINDING(ChangeStopsCallbacks, m_ChangeStopsCallbacks)
#undef PHYSICS2D_FLAG_BINDING

void Physics2D_CUSTOM_INTERNAL_get_gravity(Vector2f& value)
{
    // The vector is returned through the reference, which is overwritten even when there are no
    // settings.
    value = SettingsValue2D(&Physics2DSettings::m_Gravity);
}

void Physics2D_CUSTOM_INTERNAL_set_gravity(const Vector2f& value)
{
    // The type is spelled out because deduction would find const Vector2f& from the setter but
    // Vector2f from the value, and would not compile.
    ApplySetting2D<const Vector2f&>(&Physics2DSettings::SetGravity, value);
}

// Any non-zero byte means ignore and 0 restores collision for the pair. With no manager the call
// does nothing, and the wrappers are not even resolved.
void Physics2D_CUSTOM_IgnoreCollision(MonoObject* collider1, MonoObject* collider2, uint8_t ignore)
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->IgnoreCollision(Collider2DArgument(collider1), Collider2DArgument(collider2), ignore != 0);
}

bool Physics2D_CUSTOM_GetIgnoreCollision(MonoObject* collider1, MonoObject* collider2)
{
    const Physics2DManager* manager = GetPhysicsManager2D();
    // The manager test comes first, so with no manager the answer is false and the second half is
    // not evaluated. The queries below rely on the same short circuit.
    return manager != nullptr && manager->GetIgnoreCollision(Collider2DArgument(collider1), Collider2DArgument(collider2));
}

// Takes two layer numbers, not masks, and passes them on without a range check.
void Physics2D_CUSTOM_IgnoreLayerCollision(int layer1, int layer2, uint8_t ignore)
{
    if (Physics2DManager* manager = GetPhysicsManager2D())
        manager->IgnoreLayerCollision(layer1, layer2, ignore != 0);
}

bool Physics2D_CUSTOM_GetIgnoreLayerCollision(int layer1, int layer2)
{
    const Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->GetIgnoreLayerCollision(layer1, layer2);
}

// False can mean that the colliders are apart or that there is no manager; the script cannot tell
// the two cases apart.
bool Physics2D_CUSTOM_IsTouching(MonoObject* collider1, MonoObject* collider2)
{
    const Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouching(Collider2DArgument(collider1), Collider2DArgument(collider2));
}

// Here the layers come as one mask, unlike the two layer numbers above, and the mask reaches the
// manager unchanged.
bool Physics2D_CUSTOM_IsTouchingLayers(MonoObject* collider, int layerMask)
{
    const Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouchingLayers(Collider2DArgument(collider), layerMask);
}
