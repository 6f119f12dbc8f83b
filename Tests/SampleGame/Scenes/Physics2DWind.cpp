// The wind of "Physics2D": "Wind", a static trigger box of size 4 at (20, 2)
// used by an area effector that pushes along +x with 10 N (global angle, no
// variation, no drag), and "Leaf", a weightless-by-gravity ball of radius
// 0.25 at rest at (19, 2) inside it, with the probe Scripts/Physics2D/WindProbe.cs.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/AreaEffector2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tests/SampleGame/SceneWriting.h"

void WritePhysics2DWind(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& wind = scene.AddGameObject("Wind", Vector3f(20.0f, 2.0f, 0.0f));
    BoxCollider2D& area = static_cast<BoxCollider2D&>(scene.AddComponent(wind, ClassTraits_BoxCollider2D::kClassID));
    area.SetSize(Vector2f(4.0f, 4.0f));
    area.SetIsTrigger(true);
    area.SetUsedByEffector(true);
    AreaEffector2D& effector =
        static_cast<AreaEffector2D&>(scene.AddComponent(wind, ClassTraits_AreaEffector2D::kClassID));
    effector.SetUseGlobalAngle(true);
    effector.SetForceAngle(0.0f);
    effector.SetForceMagnitude(10.0f);
    effector.SetForceVariation(0.0f);
    effector.SetDrag(0.0f);
    effector.SetAngularDrag(0.0f);

    Orvel::GameObject& leaf = scene.AddGameObject("Leaf", Vector3f(19.0f, 2.0f, 0.0f));
    Rigidbody2D& body = static_cast<Rigidbody2D&>(scene.AddComponent(leaf, ClassTraits_Rigidbody2D::kClassID));
    body.SetGravityScale(0.0f);
    CircleCollider2D& circle =
        static_cast<CircleCollider2D&>(scene.AddComponent(leaf, ClassTraits_CircleCollider2D::kClassID));
    circle.SetRadius(0.25f);
    scene.AddScript(leaf, "WindProbe");
}
