/*
 * Keeps the renderers' nodes, bounds and visibility bytes in step and turns culling results into
 * became-visible and became-invisible calls. A renderer holds its node's index as its handle, so
 * when a node moves, its renderer is told the new index. BeginCameraRender may first sort the
 * occlusion objects to the front; after culling the seen nodes are marked, and NotifyInvisible
 * later ages the marks and applies the removals held back meanwhile. While the prevent counter is
 * non-zero, AddRenderer and RemoveRenderer leave the array lengths alone, which lets the walks
 * call renderer code.
 */
#include "Runtime/Rendering/RendererScene.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/SceneSettings.h"

namespace Orvel
{
namespace
{
RuntimeStatic<RendererScene> gRendererScene(kMemRenderer, false, "RendererScene");

void ForwardAfterCullingOutputReady(const IndexList* visible, const RendererCullData* cullData)
{
    GetRendererScene().SceneAfterCullingOutputReady(visible, cullData);
}

// Starts at the first static node and runs over the full node count, so dynamic nodes are visited
// too. The array pointer and the count are read once: visit must not add or remove renderers,
// since growth can move the array.
void ForEachSceneRenderer(void (*visit)(BaseRenderer& renderer, void* data), void* data)
{
    RendererScene& scene = GetRendererScene();
    const SceneNode* nodes = scene.GetStaticSceneNodes();
    for (size_t i = 0, n = scene.GetNodeCount(); i < n; ++i)
    {
        if (nodes[i].renderer != nullptr)
            visit(*nodes[i].renderer, data);
    }
}

// Unloading a scene moves the renderers' lightmap indices through this; installed before main.
const bool s_LightmapSceneRendererWalkerInstalled = (SetLightmapSceneRendererWalker(&ForEachSceneRenderer), true);
}

RendererScene& GetRendererScene()
{
    return *gRendererScene;
}

namespace
{
/// Renderers enter and leave the scene (created on first use) through the
/// renderer base's table, filled as this file's part of the program starts.
const bool gRendererSceneHooksInstalled = [] {
    gRendererSceneHooks.addRenderer = [](Renderer& renderer) { return GetRendererScene().AddRenderer(&renderer); };
    gRendererSceneHooks.removeRenderer = [](int handle) { GetRendererScene().RemoveRenderer(handle); };
    gRendererSceneHooks.rendererNode = [](int handle) -> SceneNode& { return GetRendererScene().GetRendererNode(handle); };
    gRendererSceneHooks.rendererAABB = [](int handle) -> AABB& { return GetRendererScene().GetRendererAABB(handle); };
    gRendererSceneHooks.setDirtyAABB = [](int handle) { GetRendererScene().SetDirtyAABB(handle); };
    return true;
}();
}

RendererScene::RendererScene() : m_IntermediateRenderers(kMemRenderer)
{
    GlobalCallbacks::Get().afterCullingOutputReady.Register(&ForwardAfterCullingOutputReady);
}

RendererScene::~RendererScene()
{
    m_IntermediateRenderers.Clear(0);
    CleanupUmbra();
    GlobalCallbacks::Get().afterCullingOutputReady.Unregister(&ForwardAfterCullingOutputReady);
}

void RendererScene::NotifyHandleChange(BaseRenderer* renderer, int handle)
{
    if (renderer != nullptr)
        static_cast<Renderer*>(renderer)->NotifySceneHandleChange(handle);
}

int RendererScene::AddRenderer(Renderer* renderer)
{
    if (m_PreventAddRemoveRenderer != 0)
        return -1;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    return AddRendererInternal(renderer, renderer->GetLayer(), bounds);
}

// The handle is the index at the end of the array, so the three arrays must grow together. With
// occlusion data present the new node lands behind the static prefix and counts as dynamic.
int RendererScene::AddRendererInternal(Renderer* renderer, int layer, const AABB& bounds)
{
    const int handle = (int)m_RendererNodes.size();
    SceneNode node;
    node.renderer = renderer != nullptr ? static_cast<BaseRenderer*>(renderer) : nullptr;
    node.layer = (uint32_t)layer;
    m_RendererNodes.push_back(node);
    m_BoundingBoxes.push_back(bounds);
    m_VisibilityBits.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || (size_t)handle >= m_RendererNodes.size())
    {
        ErrorString("Invalid SceneHandle");
        return nullptr;
    }
    SceneNode& node = m_RendererNodes[handle];
    BaseRenderer* renderer = node.renderer;
    if (m_PreventAddRemoveRenderer != 0)
    {
        // The node keeps its renderer and its index until EndCameraRender, so a walk in progress,
        // or a cull result that holds indices, still finds the same node here.
        m_PendingRemoval.push_back(handle);
        node.pendingRemoval = 1;
        return renderer;
    }
    // A static node's index is also its object index in the occlusion data, so the slot cannot be
    // closed. It stays as an empty placeholder that later walks skip by its null renderer.
    if ((size_t)handle < GetStaticObjectCount())
    {
        m_VisibilityBits[handle] = 0;
        node.renderer = nullptr;
        node.dirtyBounds = 0;
        return renderer;
    }

    // Swap-back keeps the arrays dense: of five nodes, removing handle 2 copies node 4 into slot
    // 2, tells its renderer that its handle is now 2, and cuts the arrays to four entries.
    const int last = (int)m_RendererNodes.size() - 1;
    if (last != handle)
    {
        // A placeholder at the end is not moved in; the removed node's own
        // record stays, so its renderer pointer is cleared (the scene must not
        // keep a renderer that left it).
        const SceneNode& lastNode = m_RendererNodes[last];
        if (lastNode.renderer != nullptr)
        {
            m_RendererNodes[handle] = lastNode;
            m_BoundingBoxes[handle] = m_BoundingBoxes[last];
            m_VisibilityBits[handle] = m_VisibilityBits[last];
            // The dirty list holds indices, and the moved node's old entry names a slot that is
            // about to disappear. Without a new entry its flag would stay set, SetDirtyAABB would
            // return early, and its bounds would no longer be refreshed.
            if (m_RendererNodes[handle].dirtyBounds)
                m_DirtyRenderers.push_back(handle);
            NotifyHandleChange(m_RendererNodes[handle].renderer, handle);
        }
        else
        {
            m_RendererNodes[handle] = lastNode;
            m_BoundingBoxes[handle] = m_BoundingBoxes[last];
            m_VisibilityBits[handle] = m_VisibilityBits[last];
        }
    }
    m_RendererNodes.resize_uninitialized(last);
    m_BoundingBoxes.resize_uninitialized(last);
    m_VisibilityBits.resize_uninitialized(last);
    return renderer;
}

void RendererScene::SetDirtyAABB(int handle)
{
    // The flag in the node keeps a handle from being queued twice between two recalculations.
    SceneNode& node = m_RendererNodes[handle];
    if (node.dirtyBounds)
        return;
    node.dirtyBounds = 1;
    m_DirtyRenderers.push_back(handle);
}

void RendererScene::RecalculateDirtyBoundsNow()
{
    // Entries may be out of date after removals: one past the end is skipped, and so is one whose
    // node is no longer flagged, as when a handle was queued a second time by a swap-back. The
    // flag decides, not the entry.
    for (int handle : m_DirtyRenderers)
    {
        if (handle < 0 || (size_t)handle >= m_RendererNodes.size())
            continue;
        SceneNode& node = m_RendererNodes[handle];
        if (!node.dirtyBounds)
            continue;
        if (node.renderer != nullptr)
            node.renderer->GetWorldAABB(m_BoundingBoxes[handle]);
        node.dirtyBounds = 0;
    }
    m_DirtyRenderers.resize_uninitialized(0);
}

void RendererScene::RecalculateDirtyBounds()
{
    RecalculateDirtyBoundsNow();
}

void RendererScene::RecalculateDirtyBoundsIfOutgrown()
{
    // With 100 nodes the list is worked off from 201 entries on.
    if (m_DirtyRenderers.size() > 2 * m_RendererNodes.size())
        RecalculateDirtyBoundsNow();
}

void RendererScene::BeginCameraRender()
{
    if (!m_RequestStaticPVSRebuild)
        return;
    // Cleared before the rebuild; InitializeUmbra uses CleanupUmbra, which does not set the
    // request again.
    m_RequestStaticPVSRebuild = false;
    InitializeUmbra();
}

void RendererScene::EndCameraRender()
{
    if (m_PendingRemoval.empty())
        return;
    // The list is moved to a local one so that RemoveRenderer never touches the list being walked.
    dynamic_array<int32_t> pending(std::move(m_PendingRemoval));
    m_PendingRemoval.clear_dealloc();
    std::sort(pending.begin(), pending.end());
    // Highest first, because a removal refills its slot from the end. With five nodes and handles
    // 1 and 4 pending, 4 is dropped and then node 3 moves into slot 1. The other way round, node 4
    // would move into slot 1 and handle 4 would no longer exist, leaving its renderer in the
    // scene.
    for (size_t i = pending.size(); i-- > 0;)
    {
        const int handle = pending[i];
        // A static slot survives its removal, so the flag has to be taken back here.
        if ((size_t)handle < m_RendererNodes.size())
            m_RendererNodes[handle].pendingRemoval = 0;
        RemoveRenderer(handle);
    }
    m_PendingRemoval.clear_dealloc();
}

void RendererScene::NotifyInvisible()
{
    // Scripts may remove renderers from OnBecameInvisible: removals wait until
    // the walk is over, and the walk re-reads the node count.
    // Eight bytes are read at a time: where none of them is seen last frame
    // and not this one, nobody is told and each byte ages alone (its
    // this-frame bit becomes the previous frame's, the rest clears), which a
    // shift of the word does for all eight; a word of zeros (nothing seen, as
    // in every frame without a camera) stays as it is.
    const uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t kPrevious = kOnes * kVisiblePreviousFrame;
    SetPreventAddRemoveRenderer(true);
    size_t i = 0;
    while (i < m_RendererNodes.size())
    {
        if (i + 8 <= m_RendererNodes.size() && i + 8 <= m_VisibilityBits.size())
        {
            uint64_t word;
            // Copying through memcpy reads eight bytes as one word without breaking alignment or
            // aliasing rules.
            std::memcpy(&word, m_VisibilityBits.data() + i, sizeof(word));
            if (word == 0)
            {
                i += 8;
                continue;
            }
            // The exclusive-or turns a byte that equals kVisiblePreviousFrame into zero, and the
            // next test is non-zero exactly when the word contains a zero byte. A byte of 2
            // becomes 0, and 0 - 1 borrows into its top bit; a byte of 5 becomes 7, which leaves
            // the top bit clear.
            const uint64_t previousOnly = word ^ kPrevious;
            if (((previousOnly - kOnes) & ~previousOnly & (kOnes << 7)) == 0)
            {
                // A byte of 5 (seen and reported) becomes 10 and is masked to 2; a byte of 2
                // becomes 4 and is masked to 0. The mask also removes bits shifted in from the
                // neighbouring byte.
                word = (word << 1) & kPrevious;
                std::memcpy(m_VisibilityBits.data() + i, &word, sizeof(word));
                i += 8;
                continue;
            }
        }
        // Reached for a block with at least one renderer to tell, and for the last nodes that do
        // not fill a word.
        const size_t end = std::min(i + 8, m_RendererNodes.size());
        for (; i < end && i < m_RendererNodes.size(); ++i)
        {
            const uint8_t bits = m_VisibilityBits[i];
            // Equality, not a bit test: a node seen in both frames has further bits set and must
            // not be reported.
            if (bits == kVisiblePreviousFrame && m_RendererNodes[i].renderer != nullptr)
                m_RendererNodes[i].renderer->RendererBecameInvisible();
            if (i < m_VisibilityBits.size())
                m_VisibilityBits[i] = (uint8_t)((bits * 2) & kVisiblePreviousFrame);
        }
    }
    // The counter has to go down first, or RemoveRenderer would defer the pending handles again
    // instead of removing them.
    SetPreventAddRemoveRenderer(false);
    EndCameraRender();
}

void RendererScene::SceneAfterCullingOutputReady(const IndexList* visible, const RendererCullData*)
{
    const IndexList& staticList = visible[kStaticRenderers];
    for (int i = 0; i < staticList.size; ++i)
        m_VisibilityBits[staticList.indices[i]] |= kVisibleThisFrame;
    // Dynamic culling results count from the first dynamic node, so with 10 static nodes dynamic
    // index 3 is node 13.
    const size_t staticCount = GetStaticObjectCount();
    const IndexList& dynamicList = visible[kDynamicRenderers];
    for (int i = 0; i < dynamicList.size; ++i)
        m_VisibilityBits[dynamicList.indices[i] + staticCount] |= kVisibleThisFrame;

    SetPreventAddRemoveRenderer(true);
    for (size_t i = 0; i < m_RendererNodes.size(); ++i)
    {
        // Only a byte of exactly 1 is new. A node also seen last frame holds 3, and one already
        // reported this frame holds 5, so a second camera's cull in the same frame does not report
        // it again.
        if (m_VisibilityBits[i] != kVisibleThisFrame)
            continue;
        if (m_RendererNodes[i].renderer != nullptr)
            m_RendererNodes[i].renderer->RendererBecameVisible();
        m_VisibilityBits[i] |= kBecameVisibleReported;
    }
    // Removals asked for by these callbacks stay pending; they are applied at the next
    // EndCameraRender, not here.
    SetPreventAddRemoveRenderer(false);
}

void RendererScene::ClearIntermediateRenderers()
{
    m_IntermediateRenderers.Clear(0);
}

size_t RendererScene::GetStaticObjectCount() const
{
    IUmbra* umbra = GetIUmbra();
    // Without occlusion data the prefix length is the one built by AppendNodeForTests, otherwise
    // zero.
    if (m_UmbraTome == nullptr || umbra == nullptr)
        return m_StaticCountForTests;
    return (size_t)umbra->GetUmbraObjectCount(m_UmbraTome);
}

// Requires that removals are not being deferred: RemoveRenderer would then leave a placeholder in
// its slot, and the last loop would stay at that index.
void RendererScene::CleanupUmbra()
{
    IUmbra* umbra = GetIUmbra();
    if (m_UmbraGateState != nullptr && umbra != nullptr)
        umbra->DeleteGateState(m_UmbraGateState);
    m_UmbraGateState = nullptr;
    // The tome belongs to the scene settings and is just forgotten here. It must be null before
    // the loop below, since GetStaticObjectCount would otherwise still report a static prefix and
    // RemoveRenderer would keep the placeholders.
    m_UmbraTome = nullptr;
    m_StaticCountForTests = 0;
    for (SceneNode& node : m_RendererNodes)
        node.umbraObjectIndex = -1;
    // With the data gone every node is dynamic: removing a placeholder moves
    // the last node in (or drops the slot), so the same index is looked at again.
    for (size_t i = 0; i < m_RendererNodes.size();)
    {
        if (m_RendererNodes[i].renderer == nullptr)
            RemoveRenderer((int)i);
        else
            ++i;
    }
}

// The rebuild itself waits for the next BeginCameraRender; until then every node counts as
// dynamic.
void RendererScene::CleanupPVSAndRequestRebuild()
{
    CleanupUmbra();
    m_RequestStaticPVSRebuild = true;
}

// Dirty list entries are not renumbered, so the list must be empty when nodes are swapped;
// InitializeUmbra sees to that first.
void RendererScene::SwapNodes(int a, int b)
{
    std::swap(m_RendererNodes[a], m_RendererNodes[b]);
    std::swap(m_BoundingBoxes[a], m_BoundingBoxes[b]);
    std::swap(m_VisibilityBits[a], m_VisibilityBits[b]);
    NotifyHandleChange(m_RendererNodes[a].renderer, a);
    NotifyHandleChange(m_RendererNodes[b].renderer, b);
}

void RendererScene::InitializeUmbra()
{
    RecalculateDirtyBoundsNow();
    // Drops the old indices and placeholders, so a repeated call starts from real renderers alone.
    // If the checks below then return, the scene simply stays all dynamic.
    CleanupUmbra();

    IUmbra* umbra = GetIUmbra();
    const SceneSettings* settings = GetSceneSettingsPtr();
    if (umbra == nullptr || settings == nullptr || settings->GetUmbraTome() == nullptr)
        return;
    const void* tome = settings->GetUmbraTome();
    const int objectCount = umbra->GetUmbraObjectCount(tome);
    const dynamic_array<PPtr<Renderer> >& objects = settings->GetPVSObjectsArray();
    for (int i = 0; i < objectCount; ++i)
    {
        const int userID = umbra->GetObjectUserID(tome, i);
        if (userID < 0 || (size_t)userID >= objects.size())
            continue;
        Object* object = objects[(size_t)userID].GetInstanceID() != 0
                             ? Object::IDToPointer(objects[(size_t)userID].GetInstanceID())
                             : nullptr;
        Renderer* renderer = object != nullptr && object->IsDerivedFrom(ClassTraits_Renderer::kClassID)
                                 ? static_cast<Renderer*>(object)
                                 : nullptr;
        // An object that is not loaded, is no Renderer or is not in the scene gets a placeholder
        // instead, because slot i has to be filled for the later objects to keep their own
        // indices.
        const int handle = renderer != nullptr ? renderer->GetSceneHandle() : -1;
        if (handle >= 0 && (size_t)handle < m_RendererNodes.size())
        {
            m_RendererNodes[handle].umbraObjectIndex = i;
        }
        else
        {
            const int placeholder = AddRendererInternal(nullptr, 0, AABB(Vector3f(0.0f, 0.0f, 0.0f),
                                                                        Vector3f(0.0f, 0.0f, 0.0f)));
            m_RendererNodes[placeholder].umbraObjectIndex = i;
        }
    }
    // Only now is the tome set: the placeholders above were appended as dynamic nodes.
    m_UmbraTome = tome;

    // Sorts in place by following cycles: each swap puts one node into its final slot. Nodes with
    // object indices 2, 0, 1 become 1, 0, 2 after swapping slots 0 and 2, then 0, 1, 2 after
    // swapping slots 0 and 1. Nodes with index -1 are moved only when an occlusion object needs
    // their slot.
    for (size_t j = 0; j < m_RendererNodes.size(); ++j)
    {
        for (;;)
        {
            const int k = m_RendererNodes[j].umbraObjectIndex;
            if (k == -1 || k == (int)j || (size_t)k >= m_RendererNodes.size())
                break;
            // A repeated object index would swap forever; it keeps its place.
            if (m_RendererNodes[k].umbraObjectIndex == k)
                break;
            SwapNodes((int)j, k);
        }
    }
    m_UmbraGateState = umbra->SetupPortals(tome);
}

void RendererScene::AppendNodeForTests(const SceneNode& node, const AABB& bounds, bool isStatic)
{
    if (!isStatic)
    {
        m_RendererNodes.push_back(node);
        m_BoundingBoxes.push_back(bounds);
        m_VisibilityBits.push_back(0);
        return;
    }
    // The old count is the insert position: with 3 static nodes the new one goes to index 3 and
    // the dynamic nodes shift up by one, without their renderers being told.
    const size_t at = m_StaticCountForTests++;
    m_RendererNodes.insert(m_RendererNodes.begin() + at, node);
    m_BoundingBoxes.insert(m_BoundingBoxes.begin() + at, bounds);
    const uint8_t none = 0;
    m_VisibilityBits.insert(m_VisibilityBits.begin() + at, none);
}

void RendererScene::ResetForTests()
{
    m_RendererNodes.clear_dealloc();
    m_BoundingBoxes.clear_dealloc();
    m_VisibilityBits.clear_dealloc();
    m_DirtyRenderers.clear_dealloc();
    m_PendingRemoval.clear_dealloc();
    m_StaticCountForTests = 0;
    m_PreventAddRemoveRenderer = 0;
    m_RequestStaticPVSRebuild = false;
}

void RendererScene::SetOcclusionPortalEnabled(uint32_t portalIndex, bool enabled)
{
    if (IUmbra* umbra = GetIUmbra())
        umbra->SetOcclusionPortalEnabled(m_UmbraTome, m_UmbraGateState, portalIndex, enabled);
}
}
