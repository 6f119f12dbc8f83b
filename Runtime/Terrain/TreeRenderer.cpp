/*
 * Draws a terrain's trees as meshes near the camera and as billboards farther away, while
 * LOD-group trees go to culling as scene nodes with an LOD group manager of their own.
 * PopulateRenderers makes the per-tree renderers in a linear allocator, and
 * m_InstanceRendererIndex maps an instance to its first node. Render walks the partition, fills
 * m_MeshTrees, m_Batches and a list of close billboards, submits the billboard meshes and sets up
 * the mesh trees. CollectTreeRenderers reads m_MeshTrees as Render left it, and WillRenderTrees
 * then refreshes the wind of visible LOD trees. Edits patch nodes in place or mark the renderers
 * dirty for the next Render.
 */
#include "Runtime/Terrain/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Trees/WindZone.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/TreeBinaryTree.h"
#include "Runtime/Terrain/TreeIntermediateRenderer.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Trees/SpeedTreeWindManager.h"

namespace TreeSortUtility
{
/// The order in which a leaf's billboards are drawn, by the camera's cell around the leaf.
const Vector3f sortDirections[9] = {Vector3f(-1, 0, 1),  Vector3f(0, 0, 1),  Vector3f(1, 0, 1),
                                    Vector3f(-1, 0, 0),  Vector3f(0, 0, 0),  Vector3f(1, 0, 0),
                                    Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1)};
}

namespace
{
// Shared by the billboard material and the billboard meshes, which this renderer creates and
// destroys itself.
const int kTreeBillboardMaterialHideFlags = 61;

// Null stands both for a shader that was not found and for a script mapper that does not exist.
Shader* FindTreeRendererShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// With no usable prototype the constructor leaves m_Database null, which Render, InjectTree and
// TreeUpdated take as nothing to do.
bool HasUsablePrototype(const TreeDatabase& database)
{
    for (const TreeDatabase::Prototype& prototype : database.GetPrototypes())
    {
        if (prototype.kind != TreeDatabase::Prototype::kUnusable)
            return true;
    }
    return false;
}

// Goes through a PPtr at each call, so callers can hold an instance ID over many frames where a
// raw pointer could outlive its object. ID 0 means no object.
template<class T>
T* ResolveTreeObject(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    PPtr<T> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

/// Sets the renderer list's scoped allocator for the per-tree renderers.
struct TreeAllocatorScope
{
    // While the scope lives, operator new of the per-tree renderers draws from this allocator.
    // Code that creates one has to run inside such a scope.
    explicit TreeAllocatorScope(ForwardLinearAllocator& allocator) { TreeIntermediateRenderer::s_Allocator = &allocator; }
    // The pointer goes back to null and not to an earlier value, so scopes must not nest: an inner
    // one would leave the outer without an allocator.
    ~TreeAllocatorScope() { TreeIntermediateRenderer::s_Allocator = nullptr; }
};

/// One tree's two billboard triangles.
void WriteBillboardQuad(uint16_t* out, unsigned tree)
{
    // Corners are numbered lower left, lower right, upper left, upper right, which gives both
    // triangles the same winding. Tree 3 yields 12, 13, 14 and 14, 13, 15. The indices fit 16 bits
    // up to tree 16383, and the callers stop at kMaxBillboardsPerMesh.
    const uint16_t b = (uint16_t)(tree * 4);
    out[0] = b;
    out[1] = (uint16_t)(b + 1);
    out[2] = (uint16_t)(b + 2);
    out[3] = (uint16_t)(b + 2);
    out[4] = (uint16_t)(b + 1);
    out[5] = (uint16_t)(b + 3);
}

uint8_t TreeBillboardChannel(float value)
{
    // The clamp keeps the narrowing below from wrapping: 1.2 would otherwise reach 306 and be
    // stored as 50.
    value = std::min(std::max(value, 0.0f), 1.0f);
    // value * 255 + 0.5 lies in [0.5, 255.5]: truncation is its floor, without
    // the library call or its emulation.
    return (uint8_t)(int)(value * 255.0f + 0.5f);
}

/// The instance colour times its lightmap colour, in linear space when asked.
ColorRGBA32 TreeBillboardColor(ColorRGBA32 color, ColorRGBA32 lightmap, bool linear)
{
    // Both colours are scaled to 0..1 before multiplying, so a lightmap of 255 leaves the tree's
    // colour as it is. 128 times 128 gives about 0.252, stored as 64.
    float c[4] = {(color.r / 255.0f) * (lightmap.r / 255.0f), (color.g / 255.0f) * (lightmap.g / 255.0f),
                  (color.b / 255.0f) * (lightmap.b / 255.0f), (color.a / 255.0f) * (lightmap.a / 255.0f)};
    if (linear)
    {
        // The loop stops at three channels: alpha is coverage and not a colour, so it takes no
        // gamma conversion.
        for (int i = 0; i < 3; ++i)
            c[i] = GammaToLinearSpace(c[i]);
    }
    return ColorRGBA32(TreeBillboardChannel(c[0]), TreeBillboardChannel(c[1]), TreeBillboardChannel(c[2]),
                       TreeBillboardChannel(c[3]));
}

/// A hidden mesh made by the tree renderer for its billboards.
Mesh* NewTreeBillboardMesh(const char* name)
{
    // Reset and AwakeFromLoad are called by hand, in this order, before a setter touches the new
    // mesh. The caller owns the result and gives it up through DestroySingleObject.
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    mesh->SetHideFlags(kTreeBillboardMaterialHideFlags);
    if (name != nullptr)
        mesh->SetName(name);
    return mesh;
}

bool IsTreeScaleUsable(float value)
{
    // 0, NaN and infinite scales all hide the tree.
    return value != 0.0f && std::isfinite(value);
}
}

TreeRenderer::TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition)
    : m_Database(nullptr),
      m_BillboardMaterial(nullptr),
      m_BillboardProperties(nullptr),
      m_TerrainSize(0.0f, 0.0f, 0.0f),
      m_Layer(-1),
      m_TerrainPosition(terrainPosition),
      m_MeshTrees(kMemTerrain),
      m_Batches(kMemTerrain),
      m_CloseBillboardMesh(nullptr),
      m_ColorSpace(0),
      m_RendererAllocator(8192, kMemTerrain),
      m_RenderersDirty(false),
      m_InstanceRendererIndex(kMemTerrain),
      m_MeshTreeNodes(kMemTerrain),
      m_MeshTreeBounds(kMemTerrain),
      m_ProbeSetOffset(-1),
      m_ProbeSetSize(0),
      m_LODTreeData(kMemTerrain),
      m_LODTreeNodes(kMemTerrain),
      m_LODTreeBounds(kMemTerrain)
{
    // Made ahead of the early return below, since the destructor releases the sheet without a null
    // test.
    m_BillboardProperties = ORVEL_NEW(ShaderPropertySheet, kMemTerrain)(kMemTerrain);
    // Returning here leaves m_Database null, and no later method of this file sets it, so such a
    // renderer stays inert for its whole life.
    if (database.GetPrototypes().empty() || !HasUsablePrototype(database))
        return;
    m_Database = &database;
    // The size has to be known before the partition and the renderers are built: the builder takes
    // it as an argument and GetTreePosition multiplies by it.
    m_TerrainSize = database.GetTerrainData().GetHeightmap().GetSize();
    // Comes before the material, which takes its main texture from this object.
    m_ImposterTexture.reset(new ImposterRenderTexture(database));

    Shader* shader = FindTreeRendererShader("Hidden/TerrainEngine/BillboardTree");
    if (shader == nullptr)
    {
        DebugStringToFile("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                          "shader in Graphics settings.",
                          0, __FILE__, __LINE__, kLogModeError);
        shader = FindTreeRendererShader("Diffuse");
    }
    m_BillboardMaterial = Orvel::Material::CreateMaterial(shader, kTreeBillboardMaterialHideFlags);
    static const Lumora::FastPropertyName mainTex("_MainTex");
    // The material can be null or come from the fallback shader, so both it and the property are
    // tested before the texture is set.
    if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(mainTex.index))
        m_BillboardMaterial->SetTexture(mainTex.index, (Texture*)m_ImposterTexture->GetTexture());

    m_TreeBinaryTree = TreeBinaryTreeBuilder::Build(database, m_TerrainPosition, m_TerrainSize, kMaxTreesPerLeaf);
    PopulateRenderers();
}

TreeRenderer::~TreeRenderer()
{
    // The per-tree renderers hold a reference to this object, so they go first, while it is still
    // whole.
    ClearRenderers();
    m_TreeBinaryTree.reset();
    if (m_CloseBillboardMesh != nullptr)
        DestroySingleObject(m_CloseBillboardMesh);
    m_ImposterTexture.reset();
    if (m_BillboardMaterial != nullptr)
        DestroySingleObject(m_BillboardMaterial);
    // The sheet is reference counted, so it is released and not deleted.
    m_BillboardProperties->Release();
}

// ---------------------------------------------------------------------------
// Placement

Vector3f TreeRenderer::GetTreePosition(const TreeInstance& instance) const
{
    // Instance positions are fractions of the terrain's size: x = 0.25 on a terrain 2000 wide that
    // starts at world x 100 lands at 600.
    return Vector3f(instance.position.x * m_TerrainSize.x, instance.position.y * m_TerrainSize.y,
                    instance.position.z * m_TerrainSize.z) +
           m_TerrainPosition;
}

// The result is relative to the tree's position, so a caller that needs world bounds adds the
// position to the centre. The width scale serves x and z, and the centre is scaled too: a centre 5
// up with height scale 2 moves to 10. The instance's prototype index must be valid.
AABB TreeRenderer::GetTreeBounds(const TreeInstance& instance) const
{
    const AABB& bounds = m_Database->GetPrototypes()[(size_t)instance.index].bounds;
    const Vector3f scale(instance.widthScale, instance.heightScale, instance.widthScale);
    return AABB(Scale(bounds.GetCenter(), scale), Scale(bounds.GetExtent(), scale));
}

// A disabled tree keeps its renderers and nodes and just gets pendingRemoval set. Node indices
// therefore stay valid, and TreeUpdated can bring the tree back when its scale becomes usable.
// Negative scales do not disable a tree.
bool TreeRenderer::IsTreeDisabled(const TreeInstance& instance) const
{
    return !IsTreeScaleUsable(instance.widthScale) || !IsTreeScaleUsable(instance.heightScale);
}

// The prototype stores an instance ID, so the group is looked up at each use and can come back
// null once it has been destroyed.
LODGroup* TreeRenderer::ResolveLODGroup(const TreeDatabase::Prototype& prototype) const
{
    return ResolveTreeObject<LODGroup>(prototype.lodGroup);
}

// Takes the larger of the horizontal and the vertical scale. With a prototype scale of (1, 2, 1),
// width scale 1.5 and height scale 1, the factor is max(1.5, 2) = 2, so a group of size 10 counts
// as 20.
float TreeRenderer::LODGroupWorldSize(const TreeInstance& instance, const LODGroup& group) const
{
    const Vector3f& scale = m_Database->GetPrototypes()[(size_t)instance.index].scale;
    return std::max(std::max(scale.x, scale.z) * instance.widthScale, instance.heightScale * scale.y) *
           group.GetSize();
}

// ---------------------------------------------------------------------------
// Creating the per-tree renderers

void TreeRenderer::InitializePrototypeInfos()
{
    // The cache is refilled in place. Resizing keeps old entries, so each one is reset before it
    // is filled. Asset IDs are stored beside the resolved pointers so that RefreshAssetPointers
    // can resolve them again and notice a change.
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    m_PrototypeInfos.resize(prototypes.size());
    for (size_t p = 0; p < prototypes.size(); ++p)
    {
        const TreeDatabase::Prototype& prototype = prototypes[p];
        PrototypeInfo& info = m_PrototypeInfos[p];
        info.renderers.clear();
        info.mesh = nullptr;
        info.windAssetID = 0;
        info.billboardAssetID = 0;
        if (prototype.kind == TreeDatabase::Prototype::kLODGroupTree)
        {
            if (LODGroup* group = ResolveLODGroup(prototype))
            {
                for (int l = 0; l < group->GetLODCount(); ++l)
                {
                    for (const LODGroup::LODRenderer& slot : group->GetLOD(l).renderers)
                    {
                        // A slot without a mesh renderer is passed over. The billboard does not
                        // come from these slots but from the prototype's own ID further down.
                        MeshRenderer* meshRenderer = TreeMeshRendererCast(slot.renderer);
                        if (meshRenderer == nullptr)
                            continue;
                        const int id = meshRenderer->GetInstanceID();
                        // A renderer may be listed in several levels but gets one entry. Entries
                        // stay in the order of first appearance, which CreateLODRenderersForTree
                        // and TreeUpdated both walk.
                        auto found = std::find_if(info.renderers.begin(), info.renderers.end(),
                                                  [id](const PrototypeRenderer& entry) { return entry.renderer == id; });
                        if (found == info.renderers.end())
                        {
                            PrototypeRenderer entry;
                            entry.renderer = id;
                            entry.localMatrix.SetIdentity();
                            // This is the renderer's own local transform.
                            // CreateLODRenderersForTree later combines it with the tree's matrix.
                            if (const Transform* transform = meshRenderer->GetGameObject().QueryComponentTransform())
                                entry.localMatrix.SetTRS(transform->GetLocalPosition(), transform->GetLocalRotation(),
                                                         transform->GetLocalScale());
                            info.renderers.push_back(entry);
                            // push_back may move the storage, so the iterator is taken afresh from
                            // the end.
                            found = info.renderers.end() - 1;
                        }
                        // Bit l stands for level l: a renderer used in levels 0 and 2 ends up with
                        // mask 5 and still gets a single node per tree.
                        found->lodMask |= 1u << (uint32_t)l;
                    }
                }
                // Wind: the first LOD whose first resolving renderer carries a Tree with a wind asset.
                for (int l = 0; l < group->GetLODCount() && info.windAssetID == 0; ++l)
                {
                    for (const LODGroup::LODRenderer& slot : group->GetLOD(l).renderers)
                    {
                        Renderer* renderer = slot.renderer;
                        const Orvel::GameObject* go = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
                        if (go == nullptr)
                            continue;
                        if (const Tree* tree = go->QueryComponent<Tree>())
                            info.windAssetID = tree->GetSpeedTreeWindAsset().GetInstanceID();
                        // The break sits outside the Tree test, so the first slot with a game
                        // object decides for its level even when it carries no Tree. The next
                        // level is tried while the ID is still 0.
                        break;
                    }
                }
            }
            BillboardRenderer* billboard = ResolveTreeObject<BillboardRenderer>(prototype.billboardRenderer);
            info.billboardAssetID = billboard != nullptr ? billboard->GetBillboard().GetInstanceID() : 0;
        }
        // Done for all prototype kinds: where the ID is 0 the result is null, which also clears a
        // pointer left by an earlier pass.
        info.windAsset = ResolveTreeObject<SpeedTreeWindAsset>(info.windAssetID);
        info.billboardAsset = ResolveTreeObject<BillboardAsset>(info.billboardAssetID);
        if (prototype.kind == TreeDatabase::Prototype::kMeshTree)
            info.mesh = ResolveTreeObject<Mesh>(prototype.mesh);
    }
}

void TreeRenderer::PopulateRenderers()
{
    if (m_Database == nullptr || !HasUsablePrototype(*m_Database))
        return;
    // The infos come first, because creating the renderers reads the mesh, the wind asset and the
    // renderer lists from them.
    InitializePrototypeInfos();
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    m_LODGroupManager.ReserveInternalArrays(instances.size() + 1);
    // One entry per instance, with -1 for a tree that has no renderer. Instances skipped in the
    // loop keep that value.
    m_InstanceRendererIndex.resize_initialized(instances.size(), -1);
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    TreeAllocatorScope scope(m_RendererAllocator);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const int index = instances[i].index;
        // An instance whose prototype index is out of range gets no renderer, but it still
        // occupies its slot in the map.
        if (index < 0 || (size_t)index >= prototypes.size())
            continue;
        const TreeDatabase::Prototype& prototype = prototypes[(size_t)index];
        if (prototype.kind == TreeDatabase::Prototype::kLODGroupTree)
        {
            if (LODGroup* group = ResolveLODGroup(prototype))
                CreateLODRenderersForTree((int)i, *group);
        }
        else if (prototype.kind == TreeDatabase::Prototype::kMeshTree && m_PrototypeInfos[(size_t)index].mesh != nullptr)
        {
            CreateMeshTreeRendererForTree((int)i);
        }
    }
    for (LODTreeInstanceData& record : m_LODTreeData)
        PrepareWindRecord(record);
}

// A sheet is prepared while it holds no properties, so calling this again on the same record
// changes nothing. Either sheet can be null: the mesh sheet for a tree without mesh levels, the
// billboard sheet for one without a billboard.
void TreeRenderer::PrepareWindRecord(LODTreeInstanceData& record)
{
    if (record.meshWindProperties != nullptr && record.meshWindProperties->GetPropertyCount() == 0)
        SpeedTreeWindManager::PrepareWindProperties(*record.meshWindProperties, false);
    if (record.billboardWindProperties != nullptr && record.billboardWindProperties->GetPropertyCount() == 0)
        SpeedTreeWindManager::PrepareWindProperties(*record.billboardWindProperties, true);
}

void TreeRenderer::CreateMeshTreeRendererForTree(int index)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)index];
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[(size_t)tree.index];
    // Taken before the push, so it is the place the new node is about to get. Nodes and bounds are
    // pushed in pairs and share this index.
    m_InstanceRendererIndex[(size_t)index] = (int)m_MeshTreeNodes.size();
    Matrix4x4f matrix;
    // The matrix holds the translation alone. The tree's scale reaches the shader through
    // _TreeInstanceScale in UpdateMeshTrees, and the bounds passed below are scaled already.
    matrix.SetTranslate(GetTreePosition(tree));
    // The renderer is given the address of the prototype's material list, so that list has to stay
    // in place while the renderer uses it.
    LegacyTreeInstanceRenderer* renderer =
        new LegacyTreeInstanceRenderer(*this, index, m_PrototypeInfos[(size_t)tree.index].mesh, &prototype.materials,
                                       matrix, GetTreeBounds(tree));
    SceneNode node;
    node.renderer = renderer;
    node.layer = (uint32_t)renderer->GetLayer();
    // A disabled tree still gets its node, so that the map entry written above points at something
    // TreeUpdated can switch on again.
    node.pendingRemoval = IsTreeDisabled(tree) ? 1 : 0;
    m_MeshTreeNodes.push_back(node);
    AABB world;
    renderer->GetWorldAABB(world);
    m_MeshTreeBounds.push_back(world);
}

// A renderer with usage 0 is left alone. Otherwise the tree reads its own probe from the terrain's
// set, or falls back to usage 1 and index -1 when the set does not reach it. With offset 100 and
// size 50, instance 7 gets probe 107 and instance 50 gets the fallback. The constructor's offset
// of -1 means there is no set.
void TreeRenderer::AssignLightProbe(BaseRenderer& renderer, int instanceIndex) const
{
    if (renderer.GetLightProbeUsage() == 0)
        return;
    if (m_ProbeSetOffset >= 0 && instanceIndex < m_ProbeSetSize)
    {
        renderer.SetLightProbeUsage(2);
        renderer.SetLightProbeIndex(m_ProbeSetOffset + instanceIndex);
    }
    else
    {
        renderer.SetLightProbeUsage(1);
        renderer.SetLightProbeIndex(-1);
    }
}

// Appends one unbroken run of nodes for the tree: a node for each mesh renderer that still
// resolves, in the order of the prototype's list, and the billboard last. TreeUpdated walks the
// run by that order, so the two must change together.
void TreeRenderer::CreateLODRenderersForTree(int index, LODGroup& group)
{
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)index];
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[(size_t)tree.index];
    const PrototypeInfo& info = m_PrototypeInfos[(size_t)tree.index];
    // Written before it is known whether a node will follow. If no renderer resolves, the entry
    // ends up pointing at the next tree's first node or past the end, which TreeUpdated checks
    // for.
    m_InstanceRendererIndex[(size_t)index] = (int)m_LODTreeNodes.size();

    const Vector3f position = GetTreePosition(tree);
    const AABB localBounds = GetTreeBounds(tree);
    const bool disabled = IsTreeDisabled(tree);
    BillboardRenderer* billboardSource = ResolveTreeObject<BillboardRenderer>(prototype.billboardRenderer);
    const bool hasBillboard = billboardSource != nullptr && info.billboardAsset != nullptr;
    const int lodCount = group.GetLODCount();
    // A billboard takes up the last level. If it is the sole level, meshLODs is 0 and no mesh wind
    // sheet is made.
    const int meshLODs = hasBillboard ? lodCount - 1 : lodCount;

    // -1 stands for a tree without wind, and ComputeWindProperties answers it with an empty
    // result.
    int windDataIndex = -1;
    if (info.windAsset != nullptr)
    {
        windDataIndex = (int)m_LODTreeData.size();
        LODTreeInstanceData record;
        record.prototypeIndex = (uint16_t)tree.index;
        // The record keeps world bounds of its own, as TickWind asks for them. TreeUpdated has to
        // renew them when the tree changes.
        record.bounds = AABB(position + localBounds.GetCenter(), localBounds.GetExtent());
        record.windAsset = info.windAsset;
        if (meshLODs > 0)
            record.meshWindProperties = ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        if (hasBillboard)
            record.billboardWindProperties = ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
        // With the push, m_LODTreeData becomes the holder of the two sheets, and ClearRenderers
        // releases them.
        m_LODTreeData.push_back(record);
    }

    const int lodGroupIndex = m_LODGroupManager.AddLODGroup(group, position, LODGroupWorldSize(tree, group));
    Matrix4x4f instanceMatrix;
    prototype.GetTreeInstanceMatrix(instanceMatrix, position, tree);

    // One node value serves the whole run. The manager ID, the group index and the removal flag
    // are set once, so the tree's parts switch levels together, while renderer, layer and level
    // mask are overwritten before each push.
    SceneNode node;
    node.lodGroupManagerIndex = (uint16_t)m_LODGroupManager.GetManagerID();
    node.lodGroupIndex = (uint16_t)lodGroupIndex;
    node.pendingRemoval = disabled ? 1 : 0;
    for (const PrototypeRenderer& entry : info.renderers)
    {
        MeshRenderer* source = ResolveTreeObject<MeshRenderer>(entry.renderer);
        if (source == nullptr)
            continue;
        Matrix4x4f matrix;
        // Combines the tree's placement with the renderer's offset inside the group.
        MultiplyMatrices4x4(&instanceMatrix, &entry.localMatrix, &matrix);
        LODTreeInstanceRenderer* renderer = new LODTreeInstanceRenderer(*this, index, *source, matrix, windDataIndex);
        AssignLightProbe(*renderer, index);
        node.renderer = renderer;
        node.layer = (uint32_t)renderer->GetLayer();
        node.lodIndexMask = entry.lodMask;
        m_LODTreeNodes.push_back(node);
        AABB world;
        renderer->GetWorldAABB(world);
        m_LODTreeBounds.push_back(world);
    }
    if (hasBillboard)
    {
        BillboardTreeInstanceRenderer* renderer =
            new BillboardTreeInstanceRenderer(*this, index, windDataIndex, billboardSource->GetLightProbeUsage() == 1);
        Matrix4x4f matrix;
        // The matrix just translates. Width, height and rotation are fields of the billboard
        // renderer.
        matrix.SetTranslate(position);
        renderer->Initialize(matrix, localBounds, info.billboardAsset->GetMaterial(), 0,
                             (ShadowCastingMode)billboardSource->GetShadowCastingMode(),
                             billboardSource->GetReceiveShadows());
        renderer->billboard = info.billboardAsset;
        AssignLightProbe(*renderer, index);
        node.renderer = renderer;
        node.layer = (uint32_t)renderer->GetLayer();
        // Shown in the last level alone: with four levels the mask is 1 << 3 = 8.
        node.lodIndexMask = 1u << (uint32_t)(lodCount - 1);
        m_LODTreeNodes.push_back(node);
        AABB world;
        renderer->GetWorldAABB(world);
        m_LODTreeBounds.push_back(world);
    }
}

// Takes down what PopulateRenderers and InjectTree built. The partition, the billboard meshes and
// the prototype assets are not touched, so the renderers can be populated again right afterwards.
void TreeRenderer::ClearRenderers()
{
    m_InstanceRendererIndex.clear();
    {
        TreeAllocatorScope scope(m_RendererAllocator);
        // These deletes run destructors but free no memory, as the class's operator delete is
        // empty. The storage comes back in one go with the allocator's reset at the end, which
        // must therefore stay behind them.
        for (SceneNode& node : m_MeshTreeNodes)
            delete static_cast<TreeIntermediateRenderer*>(node.renderer);
        for (SceneNode& node : m_LODTreeNodes)
            delete static_cast<TreeIntermediateRenderer*>(node.renderer);
    }
    m_MeshTreeNodes.clear();
    m_MeshTreeBounds.clear();
    m_LODTreeNodes.clear();
    m_LODTreeBounds.clear();
    m_LODGroupManager.ClearInternalArrays();
    SpeedTreeWindManager* windManager = SpeedTreeWindManager::GetInstancePtr();
    for (LODTreeInstanceData& record : m_LODTreeData)
    {
        // The wind manager can be absent, and then there is nobody to give the local wind back to.
        // The sheets are released either way.
        if (windManager != nullptr)
            windManager->DeleteLocalWind(record.localWind);
        if (record.meshWindProperties != nullptr)
            record.meshWindProperties->Release();
        if (record.billboardWindProperties != nullptr)
            record.billboardWindProperties->Release();
    }
    m_LODTreeData.clear();
    for (PrototypeInfo& info : m_PrototypeInfos)
        info.renderers.clear();
    // Invalidates all renderer memory at once, so the node arrays that point into it are emptied
    // before this line.
    m_RendererAllocator.reset();
}

// ---------------------------------------------------------------------------
// Edits of the trees

void TreeRenderer::RebuildPartition(int maxTreesPerLeaf)
{
    // Replaces the whole partition and frees the old leaves. m_Batches holds pointers to leaves,
    // so each caller empties it along with this call.
    m_TreeBinaryTree = TreeBinaryTreeBuilder::Build(*m_Database, m_TerrainPosition, m_TerrainSize, maxTreesPerLeaf);
}

void TreeRenderer::InjectTree(const TreeInstance& instance)
{
    if (m_Database == nullptr)
        return;
    // The tree is expected to be in the database already, as its last instance.
    const size_t last = m_Database->GetInstances().size() - 1;
    // Pushed ahead of the checks below, so that the map keeps one entry per instance even when
    // this tree gets no renderer.
    m_InstanceRendererIndex.push_back(-1);
    if (instance.index < 0 || (size_t)instance.index >= m_Database->GetPrototypes().size())
        return;
    if (m_PrototypeInfos.size() != m_Database->GetPrototypes().size())
        InitializePrototypeInfos();
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[(size_t)instance.index];
    TreeAllocatorScope scope(m_RendererAllocator);
    if (prototype.kind == TreeDatabase::Prototype::kLODGroupTree)
    {
        if (LODGroup* group = ResolveLODGroup(prototype))
        {
            CreateLODRenderersForTree((int)last, *group);
            // A wind record was added just now if the prototype has a wind asset. Without that
            // test, back() would be the record of some earlier tree.
            if (m_PrototypeInfos[(size_t)instance.index].windAsset != nullptr && !m_LODTreeData.empty())
                PrepareWindRecord(m_LODTreeData.back());
        }
    }
    else if (prototype.kind == TreeDatabase::Prototype::kMeshTree &&
             m_PrototypeInfos[(size_t)instance.index].mesh != nullptr)
    {
        // The new tree is first offered to the existing partition, and a refusal leads to a full
        // rebuild. LOD-group trees reach culling through m_LODTreeNodes, so the branch above
        // leaves the partition alone.
        if (m_TreeBinaryTree == nullptr ||
            !TreeBinaryTreeBuilder::AddLastTree(*m_TreeBinaryTree, m_TerrainPosition, m_TerrainSize, kMaxTreesPerLeaf))
        {
            // The rebuild frees the leaves these pointers refer to.
            m_Batches.clear();
            RebuildPartition(kMaxTreesPerLeaf);
        }
        CreateMeshTreeRendererForTree((int)last);
    }
}

// The partition is rebuilt at once, but the renderers are just marked and remade by the next
// Render, so a series of edits costs one repopulation. m_MeshTrees is emptied because its instance
// indices may no longer fit the database.
void TreeRenderer::ReloadTrees(int maxTreesPerLeaf)
{
    if (m_Database != nullptr)
    {
        RebuildPartition(maxTreesPerLeaf);
        m_Batches.clear();
    }
    m_MeshTrees.clear();
    m_RenderersDirty = true;
}

// The arguments are not used. Removing trees can shift the instance indices, and the map, the
// leaves and the renderers are all keyed by them, so everything is reloaded.
void TreeRenderer::RemoveTrees(const Vector3f&, float, int)
{
    ReloadTrees(kMaxTreesPerLeaf);
}

// Brings one tree's nodes, bounds, wind record and LOD group in line with its instance data,
// without creating or deleting a renderer. A change of prototype cannot be handled this way, since
// the existing run of nodes belongs to the old one.
void TreeRenderer::TreeUpdated(int instanceIndex)
{
    if (m_Database == nullptr || instanceIndex < 0 || (size_t)instanceIndex >= m_InstanceRendererIndex.size())
        return;
    const int first = m_InstanceRendererIndex[(size_t)instanceIndex];
    if (first < 0)
        return;
    const TreeInstance& tree = m_Database->GetInstances()[(size_t)instanceIndex];
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[(size_t)tree.index];
    const Vector3f position = GetTreePosition(tree);
    const AABB localBounds = GetTreeBounds(tree);
    const uint8_t disabled = IsTreeDisabled(tree) ? 1 : 0;
    if (prototype.kind == TreeDatabase::Prototype::kMeshTree)
    {
        SceneNode& node = m_MeshTreeNodes[(size_t)first];
        node.pendingRemoval = disabled;
        TreeIntermediateRenderer& renderer = *static_cast<TreeIntermediateRenderer*>(node.renderer);
        // The world matrix is kept and just the bounds follow the new scale. The scale itself is
        // read from the instance by UpdateMeshTrees at each render.
        m_MeshTreeBounds[(size_t)first] =
            renderer.UpdateTransform(renderer.GetTransformInfo().worldMatrix, localBounds);
        return;
    }
    if (prototype.kind != TreeDatabase::Prototype::kLODGroupTree)
        return;
    LODGroup* group = ResolveLODGroup(prototype);
    if (group == nullptr || (size_t)first >= m_LODTreeNodes.size())
        return;
    TreeIntermediateRenderer* head = static_cast<TreeIntermediateRenderer*>(m_LODTreeNodes[(size_t)first].renderer);
    // Catches a tree for which no renderer could be made: its map entry then points at a node of
    // another tree, which must not be changed. The size test above covers the case where it points
    // past the end.
    if (head->instanceIndex != instanceIndex)
        return;
    // Both classes store the wind index, but their shared base does not, so the kind decides which
    // cast is valid.
    const int windDataIndex = head->kind == TreeIntermediateRenderer::kLODMesh
                                  ? static_cast<LODTreeInstanceRenderer*>(head)->windDataIndex
                                  : static_cast<BillboardTreeInstanceRenderer*>(head)->windDataIndex;
    // TickWind works from the record's own bounds, so they have to follow the tree.
    if (windDataIndex >= 0)
        m_LODTreeData[(size_t)windDataIndex].bounds =
            AABB(position + localBounds.GetCenter(), localBounds.GetExtent());
    // The nodes of a run share one group index, so the first node's will do.
    m_LODGroupManager.UpdateLODGroupParameters(m_LODTreeNodes[(size_t)first].lodGroupIndex, *group, position,
                                               LODGroupWorldSize(tree, *group));
    Matrix4x4f instanceMatrix;
    prototype.GetTreeInstanceMatrix(instanceMatrix, position, tree);
    const PrototypeInfo& info = m_PrototypeInfos[(size_t)tree.index];
    size_t meshEntry = 0;
    for (size_t n = (size_t)first; n < m_LODTreeNodes.size(); ++n)
    {
        SceneNode& node = m_LODTreeNodes[n];
        TreeIntermediateRenderer& renderer = *static_cast<TreeIntermediateRenderer*>(node.renderer);
        // The run has no stored length. It ends at the first node that belongs to another
        // instance.
        if (renderer.instanceIndex != instanceIndex)
            break;
        node.pendingRemoval = disabled;
        if (renderer.kind == TreeIntermediateRenderer::kBillboard)
        {
            BillboardTreeInstanceRenderer& billboard = static_cast<BillboardTreeInstanceRenderer&>(renderer);
            // The billboard's matrix does not scale or rotate, so a new size or rotation has to be
            // written into these fields.
            billboard.width = tree.widthScale * prototype.scale.x;
            billboard.height = tree.heightScale * prototype.scale.y;
            billboard.rotation = tree.rotation;
            // A billboard without a material cannot be drawn, so its node is withheld even when
            // the tree's scale is usable.
            if ((Orvel::Material*)billboard.GetMaterial(0) == nullptr)
                node.pendingRemoval = 1;
            m_LODTreeBounds[n] = renderer.UpdateTransform(renderer.GetTransformInfo().worldMatrix, localBounds);
        }
        else
        {
            // The LOD renderers were made in the order of the info's resolving entries.
            while (meshEntry < info.renderers.size() &&
                   ResolveTreeObject<MeshRenderer>(info.renderers[meshEntry].renderer) == nullptr)
                ++meshEntry;
            // If the entries run out, the tree's matrix is used by itself.
            const Matrix4x4f local =
                meshEntry < info.renderers.size() ? info.renderers[meshEntry].localMatrix : Matrix4x4f::identity;
            ++meshEntry;
            Matrix4x4f matrix;
            MultiplyMatrices4x4(&instanceMatrix, &local, &matrix);
            // The reverse of the billboard case: a mesh keeps its own local bounds and gets a new
            // matrix, while the billboard keeps its matrix and takes the bounds of the whole tree.
            m_LODTreeBounds[n] = renderer.UpdateTransform(matrix, renderer.GetTransformInfo().localAABB);
        }
    }
}

// ---------------------------------------------------------------------------
// Light probes, culling and wind

void TreeRenderer::UpdateProbeIndex(int probeSetOffset, int probeSetSize)
{
    // The usual case is an unchanged probe set, and the return then spares a walk over all nodes.
    if (probeSetOffset == m_ProbeSetOffset && probeSetSize == m_ProbeSetSize)
        return;
    // Stored before the walk, because AssignLightProbe reads both members. LOD renderers created
    // later pick them up the same way.
    m_ProbeSetOffset = probeSetOffset;
    m_ProbeSetSize = probeSetSize;
    for (SceneNode& node : m_MeshTreeNodes)
        AssignLightProbe(*node.renderer, static_cast<TreeIntermediateRenderer*>(node.renderer)->instanceIndex);
    for (SceneNode& node : m_LODTreeNodes)
        AssignLightProbe(*node.renderer, static_cast<TreeIntermediateRenderer*>(node.renderer)->instanceIndex);
}

// Appends to the arrays, which may already hold other nodes, and keeps both in step so that one
// index fits both. Mesh trees are limited to those the last Render chose by distance. LOD-group
// trees all go in, since their nodes carry the group index and level mask that decide what is
// shown.
void TreeRenderer::CollectTreeRenderers(dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds)
{
    nodes.reserve(nodes.size() + m_MeshTrees.size() + m_LODTreeNodes.size());
    bounds.reserve(bounds.size() + m_MeshTrees.size() + m_LODTreeNodes.size());
    for (unsigned long tree : m_MeshTrees)
    {
        // m_MeshTrees may list an instance that has no renderer, so the map is checked again
        // before it is used as an index.
        const int index = tree < m_InstanceRendererIndex.size() ? m_InstanceRendererIndex[tree] : -1;
        if (index < 0)
            continue;
        nodes.push_back(m_MeshTreeNodes[(size_t)index]);
        bounds.push_back(m_MeshTreeBounds[(size_t)index]);
    }
    for (size_t i = 0; i < m_LODTreeNodes.size(); ++i)
    {
        nodes.push_back(m_LODTreeNodes[i]);
        bounds.push_back(m_LODTreeBounds[i]);
    }
    // Opens a new wind pass: with the flags at 0, the first ComputeWindProperties call for a
    // record ticks its wind again.
    for (LODTreeInstanceData& record : m_LODTreeData)
        record.flags = 0;
}

// The done array is indexed by node and kept by the caller, so a node found in several visibility
// lists is updated once. An index past its end is skipped, and every other one must refer to a
// tree renderer because of the cast. Legacy mesh trees have nothing to do here, as UpdateMeshTrees
// has already set their wind.
void TreeRenderer::WillRenderTrees(const IndexList& visible, const SceneNode* nodes, dynamic_array<bool>& done)
{
    for (int i = 0; i < visible.size; ++i)
    {
        const int index = visible[i];
        if (index < 0 || (size_t)index >= done.size() || done[(size_t)index])
            continue;
        TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(nodes[index].renderer);
        if (renderer->kind == TreeIntermediateRenderer::kBillboard)
            static_cast<BillboardTreeInstanceRenderer*>(renderer)->UpdateWind();
        else if (renderer->kind == TreeIntermediateRenderer::kLODMesh)
            static_cast<LODTreeInstanceRenderer*>(renderer)->UpdateWind();
        done[(size_t)index] = true;
    }
}

TreeRenderer::WindQuery TreeRenderer::ComputeWindProperties(int windDataIndex, bool billboard)
{
    WindQuery result;
    // Returns the default query for a tree without wind, whose index is -1, and for an index
    // beyond the records.
    if (windDataIndex < 0 || (size_t)windDataIndex >= m_LODTreeData.size())
        return result;
    LODTreeInstanceData& record = m_LODTreeData[(size_t)windDataIndex];
    if (record.windAsset == nullptr)
        return result;
    // A tree's wind is ticked once per pass, however many of its renderers ask. Both sheets are
    // filled in that one go, so the mesh levels and the billboard show the same wind state.
    if ((record.flags & LODTreeInstanceData::kComputedThisPass) == 0)
    {
        const SpeedTreeWind* wind = SpeedTreeWindManager::GetInstance().TickWind(record.windTimes, record.localWind,
                                                                                 record.bounds, *record.windAsset);
        // The live flag is raised for a non-null result. The sheets are filled in either case, and
        // the caller learns from result.active whether the wind is live.
        if (wind != nullptr)
            record.flags |= LODTreeInstanceData::kHasLiveWind;
        record.flags |= LODTreeInstanceData::kComputedThisPass;
        if (record.meshWindProperties != nullptr)
            SpeedTreeWindManager::FillWindProperties(*record.meshWindProperties, false, wind, record.windTimes);
        if (record.billboardWindProperties != nullptr)
            SpeedTreeWindManager::FillWindProperties(*record.billboardWindProperties, true, wind, record.windTimes);
    }
    // Can be null, if the tree was created without this kind of sheet.
    result.properties = billboard ? record.billboardWindProperties : record.meshWindProperties;
    result.active = (record.flags & LODTreeInstanceData::kHasLiveWind) != 0;
    result.time = record.windTimes.m_Times[0];
    return result;
}

// ---------------------------------------------------------------------------
// Per render

void TreeRenderer::RefreshAssetPointers()
{
    // Resolves the cached assets again by ID, so that one destroyed or loaded anew since the last
    // render is noticed. If the number of prototypes has changed, the cache no longer matches them
    // by index and nothing is refreshed.
    if (m_Database == nullptr || m_PrototypeInfos.size() != m_Database->GetPrototypes().size())
        return;
    bool windChanged = false;
    bool billboardChanged = false;
    bool meshChanged = false;
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    for (size_t p = 0; p < m_PrototypeInfos.size(); ++p)
    {
        PrototypeInfo& info = m_PrototypeInfos[p];
        SpeedTreeWindAsset* wind = ResolveTreeObject<SpeedTreeWindAsset>(info.windAssetID);
        BillboardAsset* billboard = ResolveTreeObject<BillboardAsset>(info.billboardAssetID);
        // Other kinds compare null with null, since InitializePrototypeInfos leaves their mesh
        // empty, and so never count as changed.
        Mesh* mesh = prototypes[p].kind == TreeDatabase::Prototype::kMeshTree ? ResolveTreeObject<Mesh>(prototypes[p].mesh)
                                                                             : nullptr;
        // The comparisons come before the assignments and are gathered with |=, because the loop
        // has to refresh the remaining prototypes even after a change was found.
        windChanged |= wind != info.windAsset;
        billboardChanged |= billboard != info.billboardAsset;
        meshChanged |= mesh != info.mesh;
        info.windAsset = wind;
        info.billboardAsset = billboard;
        info.mesh = mesh;
    }
    // Wind records and renderers hold their own copies of the pointers, so a change is passed on
    // to them. While nothing changes, the cost stays at one loop over the prototypes, however many
    // trees there are.
    if (windChanged)
    {
        for (LODTreeInstanceData& record : m_LODTreeData)
            record.windAsset = m_PrototypeInfos[record.prototypeIndex].windAsset;
    }
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    if (billboardChanged)
    {
        for (SceneNode& node : m_LODTreeNodes)
        {
            TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(node.renderer);
            if (renderer->kind == TreeIntermediateRenderer::kBillboard)
                static_cast<BillboardTreeInstanceRenderer*>(renderer)->billboard =
                    m_PrototypeInfos[(size_t)instances[(size_t)renderer->instanceIndex].index].billboardAsset;
        }
    }
    if (meshChanged)
    {
        for (SceneNode& node : m_MeshTreeNodes)
        {
            TreeIntermediateRenderer* renderer = static_cast<TreeIntermediateRenderer*>(node.renderer);
            renderer->mesh = m_PrototypeInfos[(size_t)instances[(size_t)renderer->instanceIndex].index].mesh;
        }
    }
}

// Submits no drawing. It copies the global LOD settings into the terrain's own manager, so trees
// switch levels under the same bias, limit and fade time as other LOD groups.
void TreeRenderer::RenderLODTrees(Camera&, int layer)
{
    const LODGroupManager& global = ::GetLODGroupManager();
    m_LODGroupManager.lodBias = global.lodBias;
    m_LODGroupManager.maximumLODLevel = global.maximumLODLevel;
    m_LODGroupManager.SetCrossFadeAnimationDuration(global.GetCrossFadeAnimationDuration());
    // The layer is kept in each node, so a change has to be written to all of them. Mesh-tree
    // nodes get theirs in UpdateMeshTrees. The initial m_Layer of -1 makes the first render with a
    // real layer pass through here.
    if (layer != m_Layer)
    {
        for (SceneNode& node : m_LODTreeNodes)
            node.layer = (uint32_t)layer;
        m_Layer = layer;
    }
}

void TreeRenderer::Render(Camera& camera, const LightManager::Lights& lights, float treeDistance,
                          float billboardDistance, float crossFadeLength, int, int layer)
{
    if (m_Database == nullptr)
        return;
    // Clearing has to come before populating, as PopulateRenderers appends to the node arrays. A
    // rebuild resolves the assets too, so the refresh is needed just in the other branch.
    if (m_RenderersDirty)
    {
        ClearRenderers();
        PopulateRenderers();
        m_RenderersDirty = false;
    }
    else
    {
        RefreshAssetPointers();
    }
    RenderLODTrees(camera, layer);
    Plane frustum[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), frustum);
    if (m_TreeBinaryTree == nullptr)
    {
        // Emptied so that CollectTreeRenderers does not offer mesh trees chosen by an earlier
        // render. The LOD nodes have been seen to above and do not need the partition.
        m_MeshTrees.clear();
        return;
    }
    // If render-texture support no longer matches what the imposter texture reports, the object is
    // made anew. The material is then pointed at the new texture, because the old one belonged to
    // the replaced object.
    if (m_ImposterTexture != nullptr && m_ImposterTexture->IsSupported() != GetGraphicsCaps().hasRenderToTexture)
    {
        m_ImposterTexture.reset(new ImposterRenderTexture(*m_Database));
        static const Lumora::FastPropertyName mainTex("_MainTex");
        if (m_BillboardMaterial != nullptr && m_BillboardMaterial->HasProperty(mainTex.index))
            m_BillboardMaterial->SetTexture(mainTex.index, (Texture*)m_ImposterTexture->GetTexture());
    }
    float billboardStart;
    float crossFade;
    float maxDistance;
    if (ImpostersSupported())
    {
        // With a tree distance of 2000, a billboard distance of 50 and a fade length of 5,
        // billboards start at 50 and the fade ends at 55. With a tree distance of 40 the start is
        // 40 and no room is left for a fade. A negative fade length counts as 0.
        billboardStart = std::min(treeDistance, billboardDistance);
        crossFade = crossFadeLength < 0.0f ? 0.0f : std::min(treeDistance - billboardStart, crossFadeLength);
        maxDistance = treeDistance;
    }
    else
    {
        // Without imposters there is no billboard to change to: meshes are drawn up to the
        // billboard distance and stop there. The fade end and the maximum distance are then equal,
        // so the walk finds neither batches nor close billboards.
        billboardStart = maxDistance = billboardDistance;
        crossFade = 0.0f;
    }
    const float fadeEnd = billboardStart + crossFade;
    const Vector3f cameraPosition = camera.GetGameObject().GetComponentTransform().GetPosition();

    const int colorSpace = (int)GetActiveColorSpace();
    if (colorSpace != m_ColorSpace)
    {
        // Billboard colours depend on the colour space: every cached mesh is rebuilt.
        m_ColorSpace = colorSpace;
        for (TreeBinaryTree* leaf : m_Batches)
        {
            if (leaf->meshState != 0)
                DestroyBatchMesh(*leaf);
        }
        m_Batches.clear();
        if (m_CloseBillboardMesh != nullptr)
            DestroySingleObject(m_CloseBillboardMesh);
        m_CloseBillboardMesh = nullptr;
    }

    // A copy is needed because the walk refills m_Batches, and the comparison after it needs last
    // render's leaves.
    dynamic_array<TreeBinaryTree*> previous(kMemTempAlloc);
    previous.assign(m_Batches.begin(), m_Batches.end());
    for (TreeBinaryTree* leaf : previous)
    {
        // meshState is 0 for a leaf without a mesh, 1 for one used in this render and -1 for one
        // that has a mesh from the last render but has not been asked for yet. RenderBatch turns
        // -1 back into 1, and a leaf still at -1 after the walk loses its mesh.
        if (leaf->meshState == 1)
            leaf->meshState = -1;
    }
    m_Batches.clear();
    m_MeshTrees.clear();
    dynamic_array<unsigned long> closeBillboards(kMemTempAlloc);
    // Distances are passed squared, so the walk compares them without taking square roots.
    RenderRecurse(m_TreeBinaryTree.get(), frustum, closeBillboards, cameraPosition, fadeEnd * fadeEnd,
                  maxDistance * maxDistance);
    // Batch meshes live only while consecutive renders keep using them.
    for (TreeBinaryTree* leaf : previous)
    {
        if (leaf->meshState == -1)
            DestroyBatchMesh(*leaf);
    }
    const std::vector<TreeInstance>& sorted = m_Database->GetInstances();
    // Billboards are blended, so the farthest has to be drawn first. The walk has just written
    // temporaryDistance for these instances. The stable sort keeps trees at equal distance in the
    // same order, which avoids flicker between renders.
    std::stable_sort(closeBillboards.begin(), closeBillboards.end(), [&sorted](unsigned long a, unsigned long b) {
        return sorted[(size_t)a].temporaryDistance > sorted[(size_t)b].temporaryDistance;
    });

    ShaderPropertySheet& shared = g_SharedPassContext->properties;
    static const char* const kDirections[4] = {"_TerrainTreeLightDirections0", "_TerrainTreeLightDirections1",
                                               "_TerrainTreeLightDirections2", "_TerrainTreeLightDirections3"};
    static const char* const kColors[4] = {"_TerrainTreeLightColors0", "_TerrainTreeLightColors1",
                                           "_TerrainTreeLightColors2", "_TerrainTreeLightColors3"};
    // The shader has four light slots, so further lights are left out.
    const size_t lit = std::min<size_t>(lights.size(), 4);
    for (size_t i = 0; i < 4; ++i)
    {
        if (i < lit)
        {
            // The light's forward axis is negated, which gives the direction from the tree towards
            // the light.
            const Vector3f back = -lights[i]->GetGameObject().GetComponentTransform().TransformDirection(Vector3f(0, 0, 1));
            shared.SetVector(Lumora::FastPropertyName(kDirections[i]).index, Vector4f(back.x, back.y, back.z, 0.0f));
            const ColorRGBAf& color = lights[i]->GetLightData().m_LinearFinalColor;
            shared.SetVector(Lumora::FastPropertyName(kColors[i]).index, Vector4f(color.r, color.g, color.b, color.a));
        }
        else
        {
            // An unused slot gets black, or a light of an earlier render would go on shining. Its
            // direction is left as it was.
            shared.SetVector(Lumora::FastPropertyName(kColors[i]).index, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
    // Comes before UpdateShaderProps, which reads the camera axes and billboard parameters from
    // the imposter texture.
    if (ImpostersSupported())
        m_ImposterTexture->UpdateImposters(camera);
    UpdateShaderProps(camera, maxDistance);
    for (TreeBinaryTree* leaf : m_Batches)
        DrawBillboardMesh(camera, leaf->mesh, layer);
    if (ImpostersSupported() && !closeBillboards.empty())
    {
        // One mesh is kept for the close billboards and refilled at each render, hence marked
        // dynamic. The leaf meshes stay unchanged for as long as they are in use.
        if (m_CloseBillboardMesh == nullptr)
        {
            m_CloseBillboardMesh = NewTreeBillboardMesh(nullptr);
            m_CloseBillboardMesh->MarkDynamic();
        }
        if (closeBillboards.size() > kMaxBillboardsPerMesh)
        {
            // The farthest ones give way: the list runs back to front.
            const size_t excess = closeBillboards.size() - kMaxBillboardsPerMesh;
            // GenerateBillboardMesh would also cut an overlong list, but at its end, and so lose
            // the nearest trees.
            closeBillboards.erase(closeBillboards.begin(), closeBillboards.begin() + excess);
        }
        // The indices are written together with the vertices here: the list is already sorted and
        // is built again for the next render.
        GenerateBillboardMesh(*m_CloseBillboardMesh, closeBillboards, true);
        DrawBillboardMesh(camera, m_CloseBillboardMesh, layer);
    }
    // Runs after UpdateImposters, since it reads a billboard parameter from the imposter texture.
    UpdateMeshTrees(camera, fadeEnd, crossFade, layer);
}

bool TreeRenderer::ImpostersSupported() const
{
    return m_ImposterTexture != nullptr && m_ImposterTexture->IsSupported();
}

void TreeRenderer::DestroyBatchMesh(TreeBinaryTree& leaf)
{
    if (leaf.mesh != nullptr)
        DestroySingleObject(leaf.mesh);
    // Null and state 0 belong together: they make the next RenderBatch of this leaf build a new
    // mesh.
    leaf.mesh = nullptr;
    leaf.meshState = 0;
}

void TreeRenderer::DrawBillboardMesh(Camera& camera, Mesh* mesh, int layer)
{
    if (mesh == nullptr)
        return;
    // The vertices are in world space already, hence the identity matrix.
    MeshIntermediateRenderer* renderer =
        AddMeshIntermediateRenderer(Matrix4x4f::identity, mesh, PPtr<Orvel::Material>(m_BillboardMaterial), layer,
                                    kShadowCastingOn, true, 0, &camera);
    if (renderer != nullptr)
        renderer->CopyCustomPropertiesFrom(*m_BillboardProperties);
}

void TreeRenderer::RenderBatch(TreeBinaryTree& leaf, float)
{
    // A leaf in state 1 or -1 still has a valid mesh and is just entered in the list again. The
    // distance argument is not used.
    if (leaf.meshState == 0)
    {
        if (leaf.mesh != nullptr)
            DestroySingleObject(leaf.mesh);
        leaf.mesh = NewTreeBillboardMesh("tree billboard");
        // SortBatchIndices applies the same limit, so its indices do not go beyond the vertices
        // written here.
        const size_t count = std::min<size_t>(leaf.instances.size(), kMaxBillboardsPerMesh);
        dynamic_array<unsigned long> trees(kMemTempAlloc);
        trees.assign(leaf.instances.data(), leaf.instances.data() + count);
        GenerateBillboardMesh(*leaf.mesh, trees, false);
        // No indices have been written yet. -1 differs from all nine cells, so RenderRecurse calls
        // SortBatchIndices right after this.
        leaf.meshSortDirection = -1;
    }
    leaf.meshState = 1;
    m_Batches.push_back(&leaf);
}

// Reorders the indices alone: the vertices stay in leaf order, so a camera that moves to another
// side of the leaf does not cause them to be rebuilt.
void TreeRenderer::SortBatchIndices(TreeBinaryTree& leaf)
{
    if (leaf.mesh == nullptr)
        return;
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    const size_t count = std::min<size_t>(leaf.instances.size(), kMaxBillboardsPerMesh);
    dynamic_array<std::pair<float, unsigned>> order(kMemTempAlloc);
    order.resize_uninitialized(count);
    const Vector3f& direction = TreeSortUtility::sortDirections[leaf.sortDirection];
    for (size_t k = 0; k < count; ++k)
    {
        // The direction points from the leaf towards the camera, so a small product means a far
        // tree, and ascending order draws from back to front. For cell 2, direction (1, 0, 1), a
        // tree at (0.1, 0.1) has key 0.2 and comes before one at (0.4, 0.3) with 0.7. In cell 4
        // the camera is above or below the leaf, no side is farther, and the trees keep their
        // order.
        const float key =
            leaf.sortDirection == 4 ? 0.0f : Dot(direction, instances[(size_t)leaf.instances[k]].position);
        order[k] = std::make_pair(key, (unsigned)k);
    }
    if (leaf.sortDirection != 4)
        std::stable_sort(order.begin(), order.end(),
                         [](const std::pair<float, unsigned>& a, const std::pair<float, unsigned>& b) {
                             return a.first < b.first;
                         });
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(count * 6);
    for (size_t i = 0; i < count; ++i)
        WriteBillboardQuad(&indices[i * 6], order[i].second);
    leaf.mesh->SetSubMeshCount(1, false);
    // Bounds are not calculated from the vertices, because the four vertices of a quad all lie on
    // the tree's base. GenerateBillboardMesh has set them from the trees' sizes.
    leaf.mesh->SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles,
                                 Mesh::k16BitIndices | Mesh::kDontCalculateBounds);
}

void TreeRenderer::GenerateBillboardMesh(Mesh& mesh, const dynamic_array<unsigned long>& instances,
                                         bool withIndices) const
{
    // Cuts the list at its end. A caller that cares which trees are lost has to shorten it
    // beforehand.
    const size_t count = std::min<size_t>(instances.size(), kMaxBillboardsPerMesh);
    const size_t vertexCount = count * 4;
    const uint32_t channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                              (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelTexCoord1);
    // The vertices go straight into the mesh, its four channels in their
    // default formats (a reused mesh whose channels were stored otherwise is
    // reformatted). No trees, or more vertices than a mesh takes, go through
    // the channel setters from packed arrays instead, with what they do then
    // (the empty arrays drop the channels, the too-large one is refused).
    const bool inPlace = count != 0 && vertexCount < kMeshMaxVertexCount;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    uint8_t* positionOut;
    uint8_t* colorOut;
    uint8_t* atlasOut;
    uint8_t* cornerOut;
    size_t positionStride, colorStride, atlasStride, cornerStride;
    if (inPlace)
    {
        uint32_t reformat = 0;
        for (int channel : {kShaderChannelVertex, kShaderChannelColor, kShaderChannelTexCoord0, kShaderChannelTexCoord1})
        {
            const ChannelInfo& info = mesh.GetVertexData().GetChannel(channel);
            const ChannelFormatDimension& wanted = VertexLayouts::kVertexChannelsDefault.channels[channel];
            // A bit is set just for a channel that exists in another format. A missing channel is
            // added by the resize in the default format.
            if (info.IsValid() && (info.format != wanted.format || info.dimension != wanted.dimension))
                reformat |= 1u << channel;
        }
        mesh.ResizeVertices(vertexCount, channels, reformat, VertexLayouts::kVertexChannelsDefault);
        // The colours are written unswizzled; the device's order is applied after.
        mesh.UnswizzleVertexColors(false);
        // The pointers are fetched after the resize, which may have moved the vertex storage.
        VertexData& vertexData = mesh.GetWritableSharedData().m_VertexData;
        positionOut = vertexData.GetChannelPointer(kShaderChannelVertex);
        colorOut = vertexData.GetChannelPointer(kShaderChannelColor);
        atlasOut = vertexData.GetChannelPointer(kShaderChannelTexCoord0);
        cornerOut = vertexData.GetChannelPointer(kShaderChannelTexCoord1);
        positionStride = vertexData.GetChannelStride(kShaderChannelVertex);
        colorStride = vertexData.GetChannelStride(kShaderChannelColor);
        atlasStride = vertexData.GetChannelStride(kShaderChannelTexCoord0);
        cornerStride = vertexData.GetChannelStride(kShaderChannelTexCoord1);
    }
    else
    {
        positionStride = sizeof(Vector3f);
        colorStride = sizeof(ColorRGBA32);
        atlasStride = cornerStride = sizeof(Vector2f);
        // The four arrays lie one behind the other in a single block. With 12, 4, 8 and 8 bytes
        // per vertex, 100 trees need 400 vertices and 12800 bytes, and the colours start at byte
        // 4800. The strides let one loop fill either layout.
        packed.resize_uninitialized(vertexCount * (positionStride + colorStride + atlasStride + cornerStride));
        positionOut = packed.data();
        colorOut = positionOut + vertexCount * positionStride;
        atlasOut = colorOut + vertexCount * colorStride;
        cornerOut = atlasOut + vertexCount * atlasStride;
    }
    // The loop moves the other pointers forward, so the starts are kept for the setters at the
    // end.
    uint8_t* const positions = positionOut;
    uint8_t* const colors = colorOut;
    uint8_t* const atlases = atlasOut;
    uint8_t* const corners = cornerOut;

    const std::vector<TreeInstance>& trees = m_Database->GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    const std::vector<Rectf>* areas = m_ImposterTexture != nullptr ? &m_ImposterTexture->GetAreas() : nullptr;
    const bool linear = m_ColorSpace == kLinearColorSpace;
    Vector3f boundsMin(0.0f, 0.0f, 0.0f), boundsMax(0.0f, 0.0f, 0.0f);
    for (size_t k = 0; k < count; ++k)
    {
        const TreeInstance& tree = trees[(size_t)instances[k]];
        const TreeDatabase::Prototype& prototype = prototypes[(size_t)tree.index];
        const Vector3f p = GetTreePosition(tree);
        const float W = prototype.treeWidth;
        const float H = prototype.treeHeight;
        const float T = prototype.treeVisibleHeight;
        // The quad's height is at least the tree's width, with the difference split evenly above
        // and below. A tree 8 wide and 6 high with visible height 6 and scales of 1 has S = 8 and
        // pad = 1, so the quad runs from -1 to 7 and 4 to each side. At 4 wide and 6 high, pad is
        // 0 and it runs from 0 to 6.
        const float S = std::max(W, H);
        const float pad = (S - H) * 0.5f;
        const float heightScale = tree.heightScale * prototype.scale.y;
        const float w = tree.widthScale * prototype.scale.x * W * 0.5f;
        const float h = tree.widthScale * prototype.scale.x * S * 0.5f;
        const float bottom = (T - H - pad) * heightScale;
        const float top = (T + pad) * heightScale;
        float left = 0.0f;
        float right = 0.0f;
        // A prototype that has no area in the imposter texture gets 0 for both edges.
        if (areas != nullptr && (size_t)tree.index < areas->size())
        {
            const Rectf& area = (*areas)[(size_t)tree.index];
            left = area.x;
            right = area.x + area.width;
        }
        const ColorRGBA32 color = TreeBillboardColor(tree.color, tree.lightmapColor, linear);
        // x is an edge of the prototype's area in the texture. y is no texture fraction: it
        // carries half the quad's extent at the width scale, negative at the bottom and positive
        // at the top.
        const Vector2f atlas[4] = {Vector2f(left, -h), Vector2f(right, -h), Vector2f(left, h), Vector2f(right, h)};
        // The offsets from the base go into the second texture coordinate and leave the position
        // unspread. The mesh therefore does not depend on where the camera looks, which is what
        // lets a leaf keep it over many renders.
        const Vector2f corner[4] = {Vector2f(-w, bottom), Vector2f(w, bottom), Vector2f(-w, top), Vector2f(w, top)};
        for (size_t i = 0; i < 4; ++i)
        {
            // The strides are known at run time only, so the values are copied bytewise through
            // untyped pointers and no alignment is assumed.
            std::memcpy(positionOut, &p, sizeof(Vector3f));
            std::memcpy(colorOut, &color, sizeof(ColorRGBA32));
            std::memcpy(atlasOut, &atlas[i], sizeof(Vector2f));
            std::memcpy(cornerOut, &corner[i], sizeof(Vector2f));
            positionOut += positionStride;
            colorOut += colorStride;
            atlasOut += atlasStride;
            cornerOut += cornerStride;
        }

        // The half width serves x and z alike, as the quad may face any way around the tree.
        const AABB box(Vector3f(p.x, p.y + (T - H * 0.5f) * heightScale, p.z), Vector3f(w, H * 0.5f * heightScale, w));
        // A negative scale gives a negative extent, which swaps the two corners. That is why both
        // of them enter both limits below.
        const Vector3f boxMin = box.CalculateMin(), boxMax = box.CalculateMax();
        // The first box starts the bounds, so the zero values above do not pull the world origin
        // into them.
        if (k == 0)
        {
            boundsMin = boxMin;
            boundsMax = boxMax;
        }
        else
        {
            // What MinMaxAABB::Encapsulate of both corners does, kept in registers.
            boundsMin = min(min(boundsMin, boxMin), boxMax);
            boundsMax = max(max(boundsMax, boxMin), boxMax);
        }
    }
    const MinMaxAABB bounds(boundsMin, boundsMax);

    if (inPlace)
        mesh.SwizzleVertexColorsIfNeeded(true);
    else
    {
        mesh.ResizeVertices(vertexCount, channels);
        mesh.SetVertices(reinterpret_cast<const Vector3f*>(positions), vertexCount);
        mesh.SetColors(reinterpret_cast<const ColorRGBA32*>(colors), vertexCount);
        mesh.SetUv(0, reinterpret_cast<const Vector2f*>(atlases), vertexCount);
        mesh.SetUv(1, reinterpret_cast<const Vector2f*>(corners), vertexCount);
    }
    if (withIndices)
    {
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        indices.resize_uninitialized(count * 6);
        for (size_t k = 0; k < count; ++k)
            WriteBillboardQuad(&indices[k * 6], (unsigned)k);
        mesh.SetSubMeshCount(1, false);
        mesh.SetIndicesComplex(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles,
                               Mesh::k16BitIndices | Mesh::kDontCalculateBounds);
    }
    // An empty mesh gets a box of no size at the origin, as no tree has set the limits.
    mesh.SetBounds(count == 0 ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : AABB(bounds));
    // The in-place path writes into the vertex data without a setter, so the mesh has to be told
    // which channels changed.
    mesh.SetChannelsDirty(channels, false);
}

void TreeRenderer::UpdateShaderProps(const Camera& camera, float treeDistance)
{
    if (!ImpostersSupported())
        return;
    static const Lumora::FastPropertyName rightName("_TreeBillboardCameraRight");
    static const Lumora::FastPropertyName upName("_TreeBillboardCameraUp");
    static const Lumora::FastPropertyName frontName("_TreeBillboardCameraFront");
    static const Lumora::FastPropertyName positionName("_TreeBillboardCameraPos");
    static const Lumora::FastPropertyName distancesName("_TreeBillboardDistances");
    float a = 0.0f;
    float b = 0.0f;
    // The two parameters travel in spare w components: a with the camera position and b with the
    // up axis.
    m_ImposterTexture->GetBillboardParams(a, b);
    // The axes come from the imposter texture and not from the camera, so the quads are spread
    // along the axes the imposters were made for.
    const Matrix4x4f& axes = m_ImposterTexture->GetCameraMatrix();
    const Vector3f right = axes.GetColumn3(0);
    const Vector3f up = axes.GetColumn3(1);
    const Vector3f front = axes.GetColumn3(2);
    const Vector3f position = camera.GetGameObject().GetComponentTransform().GetPosition();
    ShaderPropertySheet& sheet = *m_BillboardProperties;
    // The sheet is filled from scratch at each render, and the hash is computed after the last
    // value because it stands for the contents.
    sheet.Clear();
    sheet.ReservePropertyCount(5);
    sheet.SetVector(rightName.index, Vector4f(right.x, right.y, right.z, 0.0f));
    sheet.SetVector(upName.index, Vector4f(up.x, up.y, up.z, b));
    sheet.SetVector(frontName.index, Vector4f(front.x, front.y, front.z, 0.0f));
    sheet.SetVector(positionName.index, Vector4f(position.x, position.y, position.z, a));
    sheet.SetVector(distancesName.index, Vector4f(treeDistance, 0.0f, 0.0f, 0.0f));
    sheet.ComputeHash();
}

// Sorts the trees within reach into three groups: whole leaves for m_Batches, near trees for
// m_MeshTrees and single trees for closeBillboards. It writes temporaryDistance for the trees of
// near leaves alone, so that field is stale for the others.
void TreeRenderer::RenderRecurse(TreeBinaryTree* node, const Plane* frustum,
                                 dynamic_array<unsigned long>& closeBillboards, const Vector3f& cameraPosition,
                                 float fadeEndSqr, float maxSqr)
{
    while (node != nullptr)
    {
        const Vector3f& lo = node->bounds.m_Min;
        const Vector3f& hi = node->bounds.m_Max;
        // Distance to the nearest point of the box on the ground plane, 0 while the camera is
        // within its range; height does not count. For a box from x 100 to 200 and a camera at x
        // 70, level with it in z, dx is 30 and d is 900.
        const float dx = cameraPosition.x < lo.x ? lo.x - cameraPosition.x : (cameraPosition.x > hi.x ? cameraPosition.x - hi.x : 0.0f);
        const float dz = cameraPosition.z < lo.z ? lo.z - cameraPosition.z : (cameraPosition.z > hi.z ? cameraPosition.z - hi.z : 0.0f);
        const float d = dx * dx + dz * dz;
        if (d > maxSqr)
            return;
        if (!node->IsLeaf())
        {
            // The camera's side of the split plane decides which child is visited first, and with
            // it the order in which the lists are filled.
            const float side = node->plane.GetDistanceToPoint(cameraPosition);
            TreeBinaryTree* first = side > 0.0f ? node->right.get() : node->left.get();
            TreeBinaryTree* second = side > 0.0f ? node->left.get() : node->right.get();
            RenderRecurse(first, frustum, closeBillboards, cameraPosition, fadeEndSqr, maxSqr);
            // The second child is taken by looping, so just the first one adds to the call depth.
            node = second;
            continue;
        }
        // d is measured to the nearest point, so the whole leaf lies past the fade and can be
        // drawn as one cached mesh.
        if (d > fadeEndSqr)
        {
            const AABB box(node->bounds);
            // A leaf outside the view is not asked for, so Render destroys its mesh after the
            // walk, and it is rebuilt when the leaf comes back into view.
            if (!IntersectAABBFrustumFull(box, frustum))
                return;
            // Cells number a 3 by 3 grid around the leaf, row by row, with the first row on the
            // far +z side. A camera past the high x and between the z limits gives 2 + 3 = 5,
            // whose direction is (1, 0, 0).
            const int cx = cameraPosition.x > hi.x ? 2 : (cameraPosition.x > lo.x ? 1 : 0);
            const int cz = cameraPosition.z > hi.z ? 0 : (cameraPosition.z > lo.z ? 3 : 6);
            node->sortDirection = cx + cz;
            RenderBatch(*node, d);
            // Indices are rewritten when the camera has moved to another cell or the mesh is new.
            // This has to follow RenderBatch, which creates the mesh and resets the stored
            // direction.
            if (node->sortDirection != node->meshSortDirection)
            {
                node->meshSortDirection = node->sortDirection;
                SortBatchIndices(*node);
            }
            return;
        }
        std::vector<TreeInstance>& instances = m_Database->GetInstances();
        for (unsigned long index : node->instances)
        {
            TreeInstance& tree = instances[(size_t)index];
            const Vector3f position = GetTreePosition(tree);
            const float tx = position.x - cameraPosition.x;
            const float tz = position.z - cameraPosition.z;
            // Kept in the instance because the sort of the close billboards and the fade in
            // UpdateMeshTrees both use it after the walk. Like the leaf test, it ignores height.
            tree.temporaryDistance = tx * tx + tz * tz;
            if (tree.temporaryDistance >= maxSqr)
                continue;
            if (tree.temporaryDistance < fadeEndSqr)
            {
                // No frustum test here: the tree's node goes through culling later. Close
                // billboards share one mesh and cannot be culled singly, so they are tested below.
                m_MeshTrees.push_back(index);
                continue;
            }
            const AABB local = GetTreeBounds(tree);
            if (IntersectAABBFrustumFull(AABB(position + local.GetCenter(), local.GetExtent()), frustum))
                closeBillboards.push_back(index);
        }
        return;
    }
}

void TreeRenderer::UpdateMeshTrees(const Camera& camera, float fadeEnd, float crossFade, int layer)
{
    const float fadeEndSqr = fadeEnd * fadeEnd;
    const std::vector<TreeInstance>& instances = m_Database->GetInstances();
    size_t kept = 0;
    for (unsigned long index : m_MeshTrees)
    {
        // The loop below indexes the map and the nodes without further checks, so an instance that
        // has no renderer is dropped here.
        if (index < m_InstanceRendererIndex.size() && m_InstanceRendererIndex[index] >= 0 &&
            instances[(size_t)index].temporaryDistance < fadeEndSqr)
            m_MeshTrees[kept++] = index;
    }
    m_MeshTrees.resize_uninitialized(kept);

    static const Lumora::FastPropertyName bendName("_TerrainEngineBendTree");
    static const Lumora::FastPropertyName colorName("_TreeInstanceColor");
    static const Lumora::FastPropertyName scaleName("_TreeInstanceScale");
    static const Lumora::FastPropertyName squashNormalName("_SquashPlaneNormal");
    static const Lumora::FastPropertyName squashAmountName("_SquashAmount");
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float time = timeManager != nullptr ? (float)timeManager->GetTimeSinceLevelLoad() : 0.0f;
    float a = 0.0f;
    // 1 is neutral in the product for the squash plane, for the case without imposters.
    float b = 1.0f;
    if (m_ImposterTexture != nullptr && m_ImposterTexture->IsSupported())
        m_ImposterTexture->GetBillboardParams(a, b);
    const Vector3f forward = camera.GetGameObject().GetComponentTransform().TransformDirection(Vector3f(0, 0, 1));
    const float kDegrees = 3.14159265358979f / 180.0f;
    for (unsigned long index : m_MeshTrees)
    {
        const TreeInstance& tree = instances[(size_t)index];
        const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[(size_t)tree.index];
        float fade = 1.0f;
        // Without a fade zone the tree stays at full strength, and the division by a zero length
        // is avoided.
        if (std::fabs(crossFade) > 0.000001f)
        {
            // The fade is 1 up to the start of the billboards and falls smoothly to 0 at the fade
            // end. With a fade end of 55, a length of 5 and a tree at 52, x is 0.6 and the fade is
            // 0.36 * 1.8 = 0.648.
            const float x = std::min(std::max((fadeEnd - std::sqrt(tree.temporaryDistance)) / crossFade, 0.0f), 1.0f);
            fade = x * x * (3.0f - 2.0f * x);
        }
        const Vector3f p = GetTreePosition(tree);
        const Vector3f extent = Scale(prototype.bounds.GetExtent(),
                                      Vector3f(tree.widthScale, tree.heightScale, tree.widthScale));
        const Vector4f wind = WindManager::GetInstance().ComputeWindForce(AABB(p, extent));
        const float m = std::sqrt(wind.x * wind.x + wind.z * wind.z);
        // Scaled by the fade, so a tree stands still and upright by the time its billboard takes
        // over.
        const float bend = prototype.bendFactor * fade;
        // The tree's position picks the place in the noise and time moves through it, so trees in
        // different places sway out of step. A noise value of -0.69 gives 0 and one of 0.793 gives
        // 0.7.
        const float noiseX = ((PerlinNoise::Noise(p.x * 0.22f - time * 4.7f, p.x * 9.005f) + 0.69f) / 1.483f) * 0.7f;
        const float noiseZ = ((PerlinNoise::Noise(p.z * 0.22f - time * 4.3f, p.z * 9.005f) + 0.69f) / 1.483f) * 0.5f;
        const float k = bend * kDegrees * wind.w;
        const Quaternionf q1 = EulerToQuaternion(Vector3f(noiseX * k, 0.0f, noiseZ * k), math::kOrderZXY);
        Quaternionf q2 = Quaternionf::identity();
        // In calm air m is close to 0, and the identity is kept so that nothing is divided by it.
        if (m > 0.00001f)
        {
            // Leans the tree the way (wind.x, wind.z) points, by turning it about the horizontal
            // axis at right angles to the wind. With bend 1 and m 1 the angle is 7 degrees, halved
            // as a quaternion needs. Dividing the sine by m brings the axis to unit length.
            const float half = bend * 7.0f * kDegrees * m * 0.5f;
            const float sine = std::sin(half) / m;
            q2 = Quaternionf(wind.z * sine, 0.0f, -wind.x * sine, std::cos(half));
        }
        Matrix4x4f bendMatrix;
        // The noise sway q1 applies first and the lean with the wind q2 after it.
        QuaternionToMatrix(q2 * q1, bendMatrix);

        TreeIntermediateRenderer& renderer =
            *static_cast<TreeIntermediateRenderer*>(m_MeshTreeNodes[(size_t)m_InstanceRendererIndex[index]].renderer);
        ShaderPropertySheet* sheet = renderer.GetWritableSharedProperties();
        if (sheet != nullptr)
        {
            sheet->ReservePropertyCount(6);
            sheet->SetMatrix(bendName.index, bendMatrix);
            const ColorRGBA32 c = tree.color;
            const ColorRGBA32 l = tree.lightmapColor;
            // Integer product of tree and lightmap colour. Adding 1 lets a lightmap of 255 leave
            // the colour unchanged: 256 * 200 >> 8 is 200, while a lightmap of 127 gives 128 * 200
            // >> 8 = 100.
            sheet->SetVector(colorName.index,
                             Vector4f((float)((((int)l.r + 1) * c.r) >> 8) / 255.0f,
                                      (float)((((int)l.g + 1) * c.g) >> 8) / 255.0f,
                                      (float)((((int)l.b + 1) * c.b) >> 8) / 255.0f,
                                      (float)((((int)l.a + 1) * c.a) >> 8) / 255.0f));
            sheet->SetVector(scaleName.index, Vector4f(tree.widthScale * prototype.scale.x,
                                                       tree.heightScale * prototype.scale.y,
                                                       tree.widthScale * prototype.scale.z, 1.0f));
            sheet->SetVector(squashNormalName.index,
                             Vector4f(forward.x, forward.y, forward.z, prototype.treeWidth * tree.widthScale * 0.5f * b));
            // Runs from 1 for a full tree down to 0.04 at the fade end, so the tree is not pressed
            // wholly flat. A fade of 0.5 gives 0.52.
            sheet->SetFloat(squashAmountName.index, (1.0f - fade) * 0.04f + fade);
            sheet->SetVector(Tree::GetWindPropertyName(), wind);
            // Has to follow the last value written, as the hash stands for the sheet's contents.
            sheet->ComputeHash();
        }
        // The exact comparison holds, because x is clamped to 1 and the curve then gives exactly
        // 1. The call stands outside the sheet test, so the shadow state is kept up even without a
        // sheet.
        static_cast<LegacyTreeInstanceRenderer&>(renderer).Update(fade >= 1.0f);
        // Written for the listed trees alone, as these are the mesh-tree nodes
        // CollectTreeRenderers passes on.
        m_MeshTreeNodes[(size_t)m_InstanceRendererIndex[index]].layer = (uint32_t)layer;
    }
}
