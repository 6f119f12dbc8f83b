/*
 * Captures reflection probes through the one camera that the probes manager holds: each render
 * function configures that shared camera and then draws with it at once. A cube capture looks out
 * from the probe's position in perspective, while a quad capture looks orthographically along the
 * probe's negative Z axis. Camera state persists between captures, so both functions set the
 * projection, rotation and aspect they rely on. Shadow distance and sun suppression live outside
 * the camera, so scope objects change them before the render and put them back afterwards.
 */
#include "Runtime/Rendering/ReflectionProbeCapture.h"

#include <algorithm>

#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeRendering.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/Skybox.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kProbeHideFlags = 61;
// The six low bits, one for each cube face.
constexpr int kAllFaces = 63;

/// Background colour channels quantised to 8 bits (above 1 gives 1, below 0 gives 0); alpha 1.
ColorRGBAf CaptureBackground(const ColorRGBAf& color)
{
    // With 0 as its first argument std::max also turns NaN into 0, which keeps the integer cast
    // below defined.
    const auto channel = [](float c) {
        c = std::max(0.0f, c);
        if (c > 1.0f)
            return 1.0f;
        // Adding 0.5 rounds to the nearest step: 0.5 becomes 128 and returns as 128/255, about
        // 0.502. The input is at most 1 here, so the product stays within 0 to 255 and the modulo
        // leaves it unchanged.
        const int q = ((int)(c * 255.0f + 0.5f)) % 256;
        return (float)q / 255.0f;
    };
    return ColorRGBAf(channel(color.r), channel(color.g), channel(color.b), 1.0f);
}

/// Sets the probe's shadow distance for the capture and gives the previous one back.
class TemporaryShadowDistance
{
public:
    explicit TemporaryShadowDistance(float distance) : m_Settings(GetQualitySettingsPtr())
    {
        // Without quality settings both the constructor and the destructor leave everything alone.
        if (m_Settings == nullptr)
            return;
        m_Saved = m_Settings->GetCurrent().shadowDistance;
        m_Settings->SetShadowDistanceTemporarily(distance);
    }
    ~TemporaryShadowDistance()
    {
        if (m_Settings != nullptr)
            m_Settings->SetShadowDistanceTemporarily(m_Saved);
    }
    // A copy would write the saved distance back a second time, possibly while a capture still
    // needs the override.
    TemporaryShadowDistance(const TemporaryShadowDistance&) = delete;
    TemporaryShadowDistance& operator=(const TemporaryShadowDistance&) = delete;

private:
    QualitySettings* m_Settings;
    float m_Saved = 0.0f;
};

// Covers what cube and quad captures have in common; projection, aspect and occlusion culling are
// left to the callers.
void ApplyProbeCameraSettings(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetNear(probe.GetNearClip());
    camera.SetFar(probe.GetFarClip());
    camera.SetClearFlags((int)probe.GetClearFlags());
    camera.SetBackgroundColor(CaptureBackground(probe.GetBackgroundColor()));
    camera.SetCullingMask(probe.GetCullingMask());
}

/// Raises the skybox's sun suppression for the life of the object.
struct SunSuppression
{
    // A counter instead of a flag lets suppressions nest: the inner one ending takes 2 back to 1,
    // not to 0.
    SunSuppression() { ++Skybox::m_DisableSun; }
    ~SunSuppression() { --Skybox::m_DisableSun; }
    SunSuppression(const SunSuppression&) = delete;
    SunSuppression& operator=(const SunSuppression&) = delete;
};
} // namespace

namespace ReflectionProbeCapture
{
Camera* CreateCamera()
{
    Orvel::GameObject& go =
        CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeHideFlags, "Camera", nullptr);
    Camera* camera = go.QueryComponent<Camera>();
    if (camera != nullptr)
        camera->SetEnabled(false);
    return camera;
}

void RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask, bool useOcclusionCulling)
{
    if (target == nullptr)
        return;
    // The first argument is true only for mask 63, because a partial capture leaves the other
    // faces' contents in use.
    target->DiscardContents(faceMask == kAllFaces, true);
    ReflectionProbes* probes = GetReflectionProbes();
    Camera* camera = probes != nullptr ? probes->GetCamera() : nullptr;
    if (camera == nullptr)
        return;
    Transform& cameraTransform = camera->GetGameObject().GetComponentTransform();
    // RenderQuad rotates this same camera and makes it orthographic, so both settings are reset
    // before a cube render.
    cameraTransform.SetRotation(Quaternionf::identity());
    camera->SetOrthographic(false);

    SunSuppression sun;
    if (probe != nullptr)
    {
        cameraTransform.SetPosition(probe->GetGameObject().GetComponentTransform().GetPosition());
        // Must stay in scope until the render call below has returned.
        TemporaryShadowDistance shadows(probe->GetShadowDistance());
        ApplyProbeCameraSettings(*camera, *probe);
        camera->SetAspect(1.0f);
        camera->SetUseOcclusionCulling(useOcclusionCulling);
        camera->StandaloneRenderToCubemap(target, faceMask, nullptr, nullptr);
    }
    else
    {
        cameraTransform.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        camera->SetClearFlags(1);
        camera->SetAspect(1.0f);
        camera->StandaloneRenderToCubemap(target, faceMask, &PostProcessCullResultsForSkyboxProbes, nullptr);
    }
}

void RenderQuad(ReflectionProbe& probe, RenderTexture* target, int, bool useOcclusionCulling)
{
    ReflectionProbes* probes = GetReflectionProbes();
    Camera* camera = probes != nullptr ? probes->GetCamera() : nullptr;
    if (camera == nullptr)
        return;
    const Transform& probeTransform = probe.GetGameObject().GetComponentTransform();
    const Matrix4x4f matrix = probeTransform.GetLocalToWorldMatrixNoScale();
    const Vector3f scale = probeTransform.GetWorldScaleLossy();
    // The floor of 0.01 keeps zero or negative scales out of the size and out of the division for
    // the aspect.
    const float sx = std::max(0.01f, scale.x);
    const float sy = std::max(0.01f, scale.y);

    const Vector3f axisY = matrix.GetColumn3(1);
    const Vector3f axisZ = matrix.GetColumn3(2);
    Transform& cameraTransform = camera->GetGameObject().GetComponentTransform();
    // The camera looks back along -axisZ from near-clip distance, so its near plane passes through
    // the probe's position. With a near clip of 0.3 it sits 0.3 along axisZ.
    cameraTransform.SetPosition(matrix.GetPosition() + axisZ * probe.GetNearClip());
    Quaternionf rotation = Quaternionf::identity();
    LookRotationToQuaternion(-axisZ, -axisY, &rotation);
    cameraTransform.SetRotation(rotation);

    TemporaryShadowDistance shadows(probe.GetShadowDistance());
    ApplyProbeCameraSettings(*camera, probe);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(sy);
    // Size times aspect gives back sx: a scale of 4 by 2 sets size 2 and aspect 2.
    camera->SetAspect(sx / sy);
    camera->SetUseOcclusionCulling(useOcclusionCulling);
    camera->SetTargetTexture(target);
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
}
} // namespace ReflectionProbeCapture
