// The tree component and its wind.

#include "Runtime/Terrain/Tree.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Trees/SpeedTreeWindManager.h"
#include "Runtime/Trees/WindZone.h"

namespace
{
// -1 means not interned yet. The getters below check for it, so they also work before
// InitializeClass has run.
int s_TreeWindName = -1;
int s_TreeWindQualityName = -1;
int s_TreeWindEnabledName = -1;

void InternTreeWindNames()
{
    s_TreeWindName = Lumora::FastPropertyName("_Wind").index;
    s_TreeWindQualityName = Lumora::FastPropertyName("_WindQuality").index;
    s_TreeWindEnabledName = Lumora::FastPropertyName("_WindEnabled").index;
}

// The casts are unchecked and rely on InitializeClass registering this handler under the Tree
// class id.
void OnTreeWillRenderObject(void* receiver, int, MessageData&)
{
    static_cast<Tree*>(static_cast<Object*>(receiver))->OnWillRenderObject();
}

Renderer* TreeRendererOf(const Orvel::GameObject* go)
{
    return go != nullptr ? go->QueryComponent<Renderer>() : nullptr;
}

Tree* TreeOf(const Renderer& renderer)
{
    const Orvel::GameObject* go = renderer.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Tree>() : nullptr;
}

// Compares instance ids, so two trees match when they refer to the same asset; a null tree matches
// nothing.
bool SameWindAsset(const Tree* tree, int assetID)
{
    return tree != nullptr && tree->GetSpeedTreeWindAsset().GetInstanceID() == assetID;
}

// Without a time manager the time stays 0: a tree stamped -1 still computes its wind once, and
// later calls reuse it.
float CurrentFrameTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? (float)time->GetCurTime() : 0.0f;
}
}

// A time of -1 marks that no wind has been computed, so the first draw does not mistake the tree
// for up to date.
Tree::Tree(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_LastWindUpdateTime(-1.0f), m_LocalWind(nullptr)
{
}

Tree::~Tree()
{
}

void Tree::InitializeClass()
{
    InternTreeWindNames();
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_Tree::kClassID, kOnWillRenderObject, &OnTreeWillRenderObject,
                                              0);
}

int Tree::GetWindPropertyName()
{
    if (s_TreeWindName < 0)
        InternTreeWindNames();
    return s_TreeWindName;
}

int Tree::GetWindQualityPropertyName()
{
    if (s_TreeWindQualityName < 0)
        InternTreeWindNames();
    return s_TreeWindQualityName;
}

int Tree::GetWindEnabledPropertyName()
{
    if (s_TreeWindEnabledName < 0)
        InternTreeWindNames();
    return s_TreeWindEnabledName;
}

int Tree::CalculateSupportedMessages()
{
    return Orvel::kSupportsOnWillRenderObject;
}

template<class TransferFunction>
void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SpeedTreeWindAsset, "m_SpeedTreeWindAsset");
}

// A tree with a live wind asset takes the SpeedTree path; one with no asset, or whose asset is
// gone, gets the wind zone vector under _Wind.
void Tree::OnWillRenderObject()
{
    Renderer* renderer = TreeRendererOf(GetGameObjectPtr());
    if (renderer == nullptr)
        return;

    bool enabled = false;
    if (SpeedTreeWindAsset* asset = m_SpeedTreeWindAsset)
    {
        enabled = ComputeSpeedTreeWindProperties(*asset);
    }
    else
    {
        AABB bounds;
        renderer->GetWorldAABB(bounds);
        Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
        // Drops what an earlier call left in the sheet, such as SpeedTree values from before the
        // asset was removed, so that only _Wind remains.
        renderer->ClearCustomProperties();
        // The zone wind is in world space and is turned into the tree's local space. Only x, y and
        // z form a direction; w passes through unchanged, and a zero wind needs no turning.
        if (wind.x != 0.0f || wind.y != 0.0f || wind.z != 0.0f || wind.w != 0.0f)
        {
            const Vector3f local = GetGameObject().GetComponentTransform().InverseTransformDirection(
                Vector3f(wind.x, wind.y, wind.z));
            wind = Vector4f(local.x, local.y, local.z, wind.w);
        }
        ShaderPropertySheet& sheet = renderer->GetCustomPropertiesRememberToUpdateHash();
        sheet.SetVector(GetWindPropertyName(), wind);
        // The sheet was changed after it was handed out, so its hash has to be computed again.
        sheet.ComputeHash();
    }

    // Set on each draw, so a mesh renderer gets its batching back as soon as SpeedTree wind goes
    // off. On the wind zone path enabled is still false.
    if (renderer->IsDerivedFrom(ClassTraits_MeshRenderer::kClassID))
        static_cast<MeshRenderer*>(renderer)->SetBatchingDisabled(enabled);
}

// Works in three steps: find the master tree of the LOD group, let it compute the wind once per
// frame, then pass the result to this tree's renderer. The return value is read from the master's
// sheet, so LODs sharing a master agree on it.
bool Tree::ComputeSpeedTreeWindProperties(const SpeedTreeWindAsset& asset)
{
    Renderer* renderer = TreeRendererOf(GetGameObjectPtr());
    if (renderer == nullptr)
        return false;

    // The first material decides for the whole renderer: no material, no _WindQuality property or
    // a quality of 0 means no wind.
    Orvel::Material* first = renderer->GetMaterialCount() > 0 ? (Orvel::Material*)renderer->GetMaterial(0) : nullptr;
    if (first == nullptr || !first->HasProperty(GetWindQualityPropertyName()) ||
        first->GetFloat(GetWindQualityPropertyName()) == 0.0f)
    {
        // The sheet is cleared, so the stamp must go too. Otherwise a master whose quality is
        // switched on again within the same frame would count as up to date with an empty sheet.
        m_LastWindUpdateTime = -1.0f;
        renderer->ClearCustomProperties();
        return false;
    }

    // The master is the first mesh renderer of the LOD group whose tree shares the asset.
    const int assetID = asset.GetInstanceID();
    // This tree is its own master when there is no LOD group or no mesh renderer in it shares the
    // asset. With LODs mesh, mesh, billboard, all three settle on the tree of LOD 0.
    Tree* master = this;
    const LODGroup* group = renderer->GetLODGroup();
    if (group != nullptr)
    {
        bool found = false;
        for (int lod = 0; lod < group->GetLODCount() && !found; ++lod)
        {
            for (const LODGroup::LODRenderer& slot : group->GetLOD(lod).renderers)
            {
                Renderer* candidate = slot.renderer;
                if (candidate == nullptr || !candidate->IsDerivedFrom(ClassTraits_MeshRenderer::kClassID))
                    continue;
                Tree* tree = TreeOf(*candidate);
                if (SameWindAsset(tree, assetID))
                {
                    master = tree;
                    // The break leaves only the inner loop; this flag ends the outer one.
                    found = true;
                    break;
                }
            }
        }
    }
    Renderer* masterRenderer = master == this ? renderer : TreeRendererOf(master->GetGameObjectPtr());
    if (masterRenderer == nullptr)
        return false;

    const float now = CurrentFrameTime();
    // Exact comparison works because the stamp is a copy of the same frame time. Whichever LOD is
    // drawn first does the work, and the others find the master's stamp equal and skip it.
    if (master->m_LastWindUpdateTime != now)
    {
        // Joins the boxes of all group members that share the asset, billboards included, so the
        // wind does not depend on which LOD happened to be drawn first.
        MinMaxAABB united;
        bool any = false;
        if (group != nullptr)
        {
            for (int lod = 0; lod < group->GetLODCount(); ++lod)
            {
                for (const LODGroup::LODRenderer& slot : group->GetLOD(lod).renderers)
                {
                    Renderer* member = slot.renderer;
                    if (member == nullptr || !SameWindAsset(TreeOf(*member), assetID))
                        continue;
                    AABB box;
                    member->GetWorldAABB(box);
                    united.Encapsulate(box.CalculateMin());
                    united.Encapsulate(box.CalculateMax());
                    any = true;
                }
            }
        }
        AABB bounds;
        if (any)
            bounds = AABB(united);
        else
            renderer->GetWorldAABB(bounds);

        SpeedTreeWindManager& manager = SpeedTreeWindManager::GetInstance();
        // The state carried from frame to frame is the master's times and local wind, not those of
        // the tree being drawn.
        const SpeedTreeWind* wind = manager.TickWind(master->m_WindTimes, master->m_LocalWind, bounds, asset);
        // True only for a billboard without a mesh master. The same flag goes to both calls below,
        // so the values filled match the properties prepared.
        const bool reduced = master == this && renderer->IsDerivedFrom(ClassTraits_BillboardRenderer::kClassID);
        ShaderPropertySheet& sheet = masterRenderer->GetCustomPropertiesRememberToUpdateHash();
        SpeedTreeWindManager::PrepareWindProperties(sheet, reduced);
        SpeedTreeWindManager::FillWindProperties(sheet, reduced, wind, master->m_WindTimes);
        master->m_LastWindUpdateTime = now;
    }

    if (master != this)
    {
        // A mesh LOD takes over the master's whole sheet, while a billboard takes the global wind
        // properties and gets its time through SetWindTime.
        if (renderer->IsDerivedFrom(ClassTraits_MeshRenderer::kClassID))
        {
            renderer->CopyCustomPropertiesFrom(masterRenderer->GetCustomProperties());
        }
        else if (renderer->IsDerivedFrom(ClassTraits_BillboardRenderer::kClassID))
        {
            ShaderPropertySheet& sheet = renderer->GetCustomPropertiesRememberToUpdateHash();
            if (const ShaderPropertySheet* source = masterRenderer->GetCustomProperties())
                SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(sheet, *source);
            sheet.ComputeHash();
            static_cast<BillboardRenderer*>(renderer)->SetWindTime(master->m_WindTimes.m_Times[0]);
        }
    }
    else if (renderer->IsDerivedFrom(ClassTraits_BillboardRenderer::kClassID))
    {
        static_cast<BillboardRenderer*>(renderer)->SetWindTime(m_WindTimes.m_Times[0]);
    }

    // A missing sheet or a missing _WindEnabled property counts as wind off.
    const ShaderPropertySheet* properties = masterRenderer->GetCustomProperties();
    if (properties == nullptr)
        return false;
    const int offset = properties->FindPropertyOffset(GetWindEnabledPropertyName(), ShaderPropertySheet::kFloat);
    return offset >= 0 && *properties->GetFloatAt(offset) == 1.0f;
}

// Removes what the tree left on its mesh renderer, which may outlive it and would otherwise keep
// the last wind and stay out of batching.
void Tree::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    if (Orvel::GameObject* go = GetGameObjectPtr())
    {
        if (MeshRenderer* meshRenderer = go->QueryComponent<MeshRenderer>())
        {
            meshRenderer->ClearCustomProperties();
            meshRenderer->SetBatchingDisabled(false);
        }
    }
    // The manager may already be gone, so it is asked for by pointer. Clearing m_LocalWind
    // afterwards keeps the same wind from being handed back twice.
    if (SpeedTreeWindManager* manager = SpeedTreeWindManager::GetInstancePtr())
        manager->DeleteLocalWind(m_LocalWind);
    m_LocalWind = nullptr;
}

IMPLEMENT_OBJECT_CLASS(Tree, Tree)
IMPLEMENT_OBJECT_SERIALIZE(Tree)
