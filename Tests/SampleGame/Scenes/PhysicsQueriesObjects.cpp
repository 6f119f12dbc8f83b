// The scene queries and the character controller of "Physics", left of the
// stack (x from -10 to -8, in front of it): a wall of a box collider and a
// character controller that walks into it (Scripts/Physics/PhysicsWalker.cs),
// and a script that asks the scene's queries from C# once the stack has
// settled and reads the first box's contacts (Scripts/Physics/PhysicsQueries.cs).
// Right of the stack (x 8, z -6), beyond the car, a rock standing on the
// ground: a mesh collider over the cube mesh scaled to 3 x 2 x 3 (its top at
// y 2), with a second character controller started inside it, which its
// first move puts on top (Scripts/Physics/PhysicsBuriedController.cs). The
// wall is drawn in bricks and the rock in stone; the controllers are not
// drawn.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Tests/SampleGame/SceneWriting.h"
#include "Tests/SampleGame/Scenes/SceneLook.h"

namespace
{
const Vector3f kPhysicsWallPlace(-10.0f, 1.5f, -2.0f);
const Vector3f kPhysicsWallSize(1.0f, 3.0f, 3.0f);
// The controller (height 2, radius 0.3) starts a little above the ground and
// walks along -x into the wall's face at x -9.5.
const Vector3f kPhysicsWalkerStart(-8.5f, 1.1f, -2.0f);
// The rock stands on the ground: its bottom lies in the ground's plane.
const Vector3f kPhysicsRockPlace(8.0f, 1.0f, -6.0f);
const Vector3f kPhysicsRockSize(3.0f, 2.0f, 3.0f);
}

void WritePhysicsQueryObjects(SampleData::SceneWriter& scene, Mesh* cube)
{
    Orvel::GameObject& wall = scene.AddGameObject("Controller Wall", kPhysicsWallPlace);
    static_cast<BoxCollider&>(scene.AddComponent(wall, ClassTraits_BoxCollider::kClassID)).SetSize(kPhysicsWallSize);
    SampleLook::AddProp(scene, "Controller Wall Shape", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Physics Controller Wall", SampleLook::Texture(scene, SampleLook::kBricks),
                                        ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), Vector2f(3.0f, 3.0f)),
                        Vector3f(0.0f, 0.0f, 0.0f), kPhysicsWallSize, &wall);

    Orvel::GameObject& walker = scene.AddGameObject("Walker", kPhysicsWalkerStart);
    scene.AddComponent(walker, ClassTraits_CharacterController::kClassID);
    scene.AddScript(walker, "PhysicsWalker");

    Orvel::GameObject& rock = scene.AddGameObject("Rock", kPhysicsRockPlace);
    rock.GetComponentTransform().SetLocalScale(kPhysicsRockSize);
    static_cast<MeshCollider&>(scene.AddComponent(rock, ClassTraits_MeshCollider::kClassID)).SetSharedMesh(cube);
    // Drawn by a child, so that the rock's own object holds the collider's
    // cube alone.
    SampleLook::AddProp(scene, "Rock Shape", SampleLook::Box(scene),
                        SampleLook::Lit(scene, "Physics Rock", SampleLook::Texture(scene, SampleLook::kStone),
                                        ColorRGBAf(0.85f, 0.8f, 0.72f, 1.0f), Vector2f(1.5f, 1.0f)),
                        Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), &rock);
    Orvel::GameObject& buried = scene.AddGameObject("Buried Walker", kPhysicsRockPlace);
    scene.AddComponent(buried, ClassTraits_CharacterController::kClassID);
    scene.AddScript(buried, "PhysicsBuriedController");

    // The bottom box of the stack, made before.
    scene.SetScriptFields(scene.AddScript(scene.AddGameObject("Physics Queries"), "PhysicsQueries"),
                          SampleData::ScriptFields().Reference("bottom", "GameObject", scene.FindGameObject("Box 1")));
}
