#pragma once

// The skybox component (class 45): a camera's game object may carry its own
// skybox material that replaces the scene's for that camera.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

namespace Orvel
{
class Material;
}

class Camera;
class GfxDevice;

/// What the skybox is drawn with of the camera it surrounds; the rendering area
/// fills it from the camera (Camera::GetSkyboxCameraView).
struct SkyboxCameraView
{
    /// The position of the camera's game object; the origin without a transform.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    bool orthographic = false;
    bool stereoEnabled = false;
    /// The camera's skybox projection for a near plane of nearClip * 0.01; filled
    /// only for a perspective camera without stereo, the one case that reads it.
    Matrix4x4f skyboxProjection;
};

class Skybox : public Behaviour
{
    DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Skybox(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Skybox() override;

    /// The skybox takes part in no behaviour manager.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    /// Stores the material's instance ID (0 for null).
    void SetMaterial(Orvel::Material* material);
    /// The custom material resolved, or null.
    Orvel::Material* GetMaterial() const;

    /// Draws the material around the camera at an infinite distance (nothing for null): a
    /// six-pass unlit material face by face, any other as the sphere. The device's world,
    /// view and projection matrices are as before afterwards.
    static void RenderSkybox(Orvel::Material* material, const SkyboxCameraView& camera);
    /// Face face (0 to 5) of the six-face buffer with pass face of the material.
    static void RenderSingleFace(Orvel::Material* material, int face);
    /// The sphere once per normal "ALWAYS", "VERTEX" or "FORWARDBASE" pass.
    static void RenderAllFaces(Orvel::Material* material);
    /// The sun's direction and colour (black while m_DisableSun is raised), no vertex
    /// lights and zero SH for the skybox shader. The camera is not consulted.
    static void SetupSun(const Camera& camera, GfxDevice& device);
    static void SetupSun(GfxDevice& device);

    /// While non-zero the skybox sun colour is black (reflection-probe rendering raises it).
    static int m_DisableSun;

private:
    PPtr<Orvel::Material> m_CustomSkybox;
};
