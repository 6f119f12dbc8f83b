/*
 * Picks the terrain patches to draw for a camera, marks their geometry for rebuilding and queues
 * renderers for them. RenderStep1 gives nodes a mode from distance and height error, RenderStep2
 * splits coarse patches beside much finer ones, and RenderStep3 compares mode with oldMode to
 * release or rebuild meshes. Step 2 reads and changes nodes of adjacent terrains, so each step has
 * to finish on all joined terrains before the next begins. Vertex buffers circulate between nodes
 * and a free pool, while index buffers are shared by edge mask. Queued renderers point into the
 * node array, so ReloadAll and the destructor detach them first.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

namespace
{
const int kPatchVertexCount = 17 * 17;
// Bytes per vertex: position 12, normal 12 and one UV pair 8. A full patch is therefore 289 * 32 =
// 9248 bytes.
const int kPatchVertexStride = 32;

// Takes the box by value and shifts only its centre, turning heightmap-space bounds into the
// world-space bounds that the distance tests use.
AABB MoveTerrainBounds(AABB bounds, const Vector3f& position)
{
    bounds.m_Center += position;
    return bounds;
}

// Falls back to the world origin when the camera has no game object or no transform.
Vector3f TerrainCameraPosition(const Camera& camera)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}
}

TerrainRenderer::TerrainRenderer(int, PPtr<TerrainData> terrainData, const Vector3f& position)
    : m_TerrainData(terrainData),
      m_LightmapTilingOffset(1, 1, 0, 0),
      m_LightmapTilingOffsetDynamic(1, 1, 0, 0),
      m_LightmapIndex(0xFFFF),
      m_LightmapIndexDynamic(0xFFFF),
      m_Scale(1, 1, 1),
      m_Levels(0),
      m_Position(position),
      m_CameraPosition(0, 0, 0),
      m_MaxLodLevel(0),
      m_DistanceScale(0.0f),
      m_SqrBasemapDistance(0.0f),
      m_FreeVertexBuffers(kMemTerrain),
      m_PatchVertexFormat(nullptr),
      m_PatchVertexStride(kPatchVertexStride)
{
    for (TerrainRenderer*& neighbor : m_Neighbors)
        neighbor = nullptr;
    // Without terrain data the level count stays 0, and RebuildNodes then makes a tree of a single
    // node that keeps its default error and bounds.
    if (TerrainData* data = m_TerrainData)
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetMipLevels();
    }
    for (PatchIndexBuffer& entry : m_PatchIndexBuffers)
        entry = PatchIndexBuffer{0, nullptr};
    StreamInfo streams[4];
    BuildPatchMeshStreams(streams, m_PatchChannels);
    m_PatchVertexStride = streams[0].stride;
    // Comes last because it reads m_TerrainData, m_Levels and m_Position.
    RebuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    // The order matters: renderers let go of the nodes first, RemoveMesh then moves each node's
    // vertex buffer into the free pool, and ReleaseAllBuffers deletes what the pool holds.
    DetachNodeRenderers();
    for (QuadTreeNode& node : m_Quadtree)
        RemoveMesh(node);
    ReleaseAllBuffers();
}

void TerrainRenderer::DetachNodeRenderers()
{
    while (!m_LiveNodeRenderers.empty())
    {
        ListNode<QuadTreeNodeRenderer>& link = *m_LiveNodeRenderers.begin();
        link.GetData()->Detach();
        // Taking the link out makes the next begin() a different renderer, which is what lets the
        // loop reach the empty list.
        link.RemoveFromList();
    }
}

// Deletes pooled vertex buffers and cached index buffers only. A vertex buffer still held by a
// node is not reached, so callers run RemoveMesh on the nodes beforehand.
void TerrainRenderer::ReleaseAllBuffers()
{
    for (GfxBuffer* buffer : m_FreeVertexBuffers)
        GetGfxDevice().DeleteBuffer(buffer);
    m_FreeVertexBuffers.clear_dealloc();
    for (PatchIndexBuffer& entry : m_PatchIndexBuffers)
    {
        if (entry.buffer != nullptr)
            GetGfxDevice().DeleteBuffer(entry.buffer);
        // Clearing the entry makes GetPatchIndexBuffer build the buffer again on the next request
        // for this mask.
        entry = PatchIndexBuffer{0, nullptr};
    }
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return m_TerrainData;
}

void TerrainRenderer::BuildPatchMeshStreams(StreamInfo* streams, ChannelInfo* channels)
{
    for (int i = 0; i < 8; ++i)
        channels[i] = ChannelInfo{0, 0, 0, 0};
    const VertexChannelsLayout& defaults = VertexLayouts::kVertexChannelsDefault;
    // Channel 4 shares offset 24 with channel 3 and borrows its format, so both read the same UV
    // pair and the vertex does not grow.
    const int used[4] = {0, 1, 3, 4};
    const uint8_t offsets[4] = {0, 12, 24, 24};
    for (int i = 0; i < 4; ++i)
    {
        const ChannelFormatDimension& d = defaults.channels[used[i] == 4 ? 3 : used[i]];
        channels[used[i]] = ChannelInfo{0, offsets[i], d.format, d.dimension};
    }
    for (int i = 0; i < 4; ++i)
        streams[i] = StreamInfo();
    // One bit per channel present in the stream: 1 + 2 + 8 + 16 = 27 for channels 0, 1, 3 and 4.
    streams[0].channelMask = 27;
    streams[0].offset = 0;
    streams[0].stride = (uint8_t)kPatchVertexStride;
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    // These slots are numbered differently from the directions of FindNeighbor: direction 0 (x-1)
    // leads to slot 3, 1 to slot 1, 2 to slot 0 and 3 to slot 2.
    m_Neighbors[0] = top;
    m_Neighbors[1] = right;
    m_Neighbors[2] = bottom;
    m_Neighbors[3] = left;
}

// ---------------------------------------------------------------------------
// Nodes

int TerrainRenderer::GetIndex(int x, int y, int level) const
{
    // Levels are stored one after another, finest first, each row by row. With m_Levels = 2 they
    // hold 16, 4 and 1 nodes, so level 1 starts at 16, the root is at 20, and node (1, 1, 1) is at
    // 16 + 1 + 1 * 2 = 19.
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += 1 << (2 * (m_Levels - l));
    return index + x + y * (1 << (m_Levels - level));
}

void TerrainRenderer::RebuildNodes()
{
    TerrainData* data = m_TerrainData;
    const int levels = m_Levels < 0 ? 0 : m_Levels;
    m_Levels = levels;
    // The root has the highest index, so one more than that is the node count, and
    // m_Quadtree.back() is the root wherever a traversal starts. Resizing can move the nodes,
    // which invalidates pointers to them.
    m_Quadtree.resize((size_t)GetIndex(0, 0, levels) + 1);
    for (int level = 0; level <= levels; ++level)
    {
        const int n = GetPatchCountX(level);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                QuadTreeNode& node = m_Quadtree[(size_t)GetIndex(x, y, level)];
                node.x = x;
                node.y = y;
                node.level = level;
                // Entries that survive the resize keep their mode, flags and buffers; only
                // address, error and bounds are rewritten here.
                if (data != nullptr)
                {
                    node.maxHeightError = data->GetHeightmap().GetMaximumHeightError(x, y, level);
                    node.bounds = MoveTerrainBounds(data->GetHeightmap().GetBounds(x, y, level), m_Position);
                }
            }
    }
}

void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    for (QuadTreeNode& node : m_Quadtree)
    {
        node.maxHeightError = data->GetHeightmap().GetMaximumHeightError(node.x, node.y, node.level);
        // The flag asks for new vertices even though the node's mode may not change, a case
        // RecursiveRenderMeshes would not mark for a finite error.
        node.flags |= QuadTreeNode::kNodeVerticesDirty;
    }
}

// Refreshes only the world-space bounds. The localBounds handed to renderers are updated in
// BuildRenderer.
void TerrainRenderer::ReloadBounds()
{
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return;
    for (QuadTreeNode& node : m_Quadtree)
        node.bounds = MoveTerrainBounds(data->GetHeightmap().GetBounds(node.x, node.y, node.level), m_Position);
}

// The result can belong to an adjacent terrain when the coordinates lie one step outside this one.
QuadTreeNode* TerrainRenderer::GetNode(int x, int y, int level)
{
    TerrainRenderer* renderer = nullptr;
    return GetNodeAndRenderer(x, y, level, renderer);
}

QuadTreeNode* TerrainRenderer::GetNodeAndRenderer(int x, int y, int level, TerrainRenderer*& reported)
{
    reported = nullptr;
    TerrainRenderer* r = this;
    // A step crosses at most two borders (a corner); more means a cycle of neighbours.
    for (int steps = 0; steps < 4; ++steps)
    {
        // Tested again after each border crossing, because the terrain entered may have fewer
        // levels than the one left.
        if (level < 0 || level > r->m_Levels)
            return nullptr;
        const int n = 1 << (r->m_Levels - level);
        if (x >= 0 && x < n && y >= 0 && y < n)
        {
            // Reported is set at the first terrain only: to this for a node inside, or to the
            // first neighbour entered. For a single step across one border that is the owner of
            // the node.
            if (r == this)
                reported = this;
            return &r->m_Quadtree[(size_t)r->GetIndex(x, y, level)];
        }
        // Only a coordinate exactly one step outside is followed. With y in range, x = -2 matches
        // no branch and gives null.
        TerrainRenderer* next = nullptr;
        if (x == -1 && r->m_Neighbors[3] != nullptr)
        {
            next = r->m_Neighbors[3];
            x = n - 1;
        }
        else if (x == n && r->m_Neighbors[1] != nullptr)
        {
            next = r->m_Neighbors[1];
            x = 0;
        }
        else if (y == n && r->m_Neighbors[0] != nullptr)
        {
            next = r->m_Neighbors[0];
            y = 0;
        }
        else if (y == -1 && r->m_Neighbors[2] != nullptr)
        {
            next = r->m_Neighbors[2];
            y = n - 1;
        }
        else
            return nullptr;
        if (r == this)
            reported = next;
        r = next;
    }
    return nullptr;
}

QuadTreeNode* TerrainRenderer::FindNeighbor(QuadTreeNode& node, int direction)
{
    TerrainRenderer* renderer = nullptr;
    return FindNeighborAndRenderer(node, direction, renderer);
}

QuadTreeNode* TerrainRenderer::FindNeighborAndRenderer(QuadTreeNode& node, int direction, TerrainRenderer*& renderer)
{
    // Indexed by direction, so opposite directions are 0 and 1 in x, and 2 and 3 in y.
    static const int kStepX[4] = {-1, 1, 0, 0};
    static const int kStepY[4] = {0, 0, 1, -1};
    return GetNodeAndRenderer(node.x + kStepX[direction & 3], node.y + kStepY[direction & 3], node.level, renderer);
}

QuadTreeNode* TerrainRenderer::FindChild(QuadTreeNode& node, int index)
{
    // Bit 0 of the index selects the x half and bit 1 the y half: child 2 of node (3, 1) is (6, 3)
    // one level finer. At level 0 the level becomes -1 and the result is null.
    return GetNode(2 * node.x + (index & 1), 2 * node.y + ((index >> 1) & 1), node.level - 1);
}

QuadTreeNode* TerrainRenderer::FindParent(QuadTreeNode& node)
{
    // Halving undoes FindChild for all four children, so (6, 3) and (7, 2) both give (3, 1). The
    // root has no parent and gives null.
    return GetNode(node.x / 2, node.y / 2, node.level + 1);
}

int TerrainRenderer::CalculateEdgeMask(QuadTreeNode& node)
{
    int mask = 0;
    for (int d = 0; d < 4; ++d)
    {
        const QuadTreeNode* neighbor = FindNeighbor(node, d);
        // A hidden neighbour means its area is covered by a coarser patch, and only then does the
        // bit stay clear. With sides 0 and 1 drawn, side 2 an open border and side 3 hidden, the
        // mask is 1 + 2 + 4 = 7.
        if (neighbor == nullptr || neighbor->mode == QuadTreeNode::kNodeSplit ||
            neighbor->mode == QuadTreeNode::kNodeDrawn)
            mask |= 1 << d;
    }
    return mask;
}

// ---------------------------------------------------------------------------
// Level of detail

void TerrainRenderer::RenderStep1(const Camera* camera, int maxLodLevel, float pixelError, float basemapDistance)
{
    // Clamped to 0..m_Levels, so the recursion stops at level 0 at the latest and the root can
    // still be drawn.
    m_MaxLodLevel = maxLodLevel < 0 ? 0 : std::min(maxLodLevel, m_Levels);
    const float nearClip = camera->GetNear();
    // Half the field of view, from degrees to radians: 90 degrees gives 45 / 360 * 2 * pi = pi /
    // 4.
    const float halfAngle = camera->GetFov() * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    const float a = nearClip / std::fabs(nearClip * std::tan(halfAngle));
    const float t = 2.0f * pixelError / camera->GetCameraRect(true).height;
    // Distance per unit of height error at which that error covers pixelError pixels. With a 90
    // degree view, a height of 1000 pixels and pixelError 5, a = 1 and t = 0.01, so the scale is
    // 100 and a patch with error 2 is fine enough beyond 200 units.
    m_DistanceScale = a / t;
    m_CameraPosition = TerrainCameraPosition(*camera);
    m_SqrBasemapDistance = basemapDistance * basemapDistance;
    if (!m_Quadtree.empty())
        RecursiveCalculateLod(m_Quadtree.back());
}

void TerrainRenderer::SetNodeDrawn(QuadTreeNode& node, float sqrDistance)
{
    node.mode = QuadTreeNode::kNodeDrawn;
    // Near patches get the splat materials and the others the basemap material. The comparison is
    // strict, so a basemap distance of 0 leaves no patch near.
    if (m_SqrBasemapDistance > sqrDistance)
        node.flags |= QuadTreeNode::kNodeNear;
    else
        node.flags &= ~QuadTreeNode::kNodeNear;
    // A drawn patch covers its whole area, so everything below it has to be hidden or the ground
    // would be drawn twice.
    MarkChildVisibilityRecurse(node, QuadTreeNode::kNodeHidden);
}

void TerrainRenderer::RecursiveCalculateLod(QuadTreeNode& node)
{
    const float sqrDistance = CalculateSqrDistance(m_CameraPosition, node.bounds);
    const float reach = m_DistanceScale * node.maxHeightError;
    // Both sides are squared to avoid a root. An infinite error never passes the distance test, so
    // such nodes split down to the level limit.
    if (sqrDistance > reach * reach || node.level <= m_MaxLodLevel)
    {
        SetNodeDrawn(node, sqrDistance);
        return;
    }
    node.mode = QuadTreeNode::kNodeSplit;
    for (int i = 0; i < 4; ++i)
        if (QuadTreeNode* child = FindChild(node, i))
            RecursiveCalculateLod(*child);
}

void TerrainRenderer::MarkChildVisibilityRecurse(QuadTreeNode& node, int mode)
{
    if (node.level <= 0)
        return;
    for (int i = 0; i < 4; ++i)
    {
        QuadTreeNode* child = FindChild(node, i);
        // A child already in the wanted mode is skipped with its whole subtree. This relies on
        // nodes below a hidden node being hidden as well.
        if (child != nullptr && child->mode != mode)
        {
            child->mode = mode;
            MarkChildVisibilityRecurse(*child, mode);
        }
    }
}

void TerrainRenderer::RenderStep2()
{
    if (!m_Quadtree.empty())
        EnforceLodTransitions(m_Quadtree.back());
}

// Walks down to the drawn patches and looks across their four sides for patches more than one
// level coarser, splitting those. Hidden subtrees have nothing to check.
void TerrainRenderer::EnforceLodTransitions(QuadTreeNode& node)
{
    if (node.mode == QuadTreeNode::kNodeHidden)
        return;
    if (node.mode == QuadTreeNode::kNodeSplit)
    {
        for (int i = 0; i < 4; ++i)
            if (QuadTreeNode* child = FindChild(node, i))
                EnforceLodTransitions(*child);
        return;
    }
    for (int d = 0; d < 4; ++d)
    {
        TerrainRenderer* r = nullptr;
        QuadTreeNode* n = FindNeighborAndRenderer(node, d, r);
        // Nothing to do if the neighbour's area is drawn at this level or finer, or if the
        // neighbour is a root and so has no coarser patch above it.
        if (n == nullptr || r == nullptr || n->mode != QuadTreeNode::kNodeHidden || n->level == r->m_Levels)
            continue;
        QuadTreeNode* p = r->GetNode(n->x / 2, n->y / 2, n->level + 1);
        // A hidden parent means the covering patch is at least two levels coarser; a drawn parent
        // is one level coarser and allowed. The call goes to r because the node lives in that
        // terrain's tree.
        if (p != nullptr && p->mode == QuadTreeNode::kNodeHidden)
            r->ForceSplitParent(*p);
    }
}

// Makes the given hidden node drawn by splitting the patch above it. For a level 1 node covered by
// a drawn level 2 patch, that patch becomes split and its four level 1 children become drawn.
void TerrainRenderer::ForceSplitParent(QuadTreeNode& node)
{
    QuadTreeNode* p = FindParent(node);
    if (p == nullptr || p == &node)
        return;
    // The covering patch may be further up, so the ancestors are split from the top down until the
    // parent itself is drawn.
    if (p->mode == QuadTreeNode::kNodeHidden)
        ForceSplitParent(*p);
    if (p->mode != QuadTreeNode::kNodeDrawn)
        return;
    for (int i = 0; i < 4; ++i)
        if (QuadTreeNode* c = FindChild(*p, i))
            SetNodeDrawn(*c, CalculateSqrDistance(m_CameraPosition, c->bounds));
    // The new, finer patches can in turn be too fine for their own neighbours, so the check
    // spreads outwards from them.
    for (int i = 0; i < 4; ++i)
        if (QuadTreeNode* c = FindChild(*p, i))
            EnforceLodTransitions(*c);
    p->mode = QuadTreeNode::kNodeSplit;
}

// ---------------------------------------------------------------------------
// Patch meshes

void TerrainRenderer::RenderStep3(Camera* camera, int layer, bool castShadows, int reflectionProbeUsage,
                                  Transform* probeAnchor, const dynamic_array<Orvel::Material*>& splatMaterials,
                                  Orvel::Material* basemapMaterial)
{
    const QuadTreeNodeParameters parameters = {camera,      layer,          castShadows,    reflectionProbeUsage,
                                               probeAnchor, splatMaterials, basemapMaterial};
    TerrainData* data = m_TerrainData;
    if (data == nullptr || m_Quadtree.empty())
        return;
    RecursiveRenderMeshes(m_Quadtree.back(), data->GetHeightmap(), parameters);
}

void TerrainRenderer::RecursiveRenderMeshes(QuadTreeNode& node, Heightmap& heightmap,
                                            const QuadTreeNodeParameters& parameters)
{
    if (node.mode == QuadTreeNode::kNodeDrawn)
    {
        // A patch that was not drawn in the last pass holds no current vertices. One with infinite
        // error is marked for refilling on each pass.
        const bool rebuildVertices = node.oldMode != QuadTreeNode::kNodeDrawn ||
                                     node.maxHeightError >= std::numeric_limits<float>::infinity();
        BuildRenderer(node, rebuildVertices, CalculateEdgeMask(node));
        Matrix4x4f matrix;
        matrix.SetTranslate(m_Position);
        if (node.flags & QuadTreeNode::kNodeNear)
        {
            // Each splat material gets its own renderer over the same node, so the patch is drawn
            // once per material.
            for (Orvel::Material* material : parameters.splatMaterials)
                CreateQuadTreeNodeRenderer(node, matrix, material, parameters);
        }
        else
            CreateQuadTreeNodeRenderer(node, matrix, parameters.basemapMaterial, parameters);
        // The patch replaces finer ones from the last pass, whose vertex buffers go back to the
        // pool.
        if (node.oldMode == QuadTreeNode::kNodeSplit)
            for (int i = 0; i < 4; ++i)
                if (QuadTreeNode* child = FindChild(node, i))
                    RecursiveRemoveMeshes(*child);
    }
    else if (node.mode == QuadTreeNode::kNodeSplit)
    {
        // The children now cover this area, so the node's own buffer is given up before they are
        // visited.
        if (node.oldMode == QuadTreeNode::kNodeDrawn)
            RemoveMesh(node);
        for (int i = 0; i < 4; ++i)
            if (QuadTreeNode* child = FindChild(node, i))
                RecursiveRenderMeshes(*child, heightmap, parameters);
    }
    else
    {
        if (node.oldMode == QuadTreeNode::kNodeDrawn)
            RemoveMesh(node);
        else if (node.oldMode == QuadTreeNode::kNodeSplit)
            for (int i = 0; i < 4; ++i)
                if (QuadTreeNode* child = FindChild(node, i))
                    RecursiveRemoveMeshes(*child);
    }
    // Recorded last, since the branches above compare against the state of the previous pass.
    node.oldMode = node.mode;
}

void TerrainRenderer::BuildRenderer(QuadTreeNode& node, bool rebuildVertices, int edgeMask)
{
    // Only sets flags and bounds here; no buffer is filled. A changed edge mask needs other
    // indices but leaves the vertices valid.
    if (rebuildVertices)
    {
        if (TerrainData* data = m_TerrainData)
            node.localBounds = data->GetHeightmap().GetBounds(node.x, node.y, node.level);
        node.flags |= QuadTreeNode::kNodeVerticesDirty;
    }
    if (edgeMask != node.edgeMask)
    {
        node.edgeMask = edgeMask;
        node.flags |= QuadTreeNode::kNodeIndicesDirty;
    }
}

void TerrainRenderer::CreateQuadTreeNodeRenderer(QuadTreeNode& node, const Matrix4x4f& matrix,
                                                 Orvel::Material* material, const QuadTreeNodeParameters& parameters)
{
    QuadTreeNodeRenderer* renderer = new QuadTreeNodeRenderer();
    renderer->Initialize(matrix, node.localBounds, PPtr<Orvel::Material>(material), parameters.layer,
                         parameters.castShadows ? kShadowCastingTwoSided : kShadowCastingOff, true);
    // The renderer receives plain pointers to this object and to the node, so neither may go away
    // while it is attached.
    renderer->Setup(this, &node, parameters.reflectionProbeUsage, parameters.probeAnchor);
    renderer->SetLightmapParams(m_LightmapIndex, m_LightmapTilingOffset, kStaticLightmap);
    renderer->SetLightmapParams(m_LightmapIndexDynamic, m_LightmapTilingOffsetDynamic, kDynamicLightmap);
    // The list is what lets DetachNodeRenderers find this renderer later.
    m_LiveNodeRenderers.push_back(renderer->m_LiveNode);
    AddIntermediateRenderer(renderer, parameters.camera);
}

void TerrainRenderer::RemoveMesh(QuadTreeNode& node)
{
    // The vertex buffer is kept for reuse by another patch, as all patches have the same size. The
    // index buffer is only forgotten, since it belongs to the cache shared between nodes.
    if (node.vertexStream.buffer != nullptr)
        m_FreeVertexBuffers.push_back(node.vertexStream.buffer);
    node.indexBuffer = nullptr;
    node.vertexStream = VertexStreamSource{nullptr, 0, 0};
    node.flags &= ~(QuadTreeNode::kNodeVerticesDirty | QuadTreeNode::kNodeIndicesDirty);
}

void TerrainRenderer::RecursiveRemoveMeshes(QuadTreeNode& node)
{
    // Follows oldMode, not mode: the new modes are already assigned by now, and only oldMode tells
    // which nodes held meshes in the last pass.
    if (node.oldMode == QuadTreeNode::kNodeHidden)
        return;
    if (node.oldMode == QuadTreeNode::kNodeDrawn)
        RemoveMesh(node);
    else
        for (int i = 0; i < 4; ++i)
            if (QuadTreeNode* child = FindChild(node, i))
                RecursiveRemoveMeshes(*child);
    node.oldMode = QuadTreeNode::kNodeHidden;
}

void TerrainRenderer::CleanupMeshes()
{
    for (QuadTreeNode& node : m_Quadtree)
    {
        if (node.mode == QuadTreeNode::kNodeDrawn)
            RemoveMesh(node);
        // With both modes hidden, the next pass treats each drawn node as new and marks its
        // vertices for rebuilding.
        node.mode = node.oldMode = QuadTreeNode::kNodeHidden;
    }
}

// The caller holds the returned buffer until it comes back through RemoveMesh or
// ReclaimPatchVertexBuffer. The vertexCount pointer may be null.
VertexStreamSource TerrainRenderer::GetPatchVertexStream(int x, int y, int level, unsigned int* vertexCount)
{
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* buffer = nullptr;
    if (!m_FreeVertexBuffers.empty())
    {
        buffer = m_FreeVertexBuffers[0];
        m_FreeVertexBuffers.erase(m_FreeVertexBuffers.begin());
    }
    else
        buffer = device.CreateVertexBuffer();
    const size_t bytes = (size_t)kPatchVertexCount * (size_t)m_PatchVertexStride;
    uint8_t* vertices = (uint8_t*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, bytes, 32);
    // Without terrain data nothing else is written, so the upload then consists of zeros instead
    // of stale memory.
    std::memset(vertices, 0, bytes);
    if (TerrainData* data = m_TerrainData)
        data->GetHeightmap().FillPatchVertices(
            HeightmapStrideIterator<Vector3f>(vertices + m_PatchChannels[0].offset, m_PatchVertexStride),
            HeightmapStrideIterator<Vector3f>(vertices + m_PatchChannels[1].offset, m_PatchVertexStride),
            HeightmapStrideIterator<Vector2f>(vertices + m_PatchChannels[3].offset, m_PatchVertexStride), x, y, level,
            this);
    device.UpdateBuffer(buffer, (GfxBufferMode)1, (GfxBufferLabel)0, bytes, vertices, 0);
    ORVEL_FREE(kMemTempAlloc, vertices);
    if (vertexCount != nullptr)
        *vertexCount = kPatchVertexCount;
    return VertexStreamSource{buffer, (uint32_t)m_PatchVertexStride, 0};
}

void TerrainRenderer::ReclaimPatchVertexBuffer(GfxBuffer* buffer)
{
    m_FreeVertexBuffers.push_back(buffer);
}

GfxBuffer* TerrainRenderer::GetPatchIndexBuffer(int edgeMask, unsigned int* indexCount)
{
    // One slot for each of the 16 combinations of four edge bits, filled on first use and kept
    // until ReleaseAllBuffers.
    PatchIndexBuffer& entry = m_PatchIndexBuffers[edgeMask & 15];
    if (entry.buffer == nullptr)
    {
        unsigned int stripCount = 0;
        const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(edgeMask, stripCount);
        dynamic_array<uint16_t> list(kMemTempAlloc);
        // The generator supplies a strip, but the buffer stores a plain triangle list, so
        // indexCount is the length of the list and not of the strip.
        Destripify(strip, (int)stripCount, list);
        GfxDevice& device = GetGfxDevice();
        entry.buffer = device.CreateIndexBuffer();
        const size_t bytes = list.size() * sizeof(uint16_t);
        device.UpdateBuffer(entry.buffer, (GfxBufferMode)0, (GfxBufferLabel)0, bytes, list.data(), 0);
        entry.indexCount = (uint32_t)(bytes / 2);
    }
    if (indexCount != nullptr)
        *indexCount = entry.indexCount;
    return entry.buffer;
}

MeshVertexFormat* TerrainRenderer::GetPatchMeshVertexFormat()
{
    // Looked up once and kept; UnloadFromGfxDevice clears it so that it is requested again
    // afterwards.
    if (m_PatchVertexFormat == nullptr)
    {
        VertexChannelsInfo info;
        for (int i = 0; i < 8; ++i)
            info.channels[i] = m_PatchChannels[i];
        m_PatchVertexFormat = GetMeshVertexFormatManager().GetMeshVertexFormat(info);
    }
    return m_PatchVertexFormat;
}

void TerrainRenderer::UnloadFromGfxDevice()
{
    for (QuadTreeNode& node : m_Quadtree)
    {
        RemoveMesh(node);
        // Has to follow RemoveMesh, which clears both flags. The modes are left alone, so a node
        // that stays drawn would otherwise not be marked for new vertices.
        node.flags |= QuadTreeNode::kNodeVerticesDirty | QuadTreeNode::kNodeIndicesDirty;
    }
    ReleaseAllBuffers();
    m_PatchVertexFormat = nullptr;
}

void TerrainRenderer::ReloadAll()
{
    // Comes before the nodes are touched, because RebuildNodes may reallocate the array that live
    // renderers point into.
    DetachNodeRenderers();
    for (QuadTreeNode& node : m_Quadtree)
    {
        if (node.mode == QuadTreeNode::kNodeDrawn)
            RemoveMesh(node);
        node.mode = node.oldMode = QuadTreeNode::kNodeHidden;
    }
    if (TerrainData* data = m_TerrainData)
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetMipLevels();
    }
    // Must follow the new level count, which determines both the size of the tree and the position
    // of each node in it.
    RebuildNodes();
}

Mesh* GetMeshForPatch(int x, int y, int level, Heightmap& heightmap, TerrainRenderer* renderer)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad((AwakeFromLoadMode)4);
    mesh->SetHideFlags(61);
    Vector3f positions[kPatchVertexCount];
    Vector3f normals[kPatchVertexCount];
    Vector2f uvs[kPatchVertexCount];
    heightmap.FillPatchVertices(HeightmapStrideIterator<Vector3f>(positions, sizeof(Vector3f)),
                                HeightmapStrideIterator<Vector3f>(normals, sizeof(Vector3f)),
                                HeightmapStrideIterator<Vector2f>(uvs, sizeof(Vector2f)), x, y, level, renderer);
    mesh->SetVertices(positions, kPatchVertexCount);
    mesh->SetNormals(normals, kPatchVertexCount);
    mesh->SetUv(0, uvs, kPatchVertexCount);
    mesh->SetBounds(heightmap.GetBounds(x, y, level));
    unsigned int stripCount = 0;
    // Mask 15 treats all four sides as having equally fine neighbours, so the mesh is not adapted
    // to a coarser patch beside it.
    const uint16_t* strip = TerrainIndexGenerator::GetOptimizedIndexStrip(15, stripCount);
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndicesComplex(strip, stripCount, 0, kPrimitiveTriangleStrip, 17);
    mesh->RecalculateBounds();
    return mesh;
}

// Returns an empty vector without terrain data. Otherwise patch (x, y) is at y * n + x, so two
// levels give 16 meshes with (1, 2) at index 9.
std::vector<Mesh*> TerrainRenderer::GetMeshPatches()
{
    std::vector<Mesh*> meshes;
    TerrainData* data = m_TerrainData;
    if (data == nullptr)
        return meshes;
    const int n = GetPatchCountX(0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            Mesh* mesh = GetMeshForPatch(x, y, 0, data->GetHeightmap(), this);
            char name[512];
            // The name carries x before y, and a long terrain name is cut so that the text fits in
            // 511 characters.
            std::snprintf(name, sizeof(name), "%s[%i][%i]", data->GetName(), x, y);
            mesh->SetName(name);
            meshes.push_back(mesh);
        }
    return meshes;
}
