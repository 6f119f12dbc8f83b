// The imposter atlas of a terrain's mesh trees.

#include "Runtime/Terrain/ImposterRenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const int kImposterHideFlags = 61;
const float kImposterRefreshAngle = 0.0017453292f;
const float kImposterTwoPi = 6.2831855f;
const float kImposterPi = 3.1415927f;
const float kImposterRadToDeg = 57.295776f;

/// min(aspect, 1); an aspect that is not a number, or negative, takes no room.
float ImposterShareOf(const TreeDatabase::Prototype& prototype)
{
    const float aspect = prototype.treeAspectRatio;
    // Written as a negated test so that a value that is not a number also ends here.
    if (!(aspect > 0.0f))
        return 0.0f;
    return std::min(aspect, 1.0f);
}

// Brings a difference of angles in radians into the range above -pi up to pi. Going from 359.98 to
// 0.02 degrees is a difference of -359.96, which becomes 0.04 and not almost a full turn.
float WrapImposterAngle(float d)
{
    d = d - std::floor(d / kImposterTwoPi) * kImposterTwoPi;
    if (d > kImposterPi)
        d -= kImposterTwoPi;
    return d;
}

bool ImposterAngleKept(float previous, float current)
{
    // The constructor stores infinity as the angles, so the first update always redraws.
    return std::isfinite(previous) && std::fabs(WrapImposterAngle(current - previous)) < kImposterRefreshAngle;
}
}

// Each prototype asks for its share of 256 texels plus one. Three with aspect 0.5 need 3 * 129 =
// 387, which is 131 above 256 and 125 below 512, so the width is 512. An empty list gives 1, and
// large sums stop at 2048.
int ImposterRenderTexture::CalculateTextureWidth(const std::vector<TreeDatabase::Prototype>& prototypes)
{
    float total = 0.0f;
    for (const TreeDatabase::Prototype& prototype : prototypes)
        total += ImposterShareOf(prototype) * (float)kTextureHeight + 1.0f;
    const double w = std::floor((double)total + 0.5);
    int lower = 1;
    while (lower * 2 <= w && lower < kMaxTextureWidth)
        lower *= 2;
    if (lower >= kMaxTextureWidth)
        return kMaxTextureWidth;
    const int upper = lower * 2;
    // The nearer power of two; the larger one on a tie.
    return (w - lower < upper - w) ? lower : upper;
}

// Without render texture support the areas stay empty and camera and texture null, which turns
// UpdateImposters into a no-op. The database is only pointed to, so it must outlive this object.
ImposterRenderTexture::ImposterRenderTexture(const TreeDatabase& database)
    : m_Database(&database), m_Camera(nullptr), m_Texture(nullptr), m_Supported(GetGraphicsCaps().hasRenderToTexture),
      m_AngleX(std::numeric_limits<float>::infinity()), m_AngleY(std::numeric_limits<float>::infinity())
{
    DebugAssertMainThread();
    m_CameraMatrix.SetIdentity();
    if (!m_Supported)
        return;
    const std::vector<TreeDatabase::Prototype>& prototypes = database.GetPrototypes();
    m_Areas.resize(prototypes.size());
    float total = 0.0f;
    for (const TreeDatabase::Prototype& prototype : prototypes)
        total += ImposterShareOf(prototype) * (float)kTextureHeight + 1.0f;
    const int width = CalculateTextureWidth(prototypes);
    float sum = 0.0f;
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        // Shares are fractions of the atlas width. Two prototypes of aspect 1 give a total of 514
        // and a width of 512: each share is 256 / 514 = 0.498, and the areas start at about 0.002
        // and 0.5, each narrowed by two texels.
        const float share = total > 0.0f ? ImposterShareOf(prototypes[i]) * (float)kTextureHeight / total : 0.0f;
        // More prototypes than the atlas has texels for: no room left inside the gutters.
        const float inner = std::max(share - 2.0f / (float)width, 0.0f);
        m_Areas[i] = Rectf(1.0f / (float)width + sum, 0.0f, inner, 1.0f);
        sum += share;
    }

    m_Texture = new (kMemBaseObject, 16, __FILE__, __LINE__) RenderTexture(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(m_Texture);
    m_Texture->Reset();
    m_Texture->SetHideFlags(kImposterHideFlags);
    m_Texture->SetName("Tree Imposter Texture");
    m_Texture->SetWidth(width);
    m_Texture->SetHeight(kTextureHeight);
    m_Texture->SetColorFormat((RenderTextureFormat)0);
    m_Texture->SetDepthFormat((DepthBufferFormat)1);
    m_Texture->SetMipMap(true);
    m_Texture->SetMipMapBias(-1.0f);
    m_Texture->SetSRGBReadWrite(false);
    m_Texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);

    Orvel::GameObject& go = CreateGameObjectWithHideFlags("Imposter Camera", true, kImposterHideFlags, "Camera", nullptr);
    m_Camera = go.QueryComponent<Camera>();
    m_Camera->SetTargetTexture(m_Texture);
    m_Camera->SetClearFlags(2);
    // Alpha 0 in the background marks the texels that no tree covers.
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // The camera is disabled and its mask is empty, so it draws no scene objects; UpdateImposters
    // drives it by hand.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

ImposterRenderTexture::~ImposterRenderTexture()
{
    // The camera goes first because it still targets the texture.
    if (m_Camera != nullptr)
        DestroyObjectHighLevel(m_Camera->GetGameObjectPtr());
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
}

void ImposterRenderTexture::UpdateImposters(const Camera& camera)
{
    DebugAssertMainThread();
    if (m_Camera == nullptr || m_Texture == nullptr)
        return;
    const Vector3f euler = QuaternionToEuler(camera.GetGameObject().GetComponentTransform().GetRotation(), math::kOrderZXY);
    // The stored angles are those of the last redraw, so slow turns add up: steps of 0.04 degrees
    // redraw on the third, at 0.12. A texture that is no longer created is redrawn even if the
    // angles match.
    if (m_Texture->IsCreated() && ImposterAngleKept(m_AngleX, euler.x) && ImposterAngleKept(m_AngleY, euler.y))
        return;

    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_AngleX = euler.x;
    m_AngleY = euler.y;
    Transform& transform = m_Camera->GetGameObject().GetComponentTransform();
    // Roll is dropped, so the trees stay upright in the atlas when the viewing camera tilts
    // sideways.
    transform.SetLocalEulerAngles(Vector3f(euler.x * kImposterRadToDeg, euler.y * kImposterRadToDeg, 0.0f),
                                  math::kOrderZXY);
    m_CameraMatrix = m_Camera->GetCameraToWorldMatrix();

    RenderManager& manager = GetRenderManager();
    Camera* previous = manager.GetCurrentCameraPtr();
    ShaderPassContext& context = *g_SharedPassContext;
    // UpdateImposter leaves the camera with the last prototype's rectangle and its own clear
    // flags. Both are reset here so that the clear covers the whole atlas, gutters included.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(2);
    manager.SetCurrentCamera(m_Camera);
    m_Camera->SetupRender(context, 2);
    m_Camera->ClearNoSkybox(false);
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        settings->SetupAmbient();

    const std::vector<TreeDatabase::Prototype>& prototypes = m_Database->GetPrototypes();
    // The areas were laid out in the constructor; prototypes added to the database since then have
    // none and are not drawn.
    for (size_t i = 0; i < prototypes.size() && i < m_Areas.size(); ++i)
        UpdateImposter(m_Areas[i], prototypes[i]);

    // The camera that was rendering is made current again and its state set up anew, since the
    // atlas pass replaced it.
    manager.SetCurrentCamera(previous);
    if (previous != nullptr)
        previous->StandaloneSetup(context);
}

// Relies on UpdateImposters having set the camera's rotation and cleared the atlas. A prototype
// without materials or mesh leaves its rectangle at the background.
void ImposterRenderTexture::UpdateImposter(const Rectf& area, const TreeDatabase::Prototype& prototype)
{
    if (prototype.imposterMaterials.empty() || m_Camera == nullptr)
        return;
    PPtr<Mesh> meshReference;
    meshReference.SetInstanceID(prototype.mesh);
    Mesh* mesh = meshReference;
    if (mesh == nullptr)
        return;
    const float H = prototype.treeHeight;
    const float T = prototype.treeVisibleHeight;
    const float W = prototype.treeWidth;
    Transform& transform = m_Camera->GetGameObject().GetComponentTransform();
    // The camera is aimed at the middle of the tree and then moved back along its own forward
    // axis, the third matrix column. With H = 12, T = 10 and W = 6 the middle is at height 4 and
    // the camera stands 36 units away.
    transform.SetPosition(Vector3f(0.0f, T - H * 0.5f, 0.0f));
    const Matrix4x4f placed = transform.GetLocalToWorldMatrix();
    const Vector3f forward(placed.Get(0, 2), placed.Get(1, 2), placed.Get(2, 2));
    transform.SetPosition(Vector3f(0.0f, T - H * 0.5f, 0.0f) - forward * (2.0f * (H + W)));

    m_Camera->SetClearFlags(4);
    m_Camera->SetNormalizedViewportRect(area);
    m_Camera->SetAspect(ImposterShareOf(prototype));
    // The orthographic size is half the height of the view, so the larger dimension decides: W = 8
    // and H = 4 give 4, and a tree wider than tall still fits a square area.
    m_Camera->SetOrthographicSize(std::max(W, H) * 0.5f);
    ShaderPassContext& context = *g_SharedPassContext;
    // Run again for each prototype so that the new rectangle, aspect and size take effect before
    // drawing.
    m_Camera->SetupRender(context, 2);

    for (size_t j = 0; j < prototype.imposterMaterials.size(); ++j)
    {
        Orvel::Material* material = prototype.imposterMaterials[j];
        // An empty slot is skipped without shifting the rest: the material's own index j is what
        // goes to DrawMesh.
        if (material == nullptr)
            continue;
        const int passes = material->GetPassCount();
        for (int pass = 0; pass < passes; ++pass)
        {
            if (!CheckShouldRenderPass(pass, *material))
                continue;
            if (const ChannelAssigns* channels = material->SetPassSlow(pass, context))
                DrawUtil::DrawMesh(*channels, *mesh, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                   (int)j);
        }
    }
}

void ImposterRenderTexture::GetBillboardParams(float& a, float& b) const
{
    // Before the first refresh the pitch counts as level.
    float p = std::isfinite(m_AngleX) ? m_AngleX * kImposterRadToDeg : 0.0f;
    // Brings upward pitches stored as large angles back below zero: 330 degrees becomes -30.
    if (p > 90.0f)
        p -= 360.0f;
    a = 1.0f - std::cos(p / kImposterRadToDeg);
    const float magnitude = std::fabs(p);
    float t = 0.0f;
    // b rises smoothly from 40 to 90 degrees of pitch in either direction and never falls below
    // 0.1. At 65 degrees s is 0.5, so b is 0.5 while a is about 0.58; at 40 or less b is 0.1.
    if (!(magnitude < 40.0f))
    {
        const float s = std::min(std::max((magnitude - 40.0f) / 50.0f, 0.0f), 1.0f);
        t = s * s * (3.0f - 2.0f * s);
    }
    b = t > 0.1f ? t : 0.1f;
}
