/*
 * Checks what CreatePrimitive builds: the name, the order of components, the shared mesh, the
 * material and the collider height sent to the physics module. Before each test the fixture
 * registers meshes of its own under the built-in names and swaps in a physics recorder, so that
 * results can be compared with instance IDs known in advance. Objects that get created pass
 * through Made, which queues them for destruction in TearDown.
 */
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"

namespace
{
/// Records the capsule heights the physics module is asked to set.
class RecordingPhysics : public IPhysics
{
public:
    void CapsuleColliderSetHeight(Orvel::Component& collider, float height) override
    {
        // Stores the class ID instead of the collider, so the record stays comparable after the
        // collider is gone. Entries keep the order of the calls.
        heights.push_back(std::make_pair(collider.GetClassID(), height));
    }
    std::vector<std::pair<int, float> > heights;
};

/// Built-in meshes registered as fixtures, a recording physics module, and
/// clean-up of the primitives made.
class PrimitiveTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Saved before the recorder replaces it, because TearDown has to put this module back.
        m_PreviousPhysics = GetIPhysics();
        SetIPhysics(&physics);
        for (const char* name : {"New-Sphere.fbx", "Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx", "Cube.fbx",
                                 "New-Plane.fbx", "Quad.fbx"})
        {
            // Each name gets a mesh object of its own, so an instance ID tells which name a filter
            // was given.
            Object* mesh = NewObject(ClassTraits_Mesh::kClassID);
            meshes.push_back(std::make_pair(std::string(name), mesh->GetInstanceID()));
            GetBuiltinResourceManager().RegisterResource(ClassTraits_Mesh::kClassID, name, mesh->GetInstanceID());
        }
    }

    void TearDown() override
    {
        // ID 0 under the same name replaces the fixture's entry, so later look-ups do not find a
        // mesh that belonged to this test.
        for (const auto& mesh : meshes)
            GetBuiltinResourceManager().RegisterResource(ClassTraits_Mesh::kClassID, mesh.first, 0);
        for (int instanceID : m_Made)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
        // The recorder is a member of the fixture, so the global pointer must stop referring to it
        // before the fixture is destroyed. This also undoes a test that set the module to null.
        SetIPhysics(m_PreviousPhysics);
        GameObjectTest::TearDown();
    }

    // Null passes through without being queued, so a call can be wrapped first and its result
    // asserted afterwards.
    Orvel::GameObject* Made(Orvel::GameObject* go)
    {
        if (go != nullptr)
            m_Made.push_back(go->GetInstanceID());
        return go;
    }

    // Returns 0 for a name that SetUp did not register. An empty filter reports 0 as well, so pass
    // registered names only.
    int MeshID(const std::string& name) const
    {
        for (const auto& mesh : meshes)
        {
            if (mesh.first == name)
                return mesh.second;
        }
        return 0;
    }

    // Lists the class IDs by component index, so comparing the result checks the order as well as
    // the set.
    static std::vector<int> ComponentClasses(Orvel::GameObject& go)
    {
        std::vector<int> classes;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            classes.push_back(go.GetComponentClassIDAtIndex(i));
        return classes;
    }

    static int ObjectCount()
    {
        dynamic_array<Object*> objects;
        Object::FindObjectsOfType(ClassTraits_GameObject::kClassID, objects, false);
        return (int)objects.size();
    }

    RecordingPhysics physics;
    std::vector<std::pair<std::string, int> > meshes;

private:
    IPhysics* m_PreviousPhysics = nullptr;
    std::vector<int> m_Made;
};

TEST_F(PrimitiveTest, EachTypeHasItsNameComponentsAndMesh)
{
    struct Case
    {
        int type;
        const char* name;
        int collider;
        const char* mesh;
    };
    // The collider column holds class IDs: capsule and cylinder share 136, plane and quad share
    // 64.
    const Case cases[] = {
        {0, "Sphere", 135, "New-Sphere.fbx"}, {1, "Capsule", 136, "New-Capsule.fbx"},
        {2, "Cylinder", 136, "New-Cylinder.fbx"}, {3, "Cube", 65, "Cube.fbx"},
        {4, "Plane", 64, "New-Plane.fbx"},    {5, "Quad", 64, "Quad.fbx"},
    };
    for (const Case& c : cases)
    {
        Orvel::GameObject* go = Made(CreatePrimitive(c.type));
        ASSERT_NE(nullptr, go) << c.type;
        EXPECT_STREQ(c.name, go->GetName());
        EXPECT_TRUE(go->IsActive());
        // Only the third entry depends on the type; for the cube the whole list is 4, 33, 65, 23.
        EXPECT_EQ((std::vector<int>{4, 33, c.collider, 23}), ComponentClasses(*go)) << c.name;
        MeshFilter* filter = go->QueryComponent<MeshFilter>();
        ASSERT_NE(nullptr, filter);
        EXPECT_EQ(MeshID(c.mesh), filter->GetSharedMesh().GetInstanceID()) << c.name;
        Renderer* renderer = static_cast<Renderer*>(go->QueryComponentImplementation(ClassTraits_Renderer::kClassID));
        ASSERT_NE(nullptr, renderer);
        ASSERT_EQ(1, renderer->GetMaterialCount());
        // The default diffuse material, or a null reference while there is none.
        EXPECT_EQ(PPtr<Orvel::Material>(Orvel::Material::GetDefaultDiffuseMaterial()).GetInstanceID(),
                  renderer->GetMaterial(0).GetInstanceID());
    }
    // Two similar names are registered with different IDs, so the sphere's match above proves
    // which of them was used.
    EXPECT_NE(MeshID("Sphere.fbx"), MeshID("New-Sphere.fbx"));
    // Capsule and cylinder get the height through the physics module.
    EXPECT_EQ((std::vector<std::pair<int, float> >{{136, 2.0f}, {136, 2.0f}}), physics.heights);
}

TEST_F(PrimitiveTest, ANamedPrimitiveAndUnknownTypes)
{
    Orvel::GameObject* box = Made(CreatePrimitive("Box", 5));
    ASSERT_NE(nullptr, box);
    EXPECT_STREQ("Box", box->GetName());
    // Type 5 still brings collider 64: the given name replaces "Quad" but not the type's
    // components.
    EXPECT_NE(nullptr, box->QueryComponentExactTypeImplementation(64));

    const int before = ObjectCount();
    // 6 is the first value past the last type. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int before the minus sign applies.
    for (int type : {6, -1, -2147483647 - 1, 1000})
    {
        EXPECT_EQ(nullptr, CreatePrimitive(type)) << type;
        EXPECT_EQ(nullptr, CreatePrimitive("X", type)) << type;
    }
    EXPECT_EQ(before, ObjectCount()) << "nothing was created";
}

TEST_F(PrimitiveTest, AMissingMeshLeavesTheFilterEmpty)
{
    GetBuiltinResourceManager().RegisterResource(ClassTraits_Mesh::kClassID, "Cube.fbx", 0);
    // Whatever making the default material reports is not this test's business.
    Orvel::Material::GetDefaultDiffuseMaterial();
    // Recording starts only after the default material was requested, so its messages stay out of
    // the count below.
    LogRecorder log;
    Orvel::GameObject* cube = Made(CreatePrimitive(3));
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(0, cube->QueryComponent<MeshFilter>()->GetSharedMesh().GetInstanceID());
    const std::vector<std::string> texts = log.texts();
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(),
                            std::string("The resource Cube.fbx could not be loaded from the resource file!")));

    // Without a physics module the capsule keeps its own height.
    SetIPhysics(nullptr);
    EXPECT_NE(nullptr, Made(CreatePrimitive(1)));
    // The recorder still exists but is no longer installed, and the cube made earlier sets no
    // capsule height, so the list must be empty.
    EXPECT_TRUE(physics.heights.empty());
}
}
