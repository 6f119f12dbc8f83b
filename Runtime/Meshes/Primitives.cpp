/*
 * Builds a ready-made game object from a table row picked by type; the row gives the default name,
 * the collider class and the built-in mesh. The form without a name only looks up the default one
 * and hands over to the other, which creates the object with its components and then sets mesh,
 * collider and material. The mesh must be set before the collider is reset, because that reset
 * reads it.
 */
#include "Runtime/Meshes/Primitives.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{
/// A primitive's components (after the transform) and built-in mesh, by type.
struct PrimitiveShape
{
    const char* name;
    const char* collider;
    const char* mesh;
};

// The row index is the type number, and CreatePrimitive also tests types 1, 2 and 3 upwards by
// number, so the order of the rows must match those tests.
const PrimitiveShape kPrimitiveShapes[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},   {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},       {"Quad", "MeshCollider", "Quad.fbx"},
};
const unsigned kPrimitiveShapeCount = sizeof(kPrimitiveShapes) / sizeof(kPrimitiveShapes[0]);
}

Orvel::GameObject* CreatePrimitive(int type)
{
    // The cast makes a negative type a huge unsigned value, so one comparison rejects both ends:
    // -1 becomes 4294967295, which is not below 6.
    if ((unsigned)type >= kPrimitiveShapeCount)
        return nullptr;
    return CreatePrimitive(kPrimitiveShapes[type].name, type);
}

Orvel::GameObject* CreatePrimitive(const std::string& name, int type)
{
    if ((unsigned)type >= kPrimitiveShapeCount)
        return nullptr;
    const PrimitiveShape& shape = kPrimitiveShapes[type];
    Orvel::GameObject& go = CreateGameObject(name, "MeshFilter", shape.collider, "MeshRenderer", nullptr);

    if (MeshFilter* filter = static_cast<MeshFilter*>(go.QueryComponentImplementation(ClassTraits_MeshFilter::kClassID)))
    {
        Object* mesh = GetBuiltinResourceManager().GetResource(ClassTraits_Mesh::kClassID, shape.mesh);
        filter->SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(mesh)));
    }

    // Types 1 and 2 both carry a CapsuleCollider and get a height of 2. Type 0 takes neither
    // branch and keeps its collider as created.
    if (type == 1 || type == 2)
    {
        Orvel::Component* capsule = go.QueryComponentExactTypeImplementation(ClassTraits_CapsuleCollider::kClassID);
        IPhysics* physics = GetIPhysics();
        if (capsule != nullptr && physics != nullptr)
            physics->CapsuleColliderSetHeight(*capsule, 2.0f);
    }
    else if (type >= 3)
    {
        // Its reset runs again now that the mesh is there (a box fits the mesh's bounds).
        if (Orvel::Component* collider = go.QueryComponentImplementation(ClassTraits_Collider::kClassID))
            SmartResetObject(*collider);
    }

    if (Renderer* renderer = static_cast<Renderer*>(go.QueryComponentImplementation(ClassTraits_Renderer::kClassID)))
    {
        if (renderer->GetMaterialCount() < 1)
            renderer->SetMaterialCount(1);
        renderer->SetMaterial(Orvel::Material::GetDefaultDiffuseMaterial(), 0);
    }
    return &go;
}

