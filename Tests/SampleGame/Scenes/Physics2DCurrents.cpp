// The currents of "Physics2D", beyond the ground's end (x 40 and more):
// "Belt", a static box of size (6, 0.5) at (45, 0) driven by a surface
// effector at 2 m/s with force scale 1, carrying "Parcel", a box of size 0.5
// resting on it at (43, 0.5); "Pool", a static trigger box of size 4 at
// (55, 2) whose buoyancy effector (density 2) has its surface 0.5 above the
// pool's centre, and "Cork", a unit box of mass 1 dropped into it at
// (55, 3.5), which floats half under; "Ledge", a one-way platform box of
// size (4, 0.5) at (65, 3), and "Hopper", a ball of radius 0.25 at (65, 1)
// pushed up through it by a constant force of (0, 15) N. The probe
// Scripts/Physics2D/CurrentsProbe.cs on the Cork drives and reports them.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/BuoyancyEffector2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/PlatformEffector2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SurfaceEffector2D.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
BoxCollider2D& CurrentsBox(SampleData::SceneWriter& scene, Orvel::GameObject& go, const Vector2f& size)
{
    BoxCollider2D& box = static_cast<BoxCollider2D&>(scene.AddComponent(go, ClassTraits_BoxCollider2D::kClassID));
    box.SetSize(size);
    return box;
}

Rigidbody2D& CurrentsBody(SampleData::SceneWriter& scene, Orvel::GameObject& go)
{
    return static_cast<Rigidbody2D&>(scene.AddComponent(go, ClassTraits_Rigidbody2D::kClassID));
}
}

void WritePhysics2DCurrents(SampleData::SceneWriter& scene)
{
    Orvel::GameObject& belt = scene.AddGameObject("Belt", Vector3f(45.0f, 0.0f, 0.0f));
    CurrentsBox(scene, belt, Vector2f(6.0f, 0.5f)).SetUsedByEffector(true);
    SurfaceEffector2D& surface =
        static_cast<SurfaceEffector2D&>(scene.AddComponent(belt, ClassTraits_SurfaceEffector2D::kClassID));
    surface.SetSpeed(2.0f);
    surface.SetForceScale(1.0f);
    Orvel::GameObject& parcel = scene.AddGameObject("Parcel", Vector3f(43.0f, 0.5f, 0.0f));
    CurrentsBody(scene, parcel);
    CurrentsBox(scene, parcel, Vector2f(0.5f, 0.5f));

    Orvel::GameObject& pool = scene.AddGameObject("Pool", Vector3f(55.0f, 2.0f, 0.0f));
    BoxCollider2D& water = CurrentsBox(scene, pool, Vector2f(4.0f, 4.0f));
    water.SetIsTrigger(true);
    water.SetUsedByEffector(true);
    BuoyancyEffector2D& fluid =
        static_cast<BuoyancyEffector2D&>(scene.AddComponent(pool, ClassTraits_BuoyancyEffector2D::kClassID));
    fluid.SetSurfaceLevel(0.5f);
    Orvel::GameObject& cork = scene.AddGameObject("Cork", Vector3f(55.0f, 3.5f, 0.0f));
    CurrentsBody(scene, cork);
    CurrentsBox(scene, cork, Vector2f(1.0f, 1.0f));
    scene.AddScript(cork, "CurrentsProbe");

    Orvel::GameObject& ledge = scene.AddGameObject("Ledge", Vector3f(65.0f, 3.0f, 0.0f));
    CurrentsBox(scene, ledge, Vector2f(4.0f, 0.5f)).SetUsedByEffector(true);
    scene.AddComponent(ledge, ClassTraits_PlatformEffector2D::kClassID);
    Orvel::GameObject& hopper = scene.AddGameObject("Hopper", Vector3f(65.0f, 1.0f, 0.0f));
    CurrentsBody(scene, hopper);
    static_cast<CircleCollider2D&>(scene.AddComponent(hopper, ClassTraits_CircleCollider2D::kClassID)).SetRadius(0.25f);
    ConstantForce2D& push = static_cast<ConstantForce2D&>(scene.AddComponent(hopper, ClassTraits_ConstantForce2D::kClassID));
    push.SetForce(Vector2f(0.0f, 15.0f));
}
