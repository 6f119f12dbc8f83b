#pragma once

// The camera's parameter records: what a render and a cull take from the
// camera or its caller, the render flags and the clear mask bits. Culling,
// lights, reflection probes and the render loops pass these around.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Shader;

/// A reference to a render texture by instance ID, stored as "PPtr<RenderTexture>".
struct RenderTextureReference
{
    int instanceID = 0;
};

enum StereoscopicEye : int32_t
{
    kStereoscopicEyeLeft = 0,
    kStereoscopicEyeRight = 1
};

/// The render flags passed through a camera render.
enum CameraRenderFlags
{
    kRenderFlagStandalone = 1,           ///< the after-render steps run for a disabled camera too
    kRenderFlagSetRenderTarget = 2,      ///< bind the target and set the viewport
    kRenderFlagPrepareImageFilters = 4,  ///< prepare the image filters for the render
    kRenderFlagDontRestoreRenderState = 8, ///< a stand-alone render neither stores nor restores the render state
    kRenderFlagRenderToFinalTarget = 16, ///< draw into the image filters' final target
    kRenderFlagExplicitShaderReplace = 32, ///< a replacement shader: no pre/post-render messages, no GUI layer
    kRenderFlagKeepIntermediateRenderers = 64, ///< the camera's intermediate renderers survive the render
    kRenderFlagDontCopyTarget = 128      ///< do not copy the target texture into the filters' first target
};
enum { kRenderFlagUseFinalTarget = kRenderFlagRenderToFinalTarget, kRenderFlagNoTargetCopy = kRenderFlagDontCopyTarget };

/// What a render takes from the camera.
struct CameraRenderingParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f worldPosition;
};

/// The settings a caller may change for one render and restore.
struct CameraTemporarySettings
{
    int renderingPath;
    float fieldOfView;
    float aspect;
    bool implicitAspect;
    bool implicitFieldOfView;
};

/// Bits of CameraCullingParameters::cullingOptions.
enum CullingOptions
{
    kCullFlagForceEvenIfCameraIsNotActive = 1, ///< cull an inactive or disabled camera too
    kCullFlagOcclusionCull = 2,                ///< use the scene's occlusion data
    kCullFlagNeedsLighting = 4                 ///< also cull lights and shadow casters
};

class Camera;

/// What a caller asks of one cull.
struct CameraCullingParameters
{
    Camera* camera;
    Shader* replacementShader = nullptr;
    int replacementTagID = -1;
    uint32_t cullingOptions;
    void* umbraQuery = nullptr;
    uint32_t umbraQueryFlags = 0;

    CameraCullingParameters(Camera& cullingCamera, uint32_t options) : camera(&cullingCamera), cullingOptions(options) {}
};

/// The device clear mask bits.
enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearDepthStencil = 6,
    kGfxClearAll = 7
};
