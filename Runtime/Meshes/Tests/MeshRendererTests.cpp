/*
 * Tests which mesh a renderer takes from its filter, the bounds, draws and queue nodes it derives
 * from mesh and materials, and what it stores and copies. A filter pushes its mesh to the renderer
 * on the same game object, and the renderer's cached mesh shows whether a push took place. The
 * storage tests write a renderer to bytes with WriteObject, clone its game object and compare the
 * clone's bytes with the source's. Objects that the engine makes itself, such as clones and
 * instantiated meshes, are handed to Track by the test.
 */
#include "Runtime/Meshes/Tests/MeshRendererTestSupport.h"

#include <cstring>

#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTree.h"

TEST_F(MeshRendererTest, InstantiatedMeshIsMadeOnceAndPushedOnce)
{
    Mesh* rock = NewMesh("Rock");
    Orvel::GameObject& go = NewObjectWith(true, true);
    MeshFilter& filter = FilterOf(go);
    filter.SetSharedMesh(PPtr<Mesh>(rock));
    LogRecorder log;
    Mesh* first = filter.GetInstantiatedMesh();
    Track(first);
    ASSERT_NE(rock, first);
    EXPECT_STREQ("Rock Instance", first->GetName());
    EXPECT_EQ(first, RendererOf(go).GetCachedMesh());
    // The filter now refers to the instance instead of the mesh it was made from, so a later call
    // finds it already there.
    EXPECT_EQ(first->GetInstanceID(), filter.GetSharedMesh().GetInstanceID());
    RendererOf(go).SetSharedMesh(PPtr<Mesh>(rock)); // the second read must not push again
    // The renderer was just set back to rock, so it differs from the filter. Another push would
    // put the instance back, which the next check would notice.
    EXPECT_EQ(first, filter.GetInstantiatedMesh());
    EXPECT_EQ(rock, RendererOf(go).GetCachedMesh()) << "the second read does not call the renderer";
}

TEST_F(MeshRendererTest, SameMeshKeepsSubsetIndicesAnotherClearsThem)
{
    Mesh* combined = NewMesh("Combined", 6);
    Mesh* other = NewMesh("Other");
    Orvel::GameObject& go = NewObjectWith(false, true);
    MeshRenderer& renderer = RendererOf(go);
    renderer.SetMaterialCount(2);
    renderer.SetSharedMesh(PPtr<Mesh>(combined));
    // Material slot 0 now shows sub-mesh 3 and slot 1 sub-mesh 5. Once sub-set indices are set,
    // the static batch index is the mesh's instance id; without them it is 0.
    renderer.SetSubsetIndex(0, 3);
    renderer.SetSubsetIndex(1, 5);
    EXPECT_EQ(combined->GetInstanceID(), renderer.GetStaticBatchIndex());
    const AABB bounds = LocalBounds(renderer);
    // Sub-meshes 3 and 5 span x from 30 to 51.
    EXPECT_FLOAT_EQ(30.0f, bounds.GetCenter().x - bounds.GetExtent().x);
    EXPECT_FLOAT_EQ(51.0f, bounds.GetCenter().x + bounds.GetExtent().x);

    // Setting the mesh it already has must leave the sub-set indices alone. They are numbers of
    // sub-meshes in that mesh, so a different mesh clears them.
    renderer.SetSharedMesh(PPtr<Mesh>(combined));
    EXPECT_EQ(2u, renderer.GetSubsetIndexCount());
    renderer.SetSharedMesh(PPtr<Mesh>(other));
    EXPECT_EQ(0u, renderer.GetSubsetIndexCount());
    EXPECT_EQ(0, renderer.GetStaticBatchIndex());

    renderer.SetSharedMesh(PPtr<Mesh>(combined));
    dynamic_array<uint32_t> batched;
    batched.push_back(3);
    // One sub-set index but no material slot: nothing would be drawn, so sub-mesh 3 must not count
    // towards the bounds.
    renderer.SetMaterialArray(dynamic_array<PPtr<Orvel::Material> >(), batched);
    renderer.BoundsChanged();
    const AABB none = LocalBounds(renderer);
    EXPECT_EQ(Vector3f(0, 0, 0), none.GetExtent()) << "batched without a material: zero bounds";
    // Three slots with one sub-set index: slot 0 is sub-mesh 3, which starts at x = 30, and slots
    // 1 and 2 have no entry. Counting them as sub-mesh 0 moves the left edge to 0.
    renderer.SetMaterialArray(dynamic_array<PPtr<Orvel::Material> >(3, PPtr<Orvel::Material>()), batched);
    renderer.BoundsChanged();
    const AABB padded = LocalBounds(renderer);
    EXPECT_FLOAT_EQ(0.0f, padded.GetCenter().x - padded.GetExtent().x) << "missing entries count as sub-mesh 0";
}

TEST_F(MeshRendererTest, NoMeshMeansNoNodeNoDrawAndZeroBounds)
{
    Orvel::GameObject& go = NewObjectWith(false, true);
    MeshRenderer& renderer = RendererOf(go);
    const AABB bounds = LocalBounds(renderer);
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetCenter());
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetExtent());

    Mesh* rock = NewMesh("Rock");
    renderer.SetSharedMesh(PPtr<Mesh>(rock));
    renderer.SetMaterialCount(2);
    ChannelAssigns channels;
    renderer.Render(renderer.GetSubsetIndex(0), channels);
    // With no sub-set indices a slot's index is its own number, so this asks for sub-mesh 1 of a
    // mesh that has only one. The draw still takes place, from index 0.
    renderer.Render(renderer.GetSubsetIndex(1), channels);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 0 }), device.drawnFirstIndices) << "one sub-mesh drawn twice";

    // The renderer still refers to the mesh when it is destroyed, so its cached pointer has to
    // become null instead of dangling.
    DestroySingleObject(rock);
    EXPECT_EQ(nullptr, renderer.GetCachedMesh());
    RenderNodeQueue queue;
    // -1 is the answer when no node was added.
    EXPECT_EQ(-1, renderer.AddAsRenderNode(queue, 0, 0, 0));
    renderer.Render(0, channels);
    // The count is still the two draws from before, so rendering without a mesh drew nothing.
    EXPECT_EQ(2u, device.drawnFirstIndices.size());
}

TEST_F(MeshRendererTest, BatchConvertMakesMeshNodesAndCleanupReleasesTheirReferences)
{
    Mesh* rock = NewMesh("Rock");
    Mesh* combined = NewMesh("Combined", 4);
    std::vector<BaseRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
    {
        MeshRenderer& renderer = RendererOf(NewObjectWith(false, true));
        renderer.SetSharedMesh(PPtr<Mesh>(i == 2 ? combined : rock));
        // Only the third renderer gets a sub-set index, which makes it the statically batched one:
        // its node must carry the mesh's instance id, while node 0 carries 0.
        if (i == 2)
            renderer.SetSubsetIndex(0, 2);
        renderers.push_back(&renderer);
    }
    // Counted after the renderers took their meshes, so any later difference comes from the
    // queue's nodes alone.
    const int rockRefs = rock->GetSharedData().GetRefCount();
    const int combinedRefs = combined->GetSharedData().GetRefCount();
    RenderNodeQueue queue;
    const int tags[3] = { 7, 8, 9 };
    MeshRenderer::BatchConvertRenderers(queue, 0, 3, renderers.data(), nullptr, nullptr, tags);
    ASSERT_EQ(3u, queue.GetNodeCount());
    for (uint32_t i = 0; i < 3; ++i)
    {
        const RenderNodeQueue::Node& node = queue.GetNode(i);
        EXPECT_EQ((uint32_t)kRendererMesh, node.rendererType);
        EXPECT_EQ(-1, node.callerValue1);
        EXPECT_EQ(-1, node.callerValue2);
        EXPECT_EQ(renderers[i]->GetMeshIDSmall(), node.meshSmallID);
    }
    EXPECT_EQ(0u, queue.GetNode(0).staticBatchIndex);
    EXPECT_EQ((uint32_t)combined->GetInstanceID(), queue.GetNode(2).staticBatchIndex);
    // Each node holds its own reference to the shared mesh data: two nodes show rock and one shows
    // combined. The data thus stays alive for as long as the queue needs it.
    EXPECT_EQ(rockRefs + 2, rock->GetSharedData().GetRefCount());
    EXPECT_EQ(combinedRefs + 1, combined->GetSharedData().GetRefCount());
    // Gives back one reference per node; without this call the counts would stay raised.
    queue.Cleanup();
    EXPECT_EQ(rockRefs, rock->GetSharedData().GetRefCount());
    EXPECT_EQ(combinedRefs, combined->GetSharedData().GetRefCount());
}

namespace
{
dynamic_array<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> transfer;
    // Without the link to the game object, which a copy does not share.
    transfer.Init(kSkipObjectLinks, BuildTargetSelection::NoTarget()).InitWrite(sink);
    object.VirtualRedirectTransfer(transfer);
    // The writer fills bytes through the sink, so the array is complete only after this call,
    // which must come before the return.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}
}

// The fields that only statically batched renderers, LOD groups and meshes
// with extra vertex streams use are stored as before whether or not they are
// set, and a copy takes them over.
TEST_F(MeshRendererTest, RarelySetFieldsAreStoredAndCopiedWhetherSetOrNot)
{
    struct Case
    {
        const char* name;
        bool subsets;
        bool root;
        bool streams;
        bool lodGroup;
    };
    const Case cases[] = {
        {"nothing set", false, false, false, false}, {"sub-sets", true, false, false, false},
        {"sub-sets and root", true, true, false, false}, {"root alone", false, true, false, false},
        {"extra streams", false, false, true, false}, {"LOD group", false, false, false, true},
    };
    Mesh* streams = NewMesh("Streams");
    Orvel::GameObject& rootObject = NewGameObject("Root");
    Transform* root = rootObject.QueryComponentTransform();
    // Taken from the first case, the one with nothing set, so that case has to stay at the head of
    // the table. The other sizes are measured against it.
    size_t plainSize = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::GameObject& go = NewObjectWith(false, true);
        MeshRenderer& renderer = RendererOf(go);
        renderer.SetMaterialCount(2);
        if (c.subsets)
        {
            renderer.SetSubsetIndex(0, 3);
            renderer.SetSubsetIndex(1, 5);
        }
        if (c.root)
            renderer.SetStaticBatchRoot(PPtr<Transform>(root));
        if (c.streams)
            renderer.SetAdditionalVertexStreams(streams);
        LODGroup* const group = reinterpret_cast<LODGroup*>(&rootObject);
        if (c.lodGroup)
            renderer.SetLODGroup(group);
        EXPECT_EQ(c.lodGroup ? group : nullptr, renderer.GetLODGroup());
        EXPECT_EQ(c.root ? root->GetInstanceID() : 0, renderer.GetStaticBatchRoot().GetInstanceID());
        EXPECT_EQ(c.streams ? streams : nullptr, renderer.GetAdditionalVertexStreams());
        EXPECT_EQ(c.subsets ? 2u : 0u, renderer.GetSubsetIndexCount());
        // Without sub-set indices, slot 1 answers with its own number, 1.
        EXPECT_EQ(c.subsets ? 5 : 1, renderer.GetSubsetIndex(1));

        const dynamic_array<uint8_t> bytes = WriteObject(renderer);
        if (plainSize == 0)
            plainSize = bytes.size();
        // Two sub-set indices add their 4 bytes each; the root and the streams are always stored.
        EXPECT_EQ(plainSize + (c.subsets ? 8u : 0u), bytes.size());

        Orvel::GameObject* copy = static_cast<Orvel::GameObject*>(CloneObject(go));
        // The stand-in group is no real one: it goes before anything can stop the case.
        renderer.SetLODGroup(nullptr);
        ASSERT_NE(nullptr, copy);
        Track(copy);
        MeshRenderer& copied = RendererOf(*copy);
        // The root belongs to another game object and the streams are a separate mesh, so the copy
        // must refer to the same two objects and not to clones of them.
        EXPECT_EQ(renderer.GetStaticBatchRoot().GetInstanceID(), copied.GetStaticBatchRoot().GetInstanceID());
        EXPECT_EQ(renderer.GetAdditionalVertexStreams(), copied.GetAdditionalVertexStreams());
        // Stops the test on a mismatch, since the loop below reads both lists up to the source's
        // count.
        ASSERT_EQ(renderer.GetSubsetIndexCount(), copied.GetSubsetIndexCount());
        for (size_t i = 0; i < renderer.GetSubsetIndexCount(); ++i)
            EXPECT_EQ(renderer.GetSubsetIndices()[i], copied.GetSubsetIndices()[i]);
        EXPECT_EQ(nullptr, copied.GetLODGroup()) << "a copy joins no LOD group by itself";
        const dynamic_array<uint8_t> copiedBytes = WriteObject(copied);
        // Both sizes must match before memcmp, which reads bytes.size() bytes from each array.
        ASSERT_EQ(bytes.size(), copiedBytes.size());
        EXPECT_EQ(0, memcmp(bytes.data(), copiedBytes.data(), bytes.size()));
    }
}

// The material list keeps its entries whatever its length and however it got
// there (grown, shrunk, replaced, read back, copied).
TEST_F(MeshRendererTest, MaterialListsKeepTheirEntriesAtEveryLength)
{
    // Meshes lend their ids to the material slots: the test compares ids and never uses the
    // entries as materials. The three ids differ, so a mixed-up slot shows.
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(NewMesh("Stand-in")->GetInstanceID());
    auto entry = [&](int i) {
        PPtr<Orvel::Material> material;
        material.SetInstanceID(ids[i]);
        return material;
    };
    // A failed ASSERT leaves only this lambda; the test itself goes on with its next statement.
    auto expectList = [&](const Renderer& renderer, const std::vector<int>& expected) {
        ASSERT_EQ((int)expected.size(), renderer.GetMaterialCount());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], renderer.GetMaterial((int)i).GetInstanceID()) << i;
    };
    struct Case
    {
        const char* name;
        std::vector<int> counts; // lengths set one after the other, each slot i filled with entry i
    };
    const Case cases[] = {
        {"none", {0}}, {"one", {1}}, {"two", {2}}, {"three", {3}}, {"one then two", {1, 2}},
        {"three then one", {3, 1}}, {"one then none then one", {1, 0, 1}}, {"two then one then three", {2, 1, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Orvel::GameObject& go = NewObjectWith(false, true);
        MeshRenderer& renderer = RendererOf(go);
        std::vector<int> expected;
        for (int count : c.counts)
        {
            renderer.SetMaterialCount(count);
            // Every slot is filled again after each change of length, so expected ends up
            // describing the last length alone. For {2, 1, 3} that is entries 0, 1 and 2.
            expected.assign(count, 0);
            for (int i = 0; i < count; ++i)
            {
                renderer.SetMaterial(entry(i), i);
                expected[i] = ids[i];
            }
            expectList(renderer, expected);
        }
        Orvel::GameObject* copy = static_cast<Orvel::GameObject*>(CloneObject(go));
        ASSERT_NE(nullptr, copy);
        Track(copy);
        expectList(RendererOf(*copy), expected);
        const dynamic_array<uint8_t> bytes = WriteObject(renderer);
        const dynamic_array<uint8_t> copiedBytes = WriteObject(RendererOf(*copy));
        ASSERT_EQ(bytes.size(), copiedBytes.size());
        EXPECT_EQ(0, memcmp(bytes.data(), copiedBytes.data(), bytes.size()));

        // A list replaced whole, shorter and longer.
        Orvel::GameObject& other = NewObjectWith(false, true);
        MeshRenderer& replaced = RendererOf(other);
        replaced.SetMaterialArray(renderer.GetMaterialArray(), renderer.GetSubsetIndices());
        expectList(replaced, expected);
        // This list has the same length and entries as the one it replaces, but it comes from the
        // clone.
        replaced.SetMaterialArray(RendererOf(*copy).GetMaterialArray(), dynamic_array<uint32_t>());
        expectList(replaced, expected);
        // The copy's list given back to the source leaves both as they are.
        renderer.SetMaterialArray(replaced.GetMaterialArray(), dynamic_array<uint32_t>());
        expectList(renderer, expected);
        // The giving side is checked as well: handing over a list must neither empty it nor tie
        // the two renderers together.
        expectList(replaced, expected);
    }
}

TEST_F(MeshRendererTest, ListEntriesWhoseComponentWasLostAreDroppedAsTheyAreRead)
{
    // The game object's list read through a stored tree whose reference field
    // has another name: every entry keeps its class and loses its component,
    // as in a file whose tree's "m_PathID" was damaged (the in-memory form
    // used here carries the reference in "m_FileID").
    Mesh* rock = NewMesh("Rock");
    Orvel::GameObject& stored = NewObjectWith(false, true);
    dynamic_array<uint8_t> bytes = WriteStreamed(stored);
    TypeTree tree;
    // The tree describes the layout of the bytes written just above, so both have to come from the
    // same object.
    GenerateTypeTree(stored, &tree);
    int renamed = 0;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        // Renames the field wherever it occurs in the tree, not only in the component list. The
        // reader matches stored fields by name, so it finds no value for these references and they
        // stay null.
        if (strcmp(TypeTreeIterator(&tree, i).Name(), "m_FileID") == 0)
        {
            tree.AssignNameString(TypeTreeIterator(&tree, i), "m_FileJD");
            ++renamed;
        }
    }
    // Without this check, a tree with no such field would be read back undamaged, and the failures
    // further down would not point to the cause.
    ASSERT_NE(0, renamed);
    Orvel::GameObject& go = *NewObject<Orvel::GameObject>(Orvel::GameObject::GetClassIDStatic());
    // Created after the writing, so it records only messages from the loading and what follows.
    LogRecorder log;
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        // The reader follows the altered tree, while the bytes themselves are untouched.
        CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(source, 0, bytes.size());
        TransferObjectRoot(go, transfer);
        // Ends the read begun by InitRead; the block then destroys the transfer before its source.
        reader.End();
    }
    // The entries are gone, each named, rather than kept for every walk of
    // the list to take as a component.
    EXPECT_EQ(0, go.GetComponentCount());
    std::vector<std::string> expected;
    // One message per lost entry, in list order. The loop takes the classes from the stored
    // object, so it also covers components that NewGameObject added by itself.
    for (int i = 0; i < stored.GetComponentCount(); ++i)
        expected.push_back(std::string("Component ") + Object::ClassIDToString(stored.GetComponentClassIDAtIndex(i)) +
                           " could not be loaded when loading game object. Cleaning up! (file \"MemoryStream\")");
    EXPECT_EQ(expected, log.texts());
    // Makes sure the comparison above was not between two empty lists.
    EXPECT_NE(0, stored.GetComponentCount());

    // A filter added to it pushes its mesh to no renderer.
    MeshFilter* filter =
        static_cast<MeshFilter*>(AddComponentUnchecked(go, ClassTraits_MeshFilter::kClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, filter);
    // Looking for a renderer goes through the component list, so an entry left without its
    // component would be met here. The filter must still keep the mesh for itself.
    filter->SetSharedMesh(PPtr<Mesh>(rock));
    EXPECT_EQ(rock->GetInstanceID(), filter->GetSharedMesh().GetInstanceID());
}
