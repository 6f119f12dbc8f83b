#pragma once

// A component that projects a material onto the renderers inside its frustum
// (class 119), like a slide projector: each camera render draws every visible
// renderer that the frustum touches once more with the projector's material,
// with three built-in matrices ("_Projector", "_ProjectorDistance",
// "_ProjectorClip") that map the renderer's vertices into the projector's
// texture space and depth range.
//
// The render manager and the cull results belong to the rendering area, which
// sits above lighting: the rendering area installs gProjectorRenderableHooks
// (Runtime/Rendering/ProjectorRenderable.cpp), keeps one camera renderable per
// added projector and hands each render's visible nodes to RenderRenderable.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

struct ShaderPassContext;
struct VisibleNode;
class Projector;
namespace Orvel
{
class Material;
}

/// What one camera render hands a projector: the camera's visible nodes in
/// their order, whether it renders with a replacement shader, and the culling
/// mask of the camera being rendered.
struct ProjectorCameraView
{
    const VisibleNode* nodes = nullptr;
    size_t nodeCount = 0;
    bool replacementShader = false;
    uint32_t cullingMask = 0;
};

/// The render manager's side of a projector, installed by the rendering area.
/// Without them a projector is never added and draws only when called directly.
struct ProjectorRenderableHooks
{
    /// Adds the projector's camera renderable at queue.
    void (*addCameraRenderable)(Projector& projector, int queue);
    /// Removes every entry of the projector's camera renderable (none: nothing).
    void (*removeCameraRenderable)(Projector& projector);
};
extern ProjectorRenderableHooks gProjectorRenderableHooks;

/// The matrices and pass data of one camera render.
struct ProjectorRenderSettings
{
    Matrix4x4f projectorMatrix; ///< world to texture space (0 to 1 over the frustum after the divide)
    Matrix4x4f distanceMatrix;  ///< world to x = local z / far
    Matrix4x4f clipMatrix;      ///< world to x = (local z - near) / (far - near)
    Matrix4x4f frustumMatrix;   ///< world to the projector's clip space (culling)
    Orvel::Material* material = nullptr;
    int32_t subShaderIndex = 0;
    int32_t passCount = 0;
};

class Projector : public Behaviour
{
    DECLARE_OBJECT_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    Projector(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Projector() override;

    /// Reads the older names "m_IsOrthoGraphic" and "m_OrthoGraphicSize".
    static void InitializeClass();
    static void CleanupClass() {}

    /// The defaults of a new projector; the material stays.
    void Reset() override;
    /// Keeps the frustum usable: near and far apart, no zero sizes or angles.
    void CheckConsistency() override;
    /// Re-adds the camera renderable at the queue of the current material.
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Draws the projection over the view's renderers (nothing without a material,
    /// with a replacement shader or when the camera does not render the projector's layer).
    void RenderRenderable(const ProjectorCameraView& view, ShaderPassContext& context);

    /// The projection P: orthographic or perspective from the frustum fields.
    Matrix4x4f CalculateProjectionMatrix() const;
    /// P x scale (1, 1, -1) x world to local without scale.
    Matrix4x4f GetProjectorToPerspectiveMatrix() const;
    /// Fills the settings of one render from the transform, the fields and material.
    void SetupProjectorSettings(Orvel::Material* material, ProjectorRenderSettings& settings) const;
    /// The queue AddToManager adds at: 2501 for no material or a queue-2000 material, else its queue.
    int GetRenderQueue() const;

    float m_NearClipPlane;
    float m_FarClipPlane;
    float m_FieldOfView;
    float m_AspectRatio;
    bool m_Orthographic;
    float m_OrthographicSize;
    BitField m_IgnoreLayers;
    PPtr<Orvel::Material> m_Material;

private:
    Matrix4x4f WorldToLocalNoScale() const;
};
