/*
 * Draws a billboard asset for a game object while holding a raw pointer to that asset next to the
 * serialized reference. UpdateCachedBillboard changes the pointer, the cached material and the
 * link in the asset's user list together, and two message handlers report a deleted asset or
 * changed bounds. Such changes set m_TransformDirty, and UpdateTransformInfo then derives the
 * scales, rotation and world matrix. Drawing goes through BillboardBatchManager, one billboard at
 * a time or as a batch.
 */
#include "Runtime/Trees/BillboardRenderer.h"

#include <cmath>

#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/RendererTypes.h"
#include "Runtime/Renderers/ObjectMatrix.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

namespace
{
// The receiver must have been made from an Object pointer: going through Object lets the second
// cast adjust the address if the base does not sit at offset zero.
BillboardRenderer* AsBillboardRenderer(void* receiver)
{
    return static_cast<BillboardRenderer*>(static_cast<Object*>(receiver));
}

void OnDidDeleteBillboard(void* receiver, int, MessageData&)
{
    AsBillboardRenderer(receiver)->DidDeleteBillboard();
}

void OnDidModifyBillboardBounds(void* receiver, int, MessageData&)
{
    AsBillboardRenderer(receiver)->DidModifyBillboardBounds();
}
}

void BillboardRenderer::InitializeClass()
{
    const int classID = ClassTraits_BillboardRenderer::kClassID;
    Orvel::GameObject::RegisterMessageHandler(classID, kDidDeleteBillboard, &OnDidDeleteBillboard, 0);
    Orvel::GameObject::RegisterMessageHandler(classID, kDidModifyBillboardBounds, &OnDidModifyBillboardBounds, 0);
}

BillboardRenderer::BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kRendererBillboard, label, mode), m_BillboardNode(this), m_CachedBillboard(nullptr), m_WidthScale(1.0f),
      m_HeightScale(1.0f), m_Rotation(0.0f), m_WindTime(0.0f)
{
    m_CastShadows = 0;
    m_ReceiveShadows = 0;
    m_UseLightProbes = 0;
    m_ReflectionProbeUsage = 0;
}

BillboardRenderer::~BillboardRenderer()
{
    m_BillboardNode.RemoveFromList();
}

template<class TransferFunction>
void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Billboard, "m_Billboard");
}

void BillboardRenderer::SetBillboard(PPtr<BillboardAsset> billboard)
{
    // Setting the present reference again leaves the list link and the dirty flag alone.
    if (billboard.GetInstanceID() == m_Billboard.GetInstanceID())
        return;
    m_Billboard = billboard;
    UpdateCachedBillboard();
}

void BillboardRenderer::UpdateCachedBillboard()
{
    // Instance ID zero stands for no asset and is never resolved.
    BillboardAsset* asset = m_Billboard.GetInstanceID() != 0 ? static_cast<BillboardAsset*>(m_Billboard) : nullptr;
    if (asset == m_CachedBillboard)
        return;
    m_CachedBillboard = asset;
    m_CachedMaterial = asset != nullptr ? asset->GetMaterial() : PPtr<Orvel::Material>();
    // The world box depends on the asset's bounds, and UpdateTransformInfo skips its work unless
    // this flag is set.
    m_TransformDirty = true;
    BoundsChanged();
    // The node has to leave the former asset's list before it joins the new one; without a new
    // asset it stays unlinked.
    m_BillboardNode.RemoveFromList();
    if (asset != nullptr)
        asset->AddObjectUser(m_BillboardNode);
}

void BillboardRenderer::DidModifyBillboardBounds()
{
    m_TransformDirty = true;
    BoundsChanged();
}

void BillboardRenderer::DidDeleteBillboard()
{
    // Only the raw pointer is dropped, which turns batching off and makes the draw methods skip
    // this renderer. The reference and the cached material stay.
    m_CachedBillboard = nullptr;
}

void BillboardRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    UpdateCachedBillboard();
    // Needed here too, because UpdateCachedBillboard returns early when the asset is the one
    // already cached.
    BoundsChanged();
}

void BillboardRenderer::MainThreadCleanup()
{
    m_BillboardNode.RemoveFromList();
    Super::MainThreadCleanup();
}

void BillboardRenderer::UpdateLocalAABB()
{
    m_TransformInfo.localAABB = m_CachedBillboard != nullptr ? m_CachedBillboard->GetBounds() : AABB();
}

void BillboardRenderer::UpdateTransformInfo()
{
    // Read before the base call, after which the flag can't be relied on to tell whether there was
    // work to do.
    const bool transformDirty = m_TransformDirty;
    Super::UpdateTransformInfo();
    if (!transformDirty)
        return;
    Transform& transform = GetTransform();
    const Vector3f scale = transform.GetWorldScaleLossy();
    const Vector3f position = transform.GetPosition();
    m_WidthScale = scale.x;
    m_HeightScale = scale.y;
    const float twoPi = 6.2831855f;
    const float y = QuaternionToEuler(transform.GetRotation(), math::kOrderZXY).y;
    // Wraps the angle into one turn from zero: for y = -1.5707964 the quotient is -0.25, its floor
    // -1 and the result 4.712389.
    m_Rotation = y - std::floor(y / twoPi) * twoPi;
    Matrix4x4f matrix;
    // The matrix holds scale and translation only, as the rotation goes to the draw as a separate
    // value. Depth takes the width scale, so scale.z has no effect.
    matrix.SetScale(Vector3f(scale.x, scale.y, scale.x));
    matrix.Get(0, 3) = position.x;
    matrix.Get(1, 3) = position.y;
    matrix.Get(2, 3) = position.z;
    m_TransformInfo.worldMatrix = matrix;
    // Recomputed so that the world box matches the matrix stored just above.
    TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
}

int BillboardRenderer::GetMaterialCount() const
{
    return m_CachedMaterial.GetInstanceID() != 0 ? 1 : 0;
}

PPtr<Orvel::Material> BillboardRenderer::GetMaterial(int) const
{
    return m_CachedMaterial;
}

void BillboardRenderer::RenderInstance(const ChannelAssigns& channels) const
{
    // Both scales are 1 because the size is left to the object matrix, which must be set before
    // this call. The batch path passes the real scales instead.
    BillboardBatchManager::Get().DrawSingleBillboard(channels, *m_CachedBillboard->GetSharedData(), 1.0f, 1.0f,
                                                     m_Rotation, m_WindTime);
}

void BillboardRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_CachedBillboard == nullptr)
        return;
    if (m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*m_CustomProperties);
    RenderInstance(channels);
}

void BillboardRenderer::RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns& channels)
{
    if (data.count == 0)
        return;
    // The first instance's custom properties are set once and serve the whole call, so the
    // instances are expected to share them.
    const BillboardRenderer* first = static_cast<const BillboardRenderer*>(data.instances[0].renderer);
    if (first->m_CustomProperties != nullptr)
        GetGfxDevice().SetShaderPropertiesShared(*first->m_CustomProperties);
    BillboardBatchManager& manager = BillboardBatchManager::Get();
    if (data.allowDynamicBatching)
    {
        // The count is an upper limit, since instances without a cached asset are skipped below.
        manager.BeginBatch(data.count);
        for (uint32_t i = 0; i < data.count; ++i)
        {
            const BillboardRenderer& renderer = *static_cast<const BillboardRenderer*>(data.instances[i].renderer);
            if (renderer.m_CachedBillboard == nullptr)
                continue;
            manager.AddBatchInstance(*renderer.m_CachedBillboard->GetSharedData(), data.instances[i].xform.GetPosition(),
                                     renderer.m_WidthScale, renderer.m_HeightScale, renderer.m_Rotation,
                                     renderer.m_WindTime);
        }
        manager.EndBatchAndSubmit(channels);
        return;
    }
    for (uint32_t i = 0; i < data.count; ++i)
    {
        const BillboardRenderer& renderer = *static_cast<const BillboardRenderer*>(data.instances[i].renderer);
        if (renderer.m_CachedBillboard == nullptr)
            continue;
        // Each single draw needs its own matrix first, because RenderInstance passes neither
        // position nor size.
        SetupObjectMatrix(data.instances[i].xform, data.instances[i].transformType);
        renderer.RenderInstance(channels);
    }
}

IMPLEMENT_OBJECT_CLASS(BillboardRenderer, BillboardRenderer)
IMPLEMENT_OBJECT_SERIALIZE(BillboardRenderer)
