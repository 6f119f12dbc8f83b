// The unused-asset collection with the engine's own mesh filter and mesh
// renderer: what their game objects show stays loaded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Support/CaptureStandardOutput.h"

namespace
{
// Ids of the objects loaded before the current test. They sit at file level because the callback
// is registered as a plain function and has no fixture to read them from.
std::vector<int> gKeep;

void KeepEarlierObjects(GarbageCollectorThreadState& state)
{
    for (int id : gKeep)
        MarkInstanceIDAsRoot(id, state);
}

// Makes everything loaded before a test a root, so only objects the test itself creates depend on
// real references to survive a collection.
class MeshGarbageCollectionTest : public GameObjectTest
{
protected:
    static void SetUpTestSuite()
    {
        GameObjectTest::SetUpTestSuite();
        InitializeBatchDelete();
    }
    static void TearDownTestSuite() { CleanupBatchDelete(); }

    void SetUp() override
    {
        GameObjectTest::SetUp();
        // Whatever other tests and the start-up left loaded stays out of these collections.
        gKeep.clear();
        // Runs after the base set-up, so objects made there become roots too. Objects created
        // later in the test body are not in the list.
        for (InstanceIdToObjectPtrHashMap::const_iterator it = Object::ms_IDToPointer->begin();
             it != Object::ms_IDToPointer->end(); ++it)
            gKeep.push_back(it->first);
        GlobalCallbacks::Get().garbageCollectSharedAssets.Register(&KeepEarlierObjects);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&KeepEarlierObjects);
        GameObjectTest::TearDown();
    }

    // Looks the id up instead of keeping a pointer, which would dangle once the object is
    // collected.
    static bool Alive(int id) { return Object::IDToPointer(id) != nullptr; }
    static void Collect()
    {
        CaptureStandardOutput([]() { GarbageCollectSharedAssets(false); });
    }
};
}

TEST_F(MeshGarbageCollectionTest, AFilterAndARendererKeepTheirMeshMaterialsAndAdditionalStreams)
{
    Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    Mesh* streams = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
    Orvel::Material* first = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    Orvel::Material* second = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    // Only the id is kept, since this mesh is expected to be gone after the first collection.
    const int stray = NewObject<Mesh>(ClassTraits_Mesh::kClassID)->GetInstanceID();
    Orvel::GameObject& go = NewGameObject("Shown");
    MeshFilter* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(go, ClassTraits_MeshFilter::kClassID, (MonoScript*)nullptr, nullptr));
    MeshRenderer* renderer = static_cast<MeshRenderer*>(
        AddComponentUnchecked(go, ClassTraits_MeshRenderer::kClassID, (MonoScript*)nullptr, nullptr));
    filter->SetSharedMesh(PPtr<Mesh>(mesh));
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(PPtr<Orvel::Material>(first), 0);
    renderer->SetMaterial(PPtr<Orvel::Material>(second), 1);
    renderer->SetAdditionalVertexStreams(streams);
    // The ids have to be read now: after the second collection the four pointers must not be used
    // any more.
    const std::vector<int> used = {mesh->GetInstanceID(), streams->GetInstanceID(), first->GetInstanceID(),
                                   second->GetInstanceID()};

    Collect();
    for (int id : used)
        EXPECT_TRUE(Alive(id)) << id;
    EXPECT_FALSE(Alive(stray)) << "nothing refers to it";

    // Dropping the references while the filter and renderer stay in place shows that these
    // references, and nothing else, kept the four objects loaded.
    filter->SetSharedMesh(PPtr<Mesh>());
    renderer->SetMaterialCount(0);
    renderer->SetAdditionalVertexStreams(nullptr);
    Collect();
    for (int id : used)
        EXPECT_FALSE(Alive(id)) << id;
}
