/*
 * Keeps the placement, settings and property sheet of a renderer that has no game object.
 * Initialize computes all transform information up front, as UpdateTransformInfo does nothing
 * here. The sheet is reference counted and copied on write: UnshareProperties replaces a shared
 * sheet with a private copy before it is changed.
 */
#include "Runtime/Renderers/IntermediateRenderer.h"

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

// The own sheet exists from the start, but m_CustomProperties stays null until
// CopyCustomPropertiesFrom sets it.
IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererIntermediate)
    , m_UserNode(this)
    , m_Properties(ORVEL_NEW(ShaderPropertySheet, kMemRenderer)(kMemRenderer))
    , m_Layer(0)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    m_UserNode.RemoveFromList();
    m_IsVisibleInScene = false;
    if (m_Properties != nullptr)
        m_Properties->Release();
    m_Properties = nullptr;
    // The custom-properties pointer names the own sheet: no second reference to drop.
    m_CustomProperties = nullptr;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds,
                                      PPtr<Orvel::Material> material, int layer, ShadowCastingMode castShadows,
                                      bool receiveShadows)
{
    m_Material = material;
    m_Layer = layer < 0 || layer >= 32 ? 0 : layer;
    m_CastShadows = (uint8_t)castShadows;
    m_ReceiveShadows = receiveShadows ? 1 : 0;
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.transformType = (uint32_t)ComputeTransformType(matrix, 0.00001f);
    m_TransformInfo.localAABB = localBounds;
    TransformAABB(localBounds, matrix, m_TransformInfo.worldAABB);
    RendererBecameVisible();
    // Everything is computed above, so no refresh is due.
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void IntermediateRenderer::UnshareProperties()
{
    if (m_Properties == nullptr || m_Properties->GetRefCount() == 1)
        return;
    // The copy is made while the old reference is still held, so its source cannot be freed
    // midway.
    ShaderPropertySheet* own = ORVEL_NEW(ShaderPropertySheet, kMemRenderer)(kMemRenderer, *m_Properties);
    m_Properties->Release();
    m_Properties = own;
}

ShaderPropertySheet* IntermediateRenderer::GetWritableSharedProperties()
{
    UnshareProperties();
    return m_Properties;
}

void IntermediateRenderer::CopyCustomPropertiesFrom(const ShaderPropertySheet& sheet)
{
    // Equal hashes are taken as equal contents, which skips both the unsharing and the copy.
    if (m_Properties != nullptr && sheet.GetHash() != m_Properties->GetHash())
    {
        UnshareProperties();
        m_Properties->CopyFrom(sheet);
    }
    m_CustomProperties = m_Properties;
}
