// Where a camera renders (a render texture, the back buffer or explicit
// buffers), what a destroyed target does to it, copying one camera into
// another, the replacement shader, the HDR warnings and the image filters.

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// Keeps a camera's render target consistent with the render manager and with the surfaces behind
// it. SetTargetTexture, SetTargetBuffers, SetTargetBuffersScript and the destroyed-surface handler
// all end in SetTargetTextureBuffers, which drops requests that change nothing, stores the new
// target, refreshes an implicit aspect and registers an active camera again. A target is held as a
// texture instance ID plus surface handles and the textures that own them; explicit buffers use ID
// 0. The remaining methods copy camera settings, report HDR limits and pass image filters to the
// render loop.
bool IsRegisteredWithManager(const Camera& camera)
{
    const Orvel::GameObject* gameObject = camera.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive() && camera.GetEnabled();
}

// ID 0 and objects of another type both give null, which SetTargetBuffersScript reads as "this
// buffer belongs to the screen".
RenderTexture* RenderTextureOfID(int instanceID)
{
    return instanceID != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(instanceID)) : nullptr;
}
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle color, depth;
    if (texture != nullptr)
    {
        color = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
    }
    else
    {
        GfxDevice& device = GetGfxDevice();
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
    }
    // A single owner is passed as an array of one, matching the colour count of 1. The pointer is
    // copied into the camera during the call, so the address of a local is enough.
    RenderTexture* owner = texture;
    SetTargetTextureBuffers(texture, 1, &color, depth, &owner);
}

// Passes no texture, so the target ID becomes 0 and the link to any render textures lives in the
// owners array alone.
void Camera::SetTargetBuffers(int colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                              RenderTexture* const* textures)
{
    SetTargetTextureBuffers(nullptr, colorCount, colors, depth, textures);
}

void Camera::SetTargetTextureBuffers(RenderTexture* texture, int colorCount, const RenderSurfaceHandle* colors,
                                     RenderSurfaceHandle depth, RenderTexture* const* textures)
{
    // A count of -2 becomes 0 and one above kMaxColorBuffers becomes kMaxColorBuffers. The loops
    // below read colors and textures only under this count, so the caller's arrays need that many
    // entries and no more.
    const int count = std::min(std::max(colorCount, 0), (int)kMaxColorBuffers);
    const int textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // The same texture counts as no change without a look at its surfaces. Back buffer and
    // explicit targets all share ID 0, so for them the count, depth and colour surfaces decide:
    // going from one colour buffer to two keeps ID 0 but still goes through.
    if (m_TargetTexture.instanceID == textureID)
    {
        if (texture != nullptr)
            return;
        bool unchanged = count == m_TargetColorBufferCount && depth.object == m_TargetDepthBuffer.object;
        for (int i = 0; unchanged && i < count; ++i)
            unchanged = colors[i].object == m_TargetColorBuffer[i].object;
        if (unchanged)
            return;
    }

    RenderManager& manager = GetRenderManager();
    // Both flags describe the old state and must be read before the fields are overwritten and the
    // camera is removed from the manager.
    const bool wasCurrent = manager.GetCurrentCameraID() == GetInstanceID();
    const bool hadTarget = GetTargetTexture() != nullptr || m_TargetBuffersOriginatingRT[0] != nullptr;

    m_TargetTexture.instanceID = textureID;
    // Runs over all slots, not just count, so handles and owners left from a larger previous
    // target are cleared.
    for (int i = 0; i < kMaxColorBuffers; ++i)
    {
        m_TargetColorBuffer[i] = i < count ? colors[i] : RenderSurfaceHandle();
        m_TargetBuffersOriginatingRT[i] = i < count && textures != nullptr ? textures[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;

    // Must follow the stores above, so that the aspect is worked out for the new target and not
    // the old one.
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();

    if (IsRegisteredWithManager(*this))
    {
        // Removing and adding makes the manager take the camera in again under its new target.
        // Cameras that are disabled or on an inactive object are skipped, since adding them here
        // would register a camera that should not be.
        manager.RemoveCamera(this);
        manager.AddCamera(this);
        const bool hasTarget = texture != nullptr || m_TargetBuffersOriginatingRT[0] != nullptr;
        // The camera becomes current again only when it was current and moves from one render
        // texture to another. Moving from a texture to the back buffer leaves hasTarget false, so
        // the manager's own choice stands. For explicit buffers, an owner in slot 0 counts as a
        // texture target.
        if (wasCurrent && hadTarget && hasTarget)
            manager.SetCurrentCamera(this);
    }
}

void Camera::SetTargetBuffersScript(int colorCount, const ScriptingRenderBuffer* colors,
                                    const ScriptingRenderBuffer* depth)
{
    // The script binding's own check, kept here until the camera bindings call in.
    if (colorCount < 1 || colorCount > kMaxColorBuffers || colors == nullptr || depth == nullptr)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    const int count = colorCount;
    GfxDevice& device = GetGfxDevice();
    RenderSurfaceHandle handles[kMaxColorBuffers];
    RenderTexture* owners[kMaxColorBuffers] = {};
    bool screen[kMaxColorBuffers] = {};
    for (int i = 0; i < count; ++i)
    {
        // A null buffer pointer stands for the back buffer, for colour here and for depth below.
        handles[i] = colors[i].m_BufferPtr != nullptr ? RenderSurfaceHandle(colors[i].m_BufferPtr)
                                                      : device.GetBackBufferColorSurface();
        owners[i] = RenderTextureOfID(colors[i].m_RenderTextureInstanceID);
        // Screen or texture is decided by the owner lookup, not by the buffer pointer.
        screen[i] = owners[i] == nullptr;
    }
    const RenderSurfaceHandle depthHandle =
        depth->m_BufferPtr != nullptr ? RenderSurfaceHandle(depth->m_BufferPtr) : device.GetBackBufferDepthSurface();
    const bool depthScreen = RenderTextureOfID(depth->m_RenderTextureInstanceID) == nullptr;

    // Comparing with slot 0 is enough to prove that all slots agree. With flags false, false, true
    // the loop stops at slot 2 and the old target stays in place.
    for (int i = 1; i < count; ++i)
    {
        if (screen[i] != screen[0])
        {
            ErrorString("You're trying to mix color buffers from RenderTexture and from screen.");
            return;
        }
    }
    if (screen[0] != depthScreen)
    {
        ErrorString("You're trying to mix color and depth buffers from RenderTexture and from screen.");
        return;
    }
    const RenderSurfaceBase* first = handles[0].object;
    // Handles may have no surface object. Two empty ones count as equal and one empty against one
    // real as different, so neither case reads through a null pointer.
    auto sameSize = [first](const RenderSurfaceBase* other) {
        if (first == nullptr || other == nullptr)
            return first == other;
        return first->width == other->width && first->height == other->height;
    };
    // Depth and the further colour buffers are measured against colour slot 0: a 1024x1024 colour
    // buffer with a 512x512 depth buffer is refused. All checks come before the call that stores
    // the target, so a refused request changes nothing on the camera.
    bool sizesMatch = sameSize(depthHandle.object);
    for (int i = 1; i < count; ++i)
        sizesMatch = sizesMatch && sameSize(handles[i].object);
    if (!sizesMatch)
    {
        ErrorString("Camera.SetTargetBuffers can only accept RenderBuffers with same size.");
        return;
    }
    SetTargetTextureBuffers(nullptr, count, handles, depthHandle, owners);
}

void Camera::OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture)
{
    const bool isTarget = texture != nullptr && texture->GetInstanceID() == m_TargetTexture.instanceID;
    // A persistent texture stays assigned: its ID is kept and just the surface handles are
    // dropped, without an error or a new registration.
    if (isTarget && texture->IsPersistent())
    {
        m_TargetColorBuffer[0] = RenderSurfaceHandle();
        m_TargetDepthBuffer = RenderSurfaceHandle();
        m_TargetColorBufferCount = 1;
        return;
    }
    // The null test matters because a null surface would otherwise equal the object of an empty
    // handle and throw the camera off its target.
    if (isTarget || (surface != nullptr && (surface == m_TargetColorBuffer[0].object ||
                                            surface == m_TargetDepthBuffer.object)))
    {
        GfxDevice& device = GetGfxDevice();
        RenderSurfaceHandle color = device.GetBackBufferColorSurface();
        // Passing no owners clears the owner slots too, so the camera keeps no pointer to the
        // texture being released.
        SetTargetTextureBuffers(nullptr, 1, &color, device.GetBackBufferDepthSurface(), nullptr);
        ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", GetInstanceID());
    }
}

void Camera::CopyFrom(const Camera& other)
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    const Orvel::GameObject* otherObject = other.GetGameObjectPtr();
    // If either camera lacks a game object, the transform and layer are left alone but the camera
    // settings below are still copied.
    if (gameObject != nullptr && otherObject != nullptr)
    {
        Transform& transform = gameObject->GetComponentTransform();
        const Transform& source = otherObject->GetComponentTransform();
        transform.SetLocalScale(source.GetLocalScale());
        transform.SetPosition(source.GetPosition());
        // Position and rotation are copied through the setters without "Local", while scale is
        // copied as local scale, so under differently scaled parents the final size can differ.
        transform.SetRotation(NormalizeSafe(source.GetRotation()));
        gameObject->SetLayer(otherObject->GetLayer());
    }
    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_EventMask = other.m_EventMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCameraMatrix = other.m_WorldToCameraMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldToClipMatrix = other.m_WorldToClipMatrix;
    // The dirty flags travel with the cached matrices, so a matrix that was out of date in the
    // source is still marked for rebuilding here.
    m_DirtyWorldToCameraMatrix = other.m_DirtyWorldToCameraMatrix;
    m_DirtyProjectionMatrix = other.m_DirtyProjectionMatrix;
    m_DirtyWorldToClipMatrix = other.m_DirtyWorldToClipMatrix;
    m_ImplicitWorldToCameraMatrix = other.m_ImplicitWorldToCameraMatrix;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_ImplicitFieldOfView = other.m_ImplicitFieldOfView;
    m_Orthographic = other.m_Orthographic;
    // ID, count and handles describe one target together, and SetTargetTextureBuffers compares
    // them to detect a change, so they are copied as a set.
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_TargetColorBufferCount = other.m_TargetColorBufferCount;
    for (int i = 0; i < kMaxColorBuffers; ++i)
    {
        m_TargetColorBuffer[i] = other.m_TargetColorBuffer[i];
        m_TargetBuffersOriginatingRT[i] = other.m_TargetBuffersOriginatingRT[i];
    }
    m_TargetDepthBuffer = other.m_TargetDepthBuffer;
    m_ReplacementShaderID = other.m_ReplacementShaderID;
    m_ReplacementTag = other.m_ReplacementTag;
    m_ReplacementTagString = other.m_ReplacementTagString;
    m_DepthTextureMode = other.m_DepthTextureMode;
    m_ClearStencilAfterLightingPass = other.m_ClearStencilAfterLightingPass;
    m_StereoSeparation = other.m_StereoSeparation;
    m_StereoConvergence = other.m_StereoConvergence;
    m_StereoMirrorMode = other.m_StereoMirrorMode;
    m_TargetDisplay = other.m_TargetDisplay;
    m_TargetEye = other.m_TargetEye;
    m_RenderingPath = other.m_RenderingPath;
    std::copy(other.m_LayerCullDistances, other.m_LayerCullDistances + 32, m_LayerCullDistances);
    m_OpaqueSortMode = other.m_OpaqueSortMode;
    m_TransparencySortMode = other.m_TransparencySortMode;
    m_LayerCullSpherical = other.m_LayerCullSpherical;
    m_OcclusionCulling = other.m_OcclusionCulling;
    m_ImplicitProjectionMatrix = other.m_ImplicitProjectionMatrix;
    m_CameraType = other.m_CameraType;
}

void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    // Holds the shader by instance ID, not by pointer; 0 means no replacement shader.
    m_ReplacementShaderID = shader != nullptr ? shader->GetInstanceID() : 0;
    m_ReplacementTagString = tag != nullptr ? tag : "";
}

// The three checks are independent and their texts are collected in order. The first needs path 1
// and the third path 3, so at most two can appear together. An empty list means none of the checks
// applied.
std::vector<std::string> Camera::GetHDRWarnings() const
{
    std::vector<std::string> warnings;
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings, antialiasing counts as off and the first warning cannot appear.
    const int antiAliasing = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    const int path = CalculateRenderingPath();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (antiAliasing > 0 && path == 1)
        warnings.push_back("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                           "will render without HDR buffers. Disable Antialiasing in the Quality settings if you want "
                           "to use HDR.");
    if (!caps.supportsRenderTextureFormat[GetGfxDevice().GetDefaultHDRRTFormat()])
        warnings.push_back(
            "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.");
    if (path == 3 && !caps.hasMixedBitDepthMRT)
        warnings.push_back("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, "
                           "which are not available on this platform. This camera will render without HDR buffers.");
    return warnings;
}

void Camera::SetTargetDisplay(int display)
{
    m_TargetDisplay = display;
    // An aspect that was set explicitly is kept when the display changes.
    if (m_ImplicitAspect)
        RecomputeImplicitAspect();
}

void Camera::ResetFieldOfView()
{
    m_FieldOfView = 60.0f;
    m_ImplicitFieldOfView = true;
    // The world-to-clip matrix is built from the projection, so both must be marked or culling
    // could go on with the old field of view.
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = true;
}

// Filters are stored with the render loop, not in the camera's own fields, so m_RenderLoop must
// exist before this or RemoveImageFilter is called. CopyFrom does not carry them over.
void Camera::AddImageFilter(const ImageFilter& filter)
{
    GetRenderLoopImageFilters(*m_RenderLoop).AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    GetRenderLoopImageFilters(*m_RenderLoop).RemoveImageFilter(filter);
}
