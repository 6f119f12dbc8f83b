// The colliding emitters of "Particles", left of the others: "Drop" at
// (-3, 0, 0) sends orange particles straight down onto the plane of the empty
// "Floor" at (-3, -2, 0), which takes their whole lifetime (they die where they
// touch it), on top of a stone slab; "Hit" at (-1, 2.5, 0) drops white-blue
// particles onto the box collider of "Block" at (-1, 1.8, 0) (drawn as a
// plank of its size), against which they bounce at half their speed with
// collision messages on. The scripts on "Hit" and
// "Block" (Scripts/Particles/) count their messages; check_particles.py holds
// the same placement.

#include <cmath>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
void SetCollisionConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.scalar = value;
    curve.BuildCurves();
}

/// Emission straight down: the emitter's forward axis turned onto world −y.
void PointDown(ParticleSystem& system)
{
    const float h = std::sqrt(0.5f);
    system.GetGameObject().QueryComponentTransform()->SetLocalRotation(Quaternionf(h, 0.0f, 0.0f, h));
}
}

typedef ParticleSystem& (*ParticlesCollisionEmitterMaker)(SampleData::SceneWriter&, const char*, const Vector3f&,
                                                           float, float, float, float, const ColorRGBA32&,
                                                           Orvel::Material*);

void WriteParticlesCollision(SampleData::SceneWriter& scene, ParticlesCollisionEmitterMaker addEmitter)
{
    Orvel::Material* dropMaterial = SampleLook::RoundParticle(scene, "Drop", ColorRGBAf(1, 1, 1, 1));
    ParticleSystem& drop = addEmitter(scene, "Drop", Vector3f(-3.0f, 0.0f, 0.0f), 0.0f, 30.0f, 2.0f, 0.3f,
                                      ColorRGBA32(255, 128, 0, 255), dropMaterial);
    PointDown(drop);
    drop.GetReadOnlyState().randomSeed = 11;
    SetCollisionConstant(drop.GetInitialModule().startLifetime, 3.0f);
    Orvel::GameObject& floor = scene.AddGameObject("Floor", Vector3f(-3.0f, -2.0f, 0.0f));
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    SampleLook::AddProp(scene, "Floor Slab", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Floor Stone", SampleLook::Texture(scene, SampleLook::kStone), white),
                        Vector3f(-3.0f, -2.1f, 0.0f), Vector3f(1.6f, 0.2f, 1.6f));
    CollisionModule& planes = drop.GetCollisionModule();
    planes.enabled = true;
    planes.type = 0;
    planes.m_Primitives[0] = floor.QueryComponentTransform();
    SetCollisionConstant(planes.m_EnergyLossOnCollision, 1.0f);
    SetCollisionConstant(planes.m_Bounce, 0.0f);

    Orvel::Material* hitMaterial = SampleLook::RoundParticle(scene, "Hit", ColorRGBAf(1, 1, 1, 1));
    ParticleSystem& hit = addEmitter(scene, "Hit", Vector3f(-1.0f, 2.5f, 0.0f), 0.0f, 20.0f, 1.0f, 0.2f,
                                     ColorRGBA32(153, 204, 255, 255), hitMaterial);
    PointDown(hit);
    hit.GetReadOnlyState().randomSeed = 12;
    CollisionModule& world = hit.GetCollisionModule();
    world.enabled = true;
    world.type = 1;
    world.collisionMode = 0;
    world.collisionMessages = true;
    SetCollisionConstant(world.m_Bounce, 0.5f);
    scene.AddScript(hit.GetGameObject(), "ParticlesCollisionCounter");

    Orvel::GameObject& block = scene.AddGameObject("Block", Vector3f(-1.0f, 1.8f, 0.0f));
    BoxCollider& box = static_cast<BoxCollider&>(scene.AddComponent(block, ClassTraits_BoxCollider::kClassID));
    box.SetSize(Vector3f(1.0f, 0.2f, 1.0f));
    SampleLook::AddProp(scene, "Block Plank", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Block Planks", SampleLook::Texture(scene, SampleLook::kPlanks), white),
                        Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.2f, 1.0f), &block);
    scene.AddScript(block, "ParticlesCollisionCounter");
}
