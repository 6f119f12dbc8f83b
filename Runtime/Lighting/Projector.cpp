/*
 * Redraws the visible renderers inside a projector's frustum with the projector's material. For
 * each camera render, RenderRenderable has SetupProjectorSettings turn the frustum fields,
 * transform and material into world-space matrices and a pass count, culls the view's nodes
 * against the frustum, then issues one draw per pass and material slot. CheckConsistency keeps
 * near and far apart, because the settings divide by their difference. Registration goes through
 * the global hooks, and AddToManager does nothing until both are set.
 */
#include "Runtime/Lighting/Projector.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/ObjectMatrix.h"
#include "Runtime/Serialize/AllowNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/BitFieldTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Lumora/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/Shader.h"

// Starts empty, so each caller tests the pointers it needs before calling through them.
ProjectorRenderableHooks gProjectorRenderableHooks = {nullptr, nullptr};

namespace
{
// Least distance between near and far, and also the smallest near plane of a perspective
// projector.
const float kProjectorMinimumGap = 0.01f;
const float kProjectorMinimumMagnitude = 1e-8f;
const int kProjectorQueueAfterOpaque = 2501;
const int kProjectorOpaqueQueue = 2000;

/// Keeps the sign: magnitudes below 1e-8 become 1e-8 (-0 counts as non-negative).
float ProjectorAwayFromZero(float value)
{
    // For example 0.5 passes through, -1e-12 becomes -1e-8 and 0 becomes 1e-8. NaN fails both
    // comparisons and also becomes 1e-8.
    if (std::fabs(value) >= kProjectorMinimumMagnitude)
        return value;
    return value < 0.0f ? -kProjectorMinimumMagnitude : kProjectorMinimumMagnitude;
}

// Returns a x b for column vectors, so b acts on a point first. Long chains below therefore read
// from right to left.
Matrix4x4f ProjectorProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&a, &b, &result);
    return result;
}

Matrix4x4f ProjectorScale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f ProjectorTranslate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

/// The identity with its first row replaced by (0, 0, 1, 0): x takes the local depth.
Matrix4x4f ProjectorDepthToX()
{
    // Relies on a new Matrix4x4f being the identity. The point (3, 4, 7) becomes (7, 4, 7): x now
    // carries the depth, and the other rows stay.
    Matrix4x4f m;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

/// The built-in matrix slot of name; -1 when the table lacks it.
int ProjectorMatrixSlot(const char* name)
{
    // The slot is returned only when the lookup reports success, so a miss gives -1 and
    // SetProjectorMatrix then skips the write.
    int slot = -1;
    return IsMatrixBuiltinParam(name, &slot) ? slot : -1;
}

void SetProjectorMatrix(GfxDevice& device, int slot, const Matrix4x4f& matrix)
{
    if (slot >= 0)
        device.GetBuiltinParamValues().SetMatrixParam(slot, matrix);
}

/// Whether the slot's material resolves to a shader tagged "IGNOREPROJECTOR" = "true".
bool SlotIgnoresProjectors(const PPtr<Orvel::Material>& slot)
{
    // A missing material, shader or parsed shader counts as not ignoring projectors, so such a
    // slot still receives the projection.
    Orvel::Material* material = slot;
    if (material == nullptr)
        return false;
    Shader* shader = material->GetShaderPPtr();
    return shader != nullptr && shader->GetParsedShader() != nullptr && shader->GetParsedShader()->GetIgnoreProjector();
}

/// The pass count of the first sub-shader of the material's shader.
int ProjectorPassCount(Orvel::Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return 0;
    // Sub-shader 0 is counted because SetupProjectorSettings also selects index 0 for drawing.
    // Change both together, or the pass loop runs over the wrong count. A count of 0 means nothing
    // is drawn.
    const Lumora::IntShader& parsed = *shader->GetParsedShader();
    if (parsed.GetSubShaders().empty())
        return 0;
    return parsed.GetSubShaders()[0]->GetValidPassCount();
}
} // namespace

// These defaults repeat those in Reset, so a change to one belongs in the other too. The material
// starts as an empty reference.
Projector::Projector(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_NearClipPlane(0.1f)
    , m_FarClipPlane(100.0f)
    , m_FieldOfView(60.0f)
    , m_AspectRatio(1.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(10.0f)
    , m_IgnoreLayers(0u)
{
}

Projector::~Projector()
{
}

void Projector::InitializeClass()
{
    // The conversions lead data saved under the older spellings to the names that Transfer uses.
    RegisterAllowNameConversion("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterAllowNameConversion("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0u;
}

void Projector::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Orthographic)
    {
        // An orthographic near plane may be negative or lie beyond far, so just the gap is
        // enforced and the order of the planes is kept. With near 5, a far of 5 becomes 5.01 and a
        // far of 4.995 becomes 4.99.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < kProjectorMinimumGap)
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - kProjectorMinimumGap
                                                              : m_NearClipPlane + kProjectorMinimumGap;
    }
    else
    {
        // Near is raised first because far is then measured against the corrected value. Near -1
        // and far 0 end as 0.01 and 0.02.
        m_NearClipPlane = std::max(m_NearClipPlane, kProjectorMinimumGap);
        if (m_NearClipPlane + kProjectorMinimumGap > m_FarClipPlane)
            m_FarClipPlane = m_NearClipPlane + kProjectorMinimumGap;
    }
    // A zero here would leave the frustum without width or height, and the projection divides by
    // both. Negative values keep their sign.
    m_FieldOfView = ProjectorAwayFromZero(m_FieldOfView);
    m_AspectRatio = ProjectorAwayFromZero(m_AspectRatio);
    m_OrthographicSize = ProjectorAwayFromZero(m_OrthographicSize);
}

int Projector::GetRenderQueue() const
{
    Orvel::Material* material = m_Material;
    if (material == nullptr)
        return kProjectorQueueAfterOpaque;
    // A projection overlays surfaces that must already be drawn, so the plain opaque queue moves
    // to just behind the opaque range. Other queues, such as 2450 or 3000, are returned unchanged.
    const int queue = material->GetActualRenderQueue();
    return queue == kProjectorOpaqueQueue ? kProjectorQueueAfterOpaque : queue;
}

void Projector::AddToManager()
{
    if (gProjectorRenderableHooks.removeCameraRenderable == nullptr ||
        gProjectorRenderableHooks.addCameraRenderable == nullptr)
        return;
    // Removing first leaves a single entry after repeated calls and moves the projector when its
    // material's queue has changed.
    gProjectorRenderableHooks.removeCameraRenderable(*this);
    gProjectorRenderableHooks.addCameraRenderable(*this, GetRenderQueue());
}

void Projector::RemoveFromManager()
{
    if (gProjectorRenderableHooks.removeCameraRenderable != nullptr)
        gProjectorRenderableHooks.removeCameraRenderable(*this);
}

Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f projection;
    // The orthographic size is half the height. Size 10 with aspect 2 covers x from -20 to 20 and
    // y from -10 to 10.
    if (m_Orthographic)
        projection.SetOrtho(-m_AspectRatio * m_OrthographicSize, m_AspectRatio * m_OrthographicSize,
                            -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

Matrix4x4f Projector::WorldToLocalNoScale() const
{
    // Without a game object or transform the projector acts as if placed at the world origin.
    // Leaving out the scale keeps the frustum at the size its fields give, however the object is
    // scaled.
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
}

Matrix4x4f Projector::GetProjectorToPerspectiveMatrix() const
{
    // The projection expects points ahead at negative z, while the projector looks along its local
    // positive z, hence the flip between the two.
    return ProjectorProduct(ProjectorProduct(CalculateProjectionMatrix(), ProjectorScale(1.0f, 1.0f, -1.0f)),
                            WorldToLocalNoScale());
}

void Projector::SetupProjectorSettings(Orvel::Material* material, ProjectorRenderSettings& settings) const
{
    const Matrix4x4f W = WorldToLocalNoScale();
    const Matrix4x4f P = CalculateProjectionMatrix();
    const Matrix4x4f PZ = ProjectorProduct(P, ProjectorScale(1.0f, 1.0f, -1.0f));
    const Matrix4x4f M = ProjectorDepthToX();
    const float far = m_FarClipPlane;
    const float near = m_NearClipPlane;
    const float invDistance = 1.0f / far;
    const float invRange = 1.0f / (far - near);

    // Maps -1..1 to 0..1 after the divide. The half scale can act before the projection because
    // the frustum is symmetric, and the translation acts on clip coordinates, adding 0.5 x w. At
    // the right edge clip x equals w, so 0.5w + 0.5w over w gives 1; the left edge gives 0.
    settings.projectorMatrix = ProjectorProduct(
        ProjectorProduct(ProjectorTranslate(0.5f, 0.5f, 0.0f), PZ), ProjectorProduct(ProjectorScale(0.5f, 0.5f, 1.0f), W));
    // With far 100, a point at local depth 25 gets x = 0.25.
    settings.distanceMatrix = ProjectorProduct(M, ProjectorProduct(ProjectorScale(invDistance, invDistance, invDistance), W));
    // The shift by near has to happen before the scaling. With near 10 and far 110, depth 60
    // becomes 50 and then x = 0.5.
    settings.clipMatrix = ProjectorProduct(
        M, ProjectorProduct(ProjectorScale(invRange, invRange, invRange),
                            ProjectorProduct(ProjectorTranslate(-near, -near, -near), W)));
    settings.frustumMatrix = ProjectorProduct(PZ, W);
    settings.material = material;
    settings.subShaderIndex = 0;
    settings.passCount = material != nullptr ? ProjectorPassCount(*material) : 0;
}

void Projector::RenderRenderable(const ProjectorCameraView& view, ShaderPassContext& context)
{
    Orvel::Material* material = m_Material;
    if (material == nullptr || view.replacementShader)
        return;
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    // A projector without a game object counts as layer 0. The mask with 31 keeps the shift inside
    // 32 bits.
    const int layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    if ((view.cullingMask & (1u << ((unsigned)layer & 31u))) == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    // The draws below replace the device's object matrices, so both are saved here and put back
    // after the loop. Any new early return in between must restore them too.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    ProjectorRenderSettings settings;
    SetupProjectorSettings(material, settings);
    Plane planes[6];
    // The frustum matrix starts from world space, so the planes are in world space and can be
    // tested against the nodes' world boxes directly.
    ExtractProjectionPlanes(settings.frustumMatrix, planes);

    // The names are looked up once, on the first call that gets this far, and the slots are reused
    // by every projector.
    static const int projectorSlot = ProjectorMatrixSlot("_Projector");
    static const int distanceSlot = ProjectorMatrixSlot("_ProjectorDistance");
    static const int clipSlot = ProjectorMatrixSlot("_ProjectorClip");

    for (size_t i = 0; i < view.nodeCount; ++i)
    {
        const VisibleNode& node = view.nodes[i];
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || !IntersectAABBFrustumFull(node.transformInfo.worldAABB, planes))
            continue;
        // A set bit excludes the layer, the opposite of the camera's culling mask above. Layer 8
        // tests bit 0x100.
        if ((m_IgnoreLayers.m_Bits & (1u << ((unsigned)renderer->GetLayer() & 31u))) != 0)
            continue;
        // The matrices below are built from the renderer's own transform info, so stale data is
        // refreshed first. Clearing the flags spares the next projector the same work.
        if (renderer->m_TransformDirty || renderer->m_BoundsDirty)
        {
            renderer->UpdateTransformInfo();
            renderer->m_TransformDirty = false;
            renderer->m_BoundsDirty = false;
        }
        const TransformInfo& placement = renderer->m_TransformInfo;
        // Appending the world matrix on the right makes the three matrices accept object-space
        // vertices. They differ for each renderer, so they are written before its passes are set.
        SetProjectorMatrix(device, projectorSlot, ProjectorProduct(settings.projectorMatrix, placement.worldMatrix));
        SetProjectorMatrix(device, distanceSlot, ProjectorProduct(settings.distanceMatrix, placement.worldMatrix));
        SetProjectorMatrix(device, clipSlot, ProjectorProduct(settings.clipMatrix, placement.worldMatrix));
        SetupObjectMatrix(placement.worldMatrix, (int)placement.transformType);

        for (int pass = 0; pass < settings.passCount; ++pass)
        {
            // A pass that yields no channels is skipped, and the remaining passes are still tried.
            const ChannelAssigns* channels = material->SetPassSlow(pass, context, settings.subShaderIndex, true);
            if (channels == nullptr)
                continue;
            const int slots = renderer->GetMaterialCount();
            for (int slot = 0; slot < slots; ++slot)
            {
                // The test looks at the renderer's own material, though the draw uses the
                // projector's pass. Two passes over three slots make six draws, or four if one
                // slot opts out.
                if (SlotIgnoresProjectors(renderer->GetMaterial(slot)))
                    continue;
                renderer->Render(renderer->GetSubsetIndex(slot), *channels);
            }
        }
    }

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// The order of the calls is the stored layout, so fields can't be reordered freely. The alignment
// after the single bool pads the data before the next float.
template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", (TransferMetaFlags)0x800);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", (TransferMetaFlags)0x800);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", (TransferMetaFlags)0x800);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    // The material is stored before the layer mask.
    transfer.Transfer(m_Material, "m_Material", (TransferMetaFlags)0x800);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

IMPLEMENT_OBJECT_CLASS(Projector, Projector)
IMPLEMENT_OBJECT_SERIALIZE(Projector)
