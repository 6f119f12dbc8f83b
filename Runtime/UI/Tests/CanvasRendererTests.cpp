/*
 * Follows a renderer's changes from its setters to the canvas's instructions. A setter stores the
 * value, raises sync bits and enters the renderer in the manager's dirty set for its canvas.
 * SyncDirtyElements then copies the flagged values into the instruction the renderer's handle
 * refers to, clears the bits and may mark the canvas dirty. The handle is attached when the canvas
 * gathers in UpdateBatches, so tests gather before they look at instructions. The later tests move
 * or destroy renderers and check that the old canvas and the dirty set let go of them.
 */
#include "Runtime/UI/Tests/UITestSupport.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/TextureFormats/TextureFormat.h"

using UI::Canvas;
using UI::CanvasData;
using UI::CanvasRenderer;

namespace
{
class CanvasRendererTest : public UITest
{
protected:
    /// A canvas "Root" with one renderer "Element", gathered and synced.
    CanvasRenderer& NewGatheredRenderer()
    {
        m_Root = &NewCanvasObject("Root");
        m_Element = &NewUIObject("Element", m_Root, {ClassTraits_CanvasRenderer::kClassID});
        // Attaches the renderer's main handle, which MainInstruction relies on, and leaves no
        // dirty bits on the renderer or the canvas. Tests can therefore compare flags with exact
        // values after a single change.
        CanvasOf(*m_Root).UpdateBatches(false);
        return RendererOf(*m_Element);
    }

    /// A mesh with count triangle sub-meshes of three vertices and three indices each.
    Mesh* NewMesh(unsigned count)
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(0, 10, 0)};
        mesh->SetVertices(positions, 3);
        // The sub-meshes have to exist before the loop gives each its indices. They share the same
        // three vertices.
        mesh->SetSubMeshCount(count);
        const uint16_t indices[3] = {0, 1, 2};
        for (unsigned i = 0; i < count; ++i)
            EXPECT_TRUE(mesh->SetIndices(indices, 3, i, kPrimitiveTriangles));
        return mesh;
    }

    CanvasData& Data() { return CanvasOf(*m_Root).GetCanvasData(); }
    // Looks the instruction up through the handle on each call, because a regathering can give the
    // renderer another index or another canvas. The main handle must be attached.
    UI::UIInstruction& MainInstruction(CanvasRenderer& renderer)
    {
        return renderer.m_MainHandle.canvasData->instructions[renderer.m_MainHandle.instructionIndex];
    }
    // Uses find instead of operator[], so that asking doesn't add an empty set for the canvas to
    // the manager's map.
    bool IsDirty(CanvasRenderer& renderer)
    {
        const auto& dirty = UI::GetCanvasManager()->m_DirtyRenderers;
        auto entry = dirty.find(renderer.GetCanvas());
        return entry != dirty.end() && entry->second.count(&renderer) != 0;
    }

    Orvel::GameObject* m_Root = nullptr;
    Orvel::GameObject* m_Element = nullptr;
};
}

TEST_F(CanvasRendererTest, SetColorFlagsEvenWhenUnchangedAndClippingFlagsOnce)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    ASSERT_EQ(0, renderer.GetDirtyFlags());
    ASSERT_EQ(0, Data().dirtyFlags);
    renderer.SetColor(renderer.GetColor());
    EXPECT_EQ(CanvasRenderer::kSyncColor | CanvasRenderer::kSyncBatchDirty, renderer.GetDirtyFlags());
    EXPECT_TRUE(IsDirty(renderer));
    renderer.SyncDirtyElements();
    // Syncing turns the renderer's batch bit into the canvas's kBatchesDirty. The order isn't
    // marked, since a colour change doesn't move the renderer in the hierarchy.
    EXPECT_EQ(CanvasData::kBatchesDirty, Data().dirtyFlags);
    EXPECT_EQ(0, renderer.GetDirtyFlags());

    const Rectf clip(1, 2, 3, 4);
    renderer.EnableRectClipping(clip);
    EXPECT_EQ(CanvasRenderer::kSyncClipRect | CanvasRenderer::kSyncBatchDirty, renderer.GetDirtyFlags());
    renderer.SyncDirtyElements();
    // The same rectangle while clipping is already on raises no bit, unlike SetColor, which flags
    // an equal colour too.
    renderer.EnableRectClipping(clip);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    EXPECT_TRUE(MainInstruction(renderer).clipEnabled);
    EXPECT_EQ(3.0f, MainInstruction(renderer).clipRect.width);
    renderer.DisableRectClipping();
    renderer.SyncDirtyElements();
    // Clipping is already off, so the second call raises nothing.
    renderer.DisableRectClipping();
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    EXPECT_FALSE(MainInstruction(renderer).clipEnabled);
}

TEST_F(CanvasRendererTest, MaterialCountsPastTheBoundAreRefusedAndChangeNothing)
{
    // A script's int.MaxValue would ask for 8 GB of material entries.
    CanvasRenderer& renderer = NewGatheredRenderer();
    renderer.SetMaterialCount(2);
    renderer.SetPopMaterialCount(1);
    // Leaves the dirty flags at 0, so the check further down shows that the refused calls raised
    // no bit.
    renderer.SyncDirtyElements();
    LogRecorder log;
    renderer.SetMaterialCount(2147483647);
    // 65537 is the first count to be refused. The bound itself, 65536, is accepted further down.
    renderer.SetPopMaterialCount(UI::CanvasRenderer::kMaxMaterialCount + 1);
    EXPECT_EQ(2, renderer.GetMaterialCount());
    EXPECT_EQ(1, renderer.GetPopMaterialCount());
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("materialCount can't be set to 2147483647: a canvas renderer holds at most 65536 materials.",
              log.entries()[0].text);
    EXPECT_EQ("popMaterialCount can't be set to 65537: a canvas renderer holds at most 65536 materials.",
              log.entries()[1].text);
    EXPECT_EQ(renderer.GetInstanceID(), log.entries()[0].instanceID);
    renderer.SetMaterialCount(UI::CanvasRenderer::kMaxMaterialCount);
    EXPECT_EQ(UI::CanvasRenderer::kMaxMaterialCount, renderer.GetMaterialCount());
    // A negative count isn't refused like one that is too large: it is taken as 0.
    renderer.SetMaterialCount(-3);
    EXPECT_EQ(0, renderer.GetMaterialCount());
}

TEST_F(CanvasRendererTest, ExtraSubMeshesAreWarnedAboutAndLeftOut)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    Mesh* mesh = NewMesh(12);
    LogRecorder log;
    renderer.SetMesh(mesh);
    renderer.SetMaterialCount(5);
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Mesh has more than the 8 submeshes. Extra submeshes will be ignored.", log.entries()[0].text);
    EXPECT_EQ(512, log.entries()[0].mode);
    // The renderer keeps all 12 sub-meshes. The limit of 8 applies to what is handed to the
    // instruction and to the vertex and index counts.
    EXPECT_EQ(12u, renderer.m_SubMeshes.size());

    renderer.SyncDirtyElements();
    UI::UIInstruction& instruction = MainInstruction(renderer);
    // The five materials decide how many sub-meshes are drawn, but the entries are filled up to
    // the limit, so the one at index 7 is valid as well.
    EXPECT_EQ(5, instruction.subMeshCount);
    EXPECT_EQ(3u, instruction.subMeshes[7].indexCount);
    EXPECT_NE(nullptr, instruction.meshData);
    // 8 sub-meshes of 3 vertices make 24. The ignored four would bring it to 36, and the material
    // count of 5 doesn't lower it to 15.
    EXPECT_EQ(24u, Data().potentialVertexCount);
    EXPECT_EQ(24u, Data().potentialIndexCount);
    EXPECT_FLOAT_EQ(10.0f, instruction.localBounds.m_Max.x);

    // Culled: nothing; with a pop instruction: twice the share.
    renderer.SetShouldCull(true);
    renderer.SyncDirtyElements();
    EXPECT_EQ(0u, Data().potentialVertexCount);
    EXPECT_TRUE(MainInstruction(renderer).shouldCull);
    renderer.SetShouldCull(false);
    renderer.SetHasPopInstruction(true);
    // This gathering attaches the pop handle. The renderer then counts once for each of its two
    // instructions: 24 + 24 = 48.
    CanvasOf(*m_Root).UpdateBatches(false);
    EXPECT_TRUE(renderer.m_PopHandle.IsAttached());
    EXPECT_EQ(48u, Data().potentialVertexCount);
    EXPECT_EQ(48u, Data().potentialIndexCount);
    // The pop instruction draws as many sub-meshes as it has pop materials.
    EXPECT_EQ(0, Data().instructions[renderer.m_PopHandle.instructionIndex].subMeshCount);
}

TEST_F(CanvasRendererTest, MaterialsByIndex)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    renderer.SetMaterialCount(3);
    Orvel::Material* materials[3];
    for (int i = 0; i < 3; ++i)
    {
        materials[i] = NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
        renderer.SetMaterial(materials[i], i);
    }
    EXPECT_EQ(materials[2], renderer.GetMaterial(2));
    EXPECT_EQ(nullptr, renderer.GetMaterial(3));
    EXPECT_EQ(nullptr, renderer.GetMaterial(-1));
    renderer.SyncDirtyElements();
    // The instruction holds the materials' instance IDs, not pointers to them.
    EXPECT_EQ(materials[1]->GetInstanceID(), MainInstruction(renderer).materials[1]);

    // The same material again flags nothing; an index out of range is an error.
    renderer.SetMaterial(materials[0], 0);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    LogRecorder log;
    // With three materials the last valid index is 2. The pop call fails even at index 0, because
    // no pop material count was set.
    renderer.SetMaterial(materials[0], 3);
    renderer.SetPopMaterial(materials[0], 0);
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("Failed setting material. Index is out of bounds.", log.entries()[0].text);
    EXPECT_EQ(1, log.entries()[0].mode);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    // A failed call doesn't lengthen the list to make room for the index.
    EXPECT_EQ(3, renderer.GetMaterialCount());
}

TEST_F(CanvasRendererTest, AnInactiveRendererKeepsItsBitsUnlessAskedToSyncAnyway)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    m_Element->Deactivate(Orvel::kNormalDeactivate);
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    renderer.SyncDirtyElements();
    EXPECT_EQ(CanvasRenderer::kSyncColor | CanvasRenderer::kSyncBatchDirty, renderer.GetDirtyFlags());
    // The renderer already holds red, but the instruction keeps its old green value of 1. The bits
    // stay set, so the change isn't lost.
    EXPECT_EQ(1.0f, MainInstruction(renderer).color.g);

    // kSyncEvenIfInactive lets the sync through while the object is still inactive. Red then
    // reaches the instruction, and its green becomes 0.
    renderer.DirtySyncTypeFlag(CanvasRenderer::kSyncEvenIfInactive | CanvasRenderer::kSyncColor);
    renderer.SyncDirtyElements();
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    EXPECT_EQ(0.0f, MainInstruction(renderer).color.g);
}

TEST_F(CanvasRendererTest, AnAnnouncedCanvasMoveKeepsTheBatches)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    Mesh* mesh = NewMesh(1);
    renderer.SetMesh(mesh);
    renderer.EnableRectClipping(Rectf(0, 0, 5, 5));
    CanvasOf(*m_Root).UpdateBatches(false);
    // Cleared so that the check after the sync shows whether the sync itself marks the canvas.
    Data().dirtyFlags = 0;

    // The canvas moved the element: the world position, the clip rectangle
    // and the announcement change, and then the transform message arrives.
    m_Element->GetComponentTransform().SetLocalPosition(Vector3f(7, 0, 0));
    // Written straight to the field, because EnableRectClipping would raise the batch bit that
    // this test expects to stay clear.
    renderer.m_ClipRect = Rectf(1, 1, 5, 5);
    // Drops the bits raised by the real move above, so that only the announced message sent by
    // hand below is measured.
    renderer.m_DirtyFlags = 0;
    renderer.SetNextTransformChangedTriggeredByCanvas();
    renderer.OnTransformChanged(Transform::kChangedPosition | Transform::kChangedFromParent);
    // kSyncBatchDirty is missing from the set. That is what the announcement changes, and why the
    // canvas stays without dirty flags after the sync.
    EXPECT_EQ(CanvasRenderer::kSyncWorldRect | CanvasRenderer::kSyncTransform | CanvasRenderer::kSyncClipRect,
              renderer.GetDirtyFlags());
    renderer.SyncDirtyElements();
    EXPECT_EQ(0, Data().dirtyFlags);
    // Element 12 of the matrix is the x translation, 7 after the move.
    EXPECT_FLOAT_EQ(7.0f, MainInstruction(renderer).transform.m_Data[12]);
    // The mesh reaches x = 10 and is moved by 7, which gives 17. The bounds aren't cut down to the
    // clip rectangle.
    EXPECT_FLOAT_EQ(17.0f, MainInstruction(renderer).canvasBounds.m_Max.x);
    EXPECT_EQ(1.0f, MainInstruction(renderer).clipRect.x);
}

TEST_F(CanvasRendererTest, ReparentingMovesTheRendererToTheNewCanvas)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    Orvel::GameObject& other = NewCanvasObject("Other");
    CanvasOf(other).UpdateBatches(false);
    // Puts the renderer into Root's dirty set, so that the move has an entry to take out.
    renderer.SetColor(ColorRGBAf(1, 1, 1, 1));
    ASSERT_TRUE(IsDirty(renderer));

    EXPECT_TRUE(m_Element->GetComponentTransform().SetParent(&other.GetComponentTransform(), Transform::kKeepLocalPose));
    EXPECT_EQ(&CanvasOf(other), renderer.GetCanvas());
    // The renderer leaves the old set during SetParent, before either canvas has gathered again.
    EXPECT_TRUE(UI::GetCanvasManager()->m_DirtyRenderers[&CanvasOf(*m_Root)].empty());
    EXPECT_NE(0, CanvasOf(other).GetCanvasData().dirtyFlags & CanvasData::kOrderDirty);
    // Both canvases need to regather: the new one to take the renderer in, the old one to drop it.
    EXPECT_NE(0, Data().dirtyFlags & CanvasData::kOrderDirty);

    // Here the old canvas gathers first and empties its own list. The next test covers the
    // opposite order.
    CanvasOf(*m_Root).UpdateBatches(false);
    EXPECT_TRUE(Data().handles.empty());
    CanvasOf(other).UpdateBatches(false);
    EXPECT_EQ(&CanvasOf(other).GetCanvasData(), renderer.m_MainHandle.canvasData);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
}

TEST_F(CanvasRendererTest, ANewCanvasGatheringFirstTakesTheHandleOutOfTheOldList)
{
    // The old canvas must not keep a pointer to the handle: the renderer can be
    // destroyed before the old canvas regathers and clears its list.
    CanvasRenderer& renderer = NewGatheredRenderer();
    Mesh* mesh = NewMesh(1);
    renderer.SetMesh(mesh);
    renderer.SyncDirtyElements();
    SharedMeshData* meshData = Data().instructions[0].meshData;
    ASSERT_NE(nullptr, meshData);
    // Counted while the old canvas's instruction still holds its reference, as the base for the
    // comparison after the move.
    const int references = meshData->GetRefCount();
    Orvel::GameObject& other = NewCanvasObject("Other");
    EXPECT_TRUE(m_Element->GetComponentTransform().SetParent(&other.GetComponentTransform(), Transform::kKeepLocalPose));

    CanvasOf(other).UpdateBatches(false);
    EXPECT_EQ(&CanvasOf(other).GetCanvasData(), renderer.m_MainHandle.canvasData);
    // The old list keeps its length. The slot is set to null instead of being removed, and its
    // instruction has given up the mesh data.
    ASSERT_EQ(1u, Data().handles.size());
    EXPECT_EQ(nullptr, Data().handles[0]);
    EXPECT_EQ(nullptr, Data().instructions[0].meshData);
    // The new canvas's instruction holds the one reference the old one gave up.
    EXPECT_EQ(references, meshData->GetRefCount());

    DestroyObjectHighLevel(&renderer, false);
    // The old canvas now walks a list whose renderer is destroyed. The null slot keeps it from
    // following a pointer to freed memory.
    CanvasOf(*m_Root).UpdateBatches(false);
    EXPECT_TRUE(Data().handles.empty());
    EXPECT_EQ(nullptr, CanvasOf(other).GetCanvasData().handles[0]);
}

TEST_F(CanvasRendererTest, AHierarchyChangeTakesTheRendererOutOfTheOldDirtySet)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    renderer.SetColor(ColorRGBAf(1, 0, 0, 1));
    ASSERT_TRUE(IsDirty(renderer));
    // Kept here because the renderer returns null for its canvas after the next step, and the old
    // set is looked up by this pointer.
    Canvas* old = renderer.GetCanvas();
    // A canvas on the element's own object: the renderer forgets its canvas.
    EXPECT_NE(nullptr, AddComponentUnchecked(*m_Element, ClassTraits_Canvas::kClassID, nullptr, nullptr));
    EXPECT_EQ(nullptr, renderer.GetCanvas());
    EXPECT_EQ(0u, UI::GetCanvasManager()->m_DirtyRenderers[old].count(&renderer));
    // The regathering attaches it to its new canvas with every bit flagged: the colour is not lost.
    CanvasOf(*m_Root).UpdateBatches(false);
    CanvasOf(*m_Element).UpdateBatches(false);
    EXPECT_EQ(&CanvasOf(*m_Element), renderer.GetCanvas());
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    EXPECT_FLOAT_EQ(0.0f, MainInstruction(renderer).color.g);

    // Destroyed before the old canvas syncs: nothing of it is left to sync.
    Orvel::GameObject& doomedGo = NewUIObject("Doomed", m_Root, {ClassTraits_CanvasRenderer::kClassID});
    CanvasRenderer& doomed = RendererOf(doomedGo);
    CanvasOf(*m_Root).UpdateBatches(false);
    doomed.SetColor(ColorRGBAf(0, 1, 0, 1));
    ASSERT_TRUE(IsDirty(doomed));
    AddComponentUnchecked(doomedGo, ClassTraits_Canvas::kClassID, nullptr, nullptr);
    EXPECT_EQ(0u, UI::GetCanvasManager()->m_DirtyRenderers[&CanvasOf(*m_Root)].count(&doomed));
    // Like the element above, this renderer has lost its canvas by now and can't use it to find
    // the old set. It must have left that set earlier, or a dangling pointer would remain for the
    // update below.
    DestroyObjectHighLevel(&doomed, false);
    CanvasOf(*m_Root).UpdateBatches(false);
    EXPECT_TRUE(UI::GetCanvasManager()->m_DirtyRenderers[&CanvasOf(*m_Root)].empty());
}

TEST_F(CanvasRendererTest, GroupChangesReachTheInheritedAlpha)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    AddComponentUnchecked(*m_Element, ClassTraits_CanvasGroup::kClassID, nullptr, nullptr);
    // Uses up any bits raised by adding the group, so the inherited alpha bit seen next comes from
    // SetAlpha.
    renderer.SyncDirtyElements();
    GroupOf(*m_Element).SetAlpha(0.25f);
    EXPECT_NE(0, renderer.GetDirtyFlags() & CanvasRenderer::kSyncInheritedAlpha);
    renderer.SyncDirtyElements();
    EXPECT_FLOAT_EQ(0.25f, MainInstruction(renderer).inheritedAlpha);
}

TEST_F(CanvasRendererTest, DestroyingTheRendererLeavesAHole)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    renderer.SetMesh(NewMesh(1));
    renderer.SyncDirtyElements();
    UI::UIInstruction& instruction = Data().instructions[0];
    ASSERT_NE(nullptr, instruction.meshData);
    // Enters the renderer in the dirty set, so the last check shows that destruction takes it out.
    renderer.SetColor(ColorRGBAf(0, 0, 0, 1));
    DestroyObjectHighLevel(&renderer, false);
    // The instruction stays in the list without its mesh data, so the indices held by other
    // handles wouldn't shift.
    EXPECT_EQ(1u, Data().instructions.size());
    EXPECT_EQ(nullptr, Data().handles[0]);
    EXPECT_EQ(nullptr, Data().instructions[0].meshData);
    EXPECT_TRUE(UI::GetCanvasManager()->m_DirtyRenderers[&CanvasOf(*m_Root)].empty());
}

TEST_F(CanvasRendererTest, ClearAndAttachFlagTheirBitSets)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    renderer.Clear();
    EXPECT_EQ(0xC6D, renderer.GetDirtyFlags());
    renderer.SyncDirtyElements();
    // A made-up count, there to show that attaching resets it to 0.
    renderer.m_PotentialVertexCount = 5;
    renderer.AttachToCanvas(&CanvasOf(*m_Root), CanvasRenderer::kInstructionPop);
    EXPECT_EQ(0xBFF, renderer.GetDirtyFlags());
    EXPECT_EQ(0u, renderer.m_PotentialVertexCount);
    EXPECT_EQ(CanvasRenderer::kSyncBoth, renderer.GetSyncFlag());
    // Attaching to null is ignored: the renderer stays with Root.
    renderer.AttachToCanvas(nullptr, CanvasRenderer::kInstructionMain);
    EXPECT_EQ(&CanvasOf(*m_Root), renderer.GetCanvas());
}

TEST_F(CanvasRendererTest, TexturesFlagOnlyWhenTheIDOrTheAlpha8FlagChanges)
{
    CanvasRenderer& renderer = NewGatheredRenderer();
    Texture2D* alpha8 = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
    alpha8->InitTexture(4, 4, kTexFormatAlpha8, 0);
    Texture2D* colour = NewObject<Texture2D>(ClassTraits_Texture2D::kClassID);
    colour->InitTexture(4, 4, kTexFormatRGBA32, 0);

    // With no graphics device the texture's ID is 0, the same as for no texture. The call raises
    // the bits because the Alpha8 flag turns on.
    renderer.SetTexture(alpha8);
    EXPECT_EQ(CanvasRenderer::kSyncMaterial | CanvasRenderer::kSyncBatchDirty, renderer.GetDirtyFlags());
    renderer.SyncDirtyElements();
    EXPECT_EQ(alpha8->GetTextureID(), MainInstruction(renderer).textureID);
    EXPECT_TRUE(MainInstruction(renderer).isAlpha8Texture);
    renderer.SetTexture(alpha8);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
    // The IDs are equal here too, so it is the Alpha8 flag turning off that counts as the change.
    renderer.SetTexture(colour);
    EXPECT_NE(0, renderer.GetDirtyFlags());
    EXPECT_FALSE(renderer.m_IsAlpha8Texture);
    renderer.SyncDirtyElements();
    // Without a graphics device textures have ID 0: no texture is the same.
    ASSERT_EQ(0u, colour->GetTextureID());
    renderer.SetTexture(nullptr);
    EXPECT_EQ(0, renderer.GetDirtyFlags());
}
