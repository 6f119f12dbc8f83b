// "Physics": a ground with a mesh collider, a stack of five boxes with rigid
// bodies and a ball dropped onto them through a trigger volume. Each box's
// script (Scripts/Physics/PhysicsBox.cs) counts its collisions, the volume's
// (PhysicsTrigger.cs) what enters it, and the watcher (PhysicsWatch.cs) logs
// the positions at fixed steps and ends the scene after 300 of them. The
// camera looks down at the stack from the front, over a yard of flagstones
// set in a wider grass field, under a gradient sky and a sun from behind the
// camera's left that casts soft shadows; the bodies are painted metal
// crates, the ball plain yellow, all lit (check_physics.py projects the same
// view).
// Behind the stack a constant force pushes a box along the ground
// (PhysicsPushed.cs logs where it is), and a kinematic gate that a script
// moves through its transform (PhysicsGate.cs) passes through a static
// trigger (PhysicsGateTrigger.cs) and shoves a dynamic box out of its way.

#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Rendering/Camera.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

void WritePhysicsQueryObjects(SampleData::SceneWriter& scene, Mesh* cube);

void WritePhysicsJointObjects(SampleData::SceneWriter& scene);

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const ColorRGBAf kPhysicsBallColor(1.0f, 0.9f, 0.15f, 1.0f);
// The boxes' paint from the bottom up, alternating red and blue so that
// their edges show.
const ColorRGBAf kPhysicsBoxRed(1.0f, 0.3f, 0.22f, 1.0f);
const ColorRGBAf kPhysicsBoxBlue(0.3f, 0.55f, 1.0f, 1.0f);
const int kPhysicsBoxCount = 5;
// The yard the bodies stand on (its mesh is the ground's collider), a
// flagstone every 2 m; around it a grass field without a collider a little
// lower, so that the picture shows land out to its horizon.
const float kPhysicsGroundSize = 20.0f;
const float kPhysicsGroundTile = 2.0f;
const float kPhysicsFieldSize = 600.0f;
const float kPhysicsFieldTile = 4.0f;
const float kPhysicsFieldDepth = 0.05f;
// Each box starts a little above the one below, so that the stack settles.
const float kPhysicsBoxGap = 0.02f;
const Vector3f kPhysicsBallStart(0.0f, 9.0f, 0.0f);
// The trigger volume the ball falls through, above the stack's top.
const Vector3f kPhysicsTriggerPlace(0.0f, 7.0f, 0.0f);
const Vector3f kPhysicsTriggerSize(2.0f, 0.5f, 2.0f);
// Above and in front of the stack, looking down on it, so that the yard,
// the car right of the stack and the flag at its left show at an angle.
const Vector3f kPhysicsCameraPlace(0.0f, 12.0f, -16.0f);
const Vector3f kPhysicsCameraTarget(0.0f, 2.0f, 2.0f);
// Far enough for the field to reach nearly to the horizon.
const float kPhysicsCameraFar = 300.0f;
// From behind the camera's left, low enough to light the hanging flag's face.
const float kPhysicsSunYaw = 25.0f;
const float kPhysicsSunPitch = 35.0f;
const Vector3f kPhysicsConcavePlace(-6.0f, 2.0f, 6.0f);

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

namespace
{
const ColorRGBAf kPhysicsPushedColor(0.35f, 0.95f, 0.35f, 1.0f);
const ColorRGBAf kPhysicsGateColor(0.75f, 0.4f, 1.0f, 1.0f);
const ColorRGBAf kPhysicsShovedColor(1.0f, 0.6f, 0.15f, 1.0f);
// Behind the stack: a box that a constant force pushes along +x, and further
// back the lane of a kinematic gate that passes through a static trigger and
// shoves a dynamic box in its way.
const Vector3f kPhysicsPushedStart(-8.0f, 0.5f, 4.0f);
const Vector3f kPhysicsPushForce(5.0f, 0.0f, 0.0f);
// Slippery, and slowed by drag, so that the push beats the friction and the
// box stays on the ground to the end.
const float kPhysicsPushedFriction = 0.2f;
const float kPhysicsPushedDrag = 0.5f;
const Vector3f kPhysicsGateStart(-7.0f, 0.5f, 7.0f);
const Vector3f kPhysicsGateTriggerPlace(-4.0f, 1.0f, 7.0f);
const Vector3f kPhysicsGateTriggerSize(1.0f, 2.0f, 1.0f);
const Vector3f kPhysicsShovedStart(0.0f, 0.5f, 7.0f);

/// The pushed box, the gate, its trigger and the box the gate shoves.
void WritePhysicsPushes(SampleData::SceneWriter& scene)
{
    Mesh* cube = SampleLook::Box(scene);
    Texture2D* metal = SampleLook::Texture(scene, SampleLook::kMetal);
    Orvel::GameObject& pushed = scene.AddGameObject("Pushed Box", kPhysicsPushedStart);
    scene.AddMeshRenderer(pushed, cube, SampleLook::Lit(scene, "Physics Pushed", metal, kPhysicsPushedColor));
    BoxCollider& pushedCollider = static_cast<BoxCollider&>(scene.AddComponent(pushed, ClassTraits_BoxCollider::kClassID));
    PhysicMaterial* slippery = static_cast<PhysicMaterial*>(SampleData::Make(ClassTraits_PhysicMaterial::kClassID));
    slippery->SetName("Physics Slippery");
    slippery->SetStaticFriction(kPhysicsPushedFriction);
    slippery->SetDynamicFriction(kPhysicsPushedFriction);
    scene.AddAsset(*slippery);
    pushedCollider.SetMaterial(PPtr<PhysicMaterial>(slippery));
    static_cast<Rigidbody&>(scene.AddComponent(pushed, ClassTraits_Rigidbody::kClassID)).SetDrag(kPhysicsPushedDrag);
    static_cast<ConstantForce&>(scene.AddComponent(pushed, ClassTraits_ConstantForce::kClassID)).m_Force = kPhysicsPushForce;
    scene.AddScript(pushed, "PhysicsPushed");

    Orvel::GameObject& gateTrigger = scene.AddGameObject("Gate Trigger", kPhysicsGateTriggerPlace);
    BoxCollider& volume = static_cast<BoxCollider&>(scene.AddComponent(gateTrigger, ClassTraits_BoxCollider::kClassID));
    volume.SetSize(kPhysicsGateTriggerSize);
    volume.SetIsTrigger(true);
    scene.AddScript(gateTrigger, "PhysicsGateTrigger");

    Orvel::GameObject& gate = scene.AddGameObject("Gate", kPhysicsGateStart);
    scene.AddMeshRenderer(gate, cube, SampleLook::Lit(scene, "Physics Gate", metal, kPhysicsGateColor));
    scene.AddComponent(gate, ClassTraits_BoxCollider::kClassID);
    static_cast<Rigidbody&>(scene.AddComponent(gate, ClassTraits_Rigidbody::kClassID)).SetIsKinematic(true);
    DizoDadurized& gateScript = scene.AddScript(gate, "PhysicsGate");

    Orvel::GameObject& shoved = scene.AddGameObject("Shoved Box", kPhysicsShovedStart);
    scene.AddMeshRenderer(shoved, cube,
                          SampleLook::Lit(scene, "Physics Shoved", SampleLook::Texture(scene, SampleLook::kPlanks),
                                          kPhysicsShovedColor));
    scene.AddComponent(shoved, ClassTraits_BoxCollider::kClassID);
    scene.AddComponent(shoved, ClassTraits_Rigidbody::kClassID);
    scene.SetScriptFields(gateScript,
                          SampleData::ScriptFields().Reference("shoved", "Transform", shoved.QueryComponentTransform()));
}
}

void WritePhysicsBodyObjects(SampleData::SceneWriter& scene);

void WritePhysicsClothObjects(SampleData::SceneWriter& scene, Camera& camera);

void WritePhysicsCar(SampleData::SceneWriter& scene);  // PhysicsCarObjects.cpp

void WritePhysicsScene(SampleData::SceneWriter& scene)
{
    EnsurePhysicsManager();
    Camera& camera = scene.AddCamera("Physics Camera", kPhysicsCameraPlace,
                                     SampleLook::LookAt(kPhysicsCameraPlace, kPhysicsCameraTarget), ColorRGBAf());
    camera.SetFar(kPhysicsCameraFar);
    SampleLook::AddSky(scene, camera);
    SampleLook::AddSun(scene, "Physics Sun", kPhysicsSunYaw, kPhysicsSunPitch);

    // The ground: a square yard at y = 0 with a mesh collider on its own
    // mesh, which the player cooks when it loads the scene.
    Orvel::GameObject& ground = scene.AddGameObject("Ground");
    Mesh* groundMesh = SampleLook::Field(scene, kPhysicsGroundSize, kPhysicsGroundTile);
    scene.AddMeshRenderer(ground, groundMesh,
                          SampleLook::Lit(scene, "Physics Yard", SampleLook::Texture(scene, SampleLook::kStone), kWhite));
    static_cast<MeshCollider&>(scene.AddComponent(ground, ClassTraits_MeshCollider::kClassID)).SetSharedMesh(groundMesh);
    SampleLook::AddProp(scene, "Field",
                        SampleLook::Field(scene, kPhysicsFieldSize, kPhysicsFieldTile, 24),
                        SampleLook::Lit(scene, "Physics Field", SampleLook::Texture(scene, SampleLook::kGrass), kWhite),
                        Vector3f(0.0f, -kPhysicsFieldDepth, 0.0f));

    Mesh* cube = SampleLook::Box(scene);
    Texture2D* metal = SampleLook::Texture(scene, SampleLook::kMetal);
    Orvel::Material* boxMaterials[2] = {SampleLook::Lit(scene, "Physics Box Red", metal, kPhysicsBoxRed),
                                        SampleLook::Lit(scene, "Physics Box Blue", metal, kPhysicsBoxBlue)};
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
    scene.AddMeshRenderer(ball, SampleLook::Ball(scene), SampleLook::Lit(scene, "Physics Ball", nullptr, kPhysicsBallColor));
    static_cast<SphereCollider&>(scene.AddComponent(ball, ClassTraits_SphereCollider::kClassID)).SetRadius(0.5f);
    static_cast<Rigidbody&>(scene.AddComponent(ball, ClassTraits_Rigidbody::kClassID)).SetAngularDrag(5.0f);

    Orvel::GameObject& trigger = scene.AddGameObject("Trigger", kPhysicsTriggerPlace);
    BoxCollider& volume = static_cast<BoxCollider&>(scene.AddComponent(trigger, ClassTraits_BoxCollider::kClassID));
    volume.SetSize(kPhysicsTriggerSize);
    volume.SetIsTrigger(true);
    scene.AddScript(trigger, "PhysicsTrigger");

    Orvel::GameObject& watcher = scene.AddGameObject("Physics Watch");
    scene.SetScriptFields(scene.AddScript(watcher, "PhysicsWatch"),
                          SampleData::ScriptFields().Reference("ball", "Transform", ball.QueryComponentTransform()));

    WritePhysicsPushes(scene);
    // The collider meshes of the rock and of the concave body.
    Mesh* colliderCube = scene.Cube();
    WritePhysicsQueryObjects(scene, colliderCube);
    WritePhysicsClothObjects(scene, camera);
    WritePhysicsJointObjects(scene);

    // Where the boxes rest on the mesh ground (Scripts/Physics/PhysicsRest.cs).
    scene.AddScript(scene.AddGameObject("Physics Rest"), "PhysicsRest");

    // A concave mesh collider on a body that is not kinematic gets no shape:
    // the first fixed step logs why, once. Unseen, and held in place.
    Orvel::GameObject& concave = scene.AddGameObject("Concave Body", kPhysicsConcavePlace);
    static_cast<Rigidbody&>(scene.AddComponent(concave, ClassTraits_Rigidbody::kClassID)).SetUseGravity(false);
    static_cast<MeshCollider&>(scene.AddComponent(concave, ClassTraits_MeshCollider::kClassID)).SetSharedMesh(colliderCube);
    WritePhysicsBodyObjects(scene);

    WritePhysicsCar(scene);
}
