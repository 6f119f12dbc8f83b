// "Physics": a ground with a box collider, a stack of five boxes with rigid
// bodies and a ball dropped onto them through a trigger volume. Each box's
// script (Scripts/Physics/PhysicsBox.cs) counts its collisions, the volume's
// (PhysicsTrigger.cs) what enters it, and the watcher (PhysicsWatch.cs) logs
// the positions at fixed steps and ends the scene after 300 of them. The
// camera looks at the stack from the front; everything is unlit.

#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
const ColorRGBAf kPhysicsClearColor(0.6f, 0.75f, 0.9f, 1.0f);
const ColorRGBAf kPhysicsGroundColor(0.35f, 0.35f, 0.35f, 1.0f);
const ColorRGBAf kPhysicsBallColor(0.95f, 0.9f, 0.2f, 1.0f);
// The boxes from the bottom up, alternating so that their edges show.
const ColorRGBAf kPhysicsBoxColors[] = {ColorRGBAf(0.85f, 0.25f, 0.2f, 1.0f), ColorRGBAf(0.2f, 0.45f, 0.85f, 1.0f),
                                        ColorRGBAf(0.85f, 0.25f, 0.2f, 1.0f), ColorRGBAf(0.2f, 0.45f, 0.85f, 1.0f),
                                        ColorRGBAf(0.85f, 0.25f, 0.2f, 1.0f)};
const int kPhysicsBoxCount = 5;
const float kPhysicsGroundSize = 20.0f;
// Each box starts a little above the one below, so that the stack settles.
const float kPhysicsBoxGap = 0.02f;
const Vector3f kPhysicsBallStart(0.0f, 9.0f, 0.0f);
// The trigger volume the ball falls through, above the stack's top.
const Vector3f kPhysicsTriggerPlace(0.0f, 7.0f, 0.0f);
const Vector3f kPhysicsTriggerSize(2.0f, 0.5f, 2.0f);
const Vector3f kPhysicsCameraPlace(0.0f, 3.0f, -11.0f);

/// A physics manager in its slot while the scene is made: colliders take their
/// contact offset from it when they are made (the offset is not stored, and
/// the writer, activating what it stores, builds their shapes), as the
/// player's colliders take it from the loaded one. The generator makes the
/// managers it stores without installing them.
void EnsurePhysicsManager()
{
    if (GetPhysicsManagerPtr() != nullptr)
        return;
    Object* manager = SampleData::Make(ClassTraits_PhysicsManager::kClassID);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeFromLoad(kDefaultAwakeFromLoad);
}
}

void WritePhysicsScene(SampleData::SceneWriter& scene)
{
    EnsurePhysicsManager();
    scene.AddCamera("Physics Camera", kPhysicsCameraPlace, Quaternionf::identity(), kPhysicsClearColor);
    Shader* unlit = scene.UnlitShader();

    // The ground: a square plane at y = 0 on a box collider one unit thick below it.
    Orvel::GameObject& ground = scene.AddGameObject("Ground");
    scene.AddMeshRenderer(ground, scene.Ground(kPhysicsGroundSize), scene.AddMaterial("Physics Ground", unlit, kPhysicsGroundColor));
    BoxCollider& groundCollider = static_cast<BoxCollider&>(scene.AddComponent(ground, ClassTraits_BoxCollider::kClassID));
    groundCollider.SetSize(Vector3f(kPhysicsGroundSize, 1.0f, kPhysicsGroundSize));
    groundCollider.SetCenter(Vector3f(0.0f, -0.5f, 0.0f));

    Mesh* cube = scene.Cube();
    Orvel::Material* boxMaterials[2] = {scene.AddMaterial("Physics Box Red", unlit, kPhysicsBoxColors[0]),
                                        scene.AddMaterial("Physics Box Blue", unlit, kPhysicsBoxColors[1])};
    for (int i = 0; i < kPhysicsBoxCount; ++i)
    {
        const std::string name = "Box " + std::to_string(i + 1);
        const float y = 0.5f + (float)i + kPhysicsBoxGap * (float)(i + 1);
        Orvel::GameObject& box = scene.AddGameObject(name.c_str(), Vector3f(0.0f, y, 0.0f));
        scene.AddMeshRenderer(box, cube, boxMaterials[i % 2]);
        scene.AddComponent(box, ClassTraits_BoxCollider::kClassID);
        scene.AddComponent(box, ClassTraits_Rigidbody::kClassID);
        scene.AddScript(box, "PhysicsBox");
    }

    // The ball, turning slowly, so that it comes to rest on the top box.
    Orvel::GameObject& ball = scene.AddGameObject("Ball", kPhysicsBallStart);
    scene.AddMeshRenderer(ball, scene.Sphere(), scene.AddMaterial("Physics Ball", unlit, kPhysicsBallColor));
    static_cast<SphereCollider&>(scene.AddComponent(ball, ClassTraits_SphereCollider::kClassID)).SetRadius(0.5f);
    static_cast<Rigidbody&>(scene.AddComponent(ball, ClassTraits_Rigidbody::kClassID)).SetAngularDrag(5.0f);

    Orvel::GameObject& trigger = scene.AddGameObject("Trigger", kPhysicsTriggerPlace);
    BoxCollider& volume = static_cast<BoxCollider&>(scene.AddComponent(trigger, ClassTraits_BoxCollider::kClassID));
    volume.SetSize(kPhysicsTriggerSize);
    volume.SetIsTrigger(true);
    scene.AddScript(trigger, "PhysicsTrigger");

    Orvel::GameObject& watcher = scene.AddGameObject("Physics Watch");
    scene.AddScript(watcher, "PhysicsWatch");
}
