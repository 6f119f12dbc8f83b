// Least forms of module entry points the procedural path calls, under their
// final names, until the modules' own work defines them (keep one copy when
// both exist): the procedural updates change nothing, the procedural bounds
// add nothing, GenerateProcedural appends nothing. GetGravity is the module's
// rule without a physics world: (0, -9.81, 0) times the gravity modifier.

#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

void InitialModule::GenerateProcedural(const ParticleSystemReadOnlyState&, const ParticleSystemState&,
                                       ParticleSystemParticles&, const ParticleSystemEmitReplay&)
{
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state) const
{
    if (gravityModifier == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f gravity = Vector3f(0.0f, -9.81f, 0.0f) * gravityModifier;
    return roState.moveWithTransform ? state.worldToLocal.MultiplyVector3(gravity) : gravity;
}

void ShapeModule::CalculateProceduralBounds(MinMaxAABB&, const Vector3f&, Vector2f) const
{
}
