#pragma once

// The camera component (class 20): its view and projection settings, clear
// settings, the layers it sees and where its image goes, with the matrices,
// rectangles and coordinate conversions derived from them.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/BitField.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/RenderRecords/CameraParameters.h"

class RenderTexture;
class IntermediateRenderers;
class ImageFilters;
struct ImageFilter;
struct ScriptingRenderBuffer;
namespace Orvel
{
class Material;
}
class RenderEventsContext;
class Shader;
struct SkyboxCameraView;
struct CullResults;
struct CullingParameters;
class Plane;
struct RenderLoop;
struct ShadowMapCache;
struct ShaderPassContext;
struct SceneNode;
struct IndexList;
class AABB;
class Texture;

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum ClearFlags
    {
        kSkybox = 1,
        kSolidColor = 2,
        kDepthOnly = 3,
        kDontClear = 4
    };
    enum { kMaxColorBuffers = 8, kEventCount = 23 };

    Camera(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Camera() override;

    /// The transform-changed handler, the old "is ortho graphic" field name, the camera keywords.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    /// Keeps the rendering path in -1..3 and the clip planes apart (see the source).
    void CheckConsistency() override;
    /// Re-adds a camera that was not just read from a file, so that it takes its depth's place.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    /// Dirties the world-to-camera and world-to-clip matrices.
    void TransformChanged();
    /// Recomputes an implicit aspect.
    void WindowSizeHasChanged();
    bool IsValidToRender() const;

    bool CalculateUsingHDR() const;
    bool CalculateNeedsToRenderIntoRT() const;
    int CalculateAntiAliasingForRT() const;
    /// Whether the camera composites through the screen; ignoreScreen answers false at once.
    bool GetUsesScreenForCompositing(bool ignoreScreen) const;
    /// Binds the camera's target; true when the bound colour surface is the back buffer.
    bool ApplyRenderTexture();
    /// The rendering path in force: the camera's, or the player settings' for -1,
    /// falling back to forward (1) where deferred paths cannot run.
    int CalculateRenderingPath() const;
    bool CalculateCanDoShadows() const;
    float CalculateShadowDistance() const;
    bool IsSingleCullStereoCamera() const;
    bool IsSingleRenderStereoCamera() const { return false; }

    // Culling.
    void Cull(CullResults& results);
    /// Culls even a disabled camera, with a replacement shader chosen by tag.
    void StandaloneCull(Shader* replacementShader, const char* replacementTag, CullResults& results);
    void CustomCull(const CameraCullingParameters& parameters, CullResults& results);
    /// Fills the scene culling parameters for the path; returns whether lights are culled.
    bool PrepareCullingParameters(const CameraCullingParameters& parameters, int renderingPath,
                                  CullResults& results);
    /// PrepareCullingParameters, then the renderer lists, outputs and level-of-detail data.
    bool PrepareSceneCullingParameters(const CameraCullingParameters& parameters, int renderingPath,
                                       CullResults& results);
    void PrepareCullingParametersRendererArrays(const CameraCullingParameters& parameters, CullResults& results);
    static void PrepareLODCullingData(CullResults& results, Camera* camera);
    void CalculateCullingParameters(CullingParameters& parameters) const;
    void CalculateCustomCullingParameters(CullingParameters& parameters, const Plane* planes, int count) const;
    void CalculateFarCullDistances(float* distances, float offset) const;
    void CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& worldToClip, float farDistance, float& offset,
                                bool forceNearFar) const;
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool IsCulling() const { return m_IsCulling; }
    IntermediateRenderers& GetIntermediateRenderers() { return *m_IntermediateRenderers; }

    void GetTemporarySettings(CameraTemporarySettings& settings) const;
    void SetTemporarySettings(const CameraTemporarySettings& settings);
    void ClearIntermediateRenderers(uint64_t startIndex);

    /// Culls once for both eyes (a single-cull stereo camera) or once per eye, then
    /// renders each eye into the VR device's eye target with the render flags.
    void RenderStereo(int renderFlags);
    /// The half-open range of eyes a stereo render draws: [0, 1) in mirror mode, else by the target eye's bits.
    int GetStereoEyeBegin() const;
    int GetStereoEyeEnd() const;
    /// Releases what one render took (results may be null).
    void CleanupAfterRendering(CullResults* results);
    void ThreadedCleanup();
    bool GetRenderImmediateObjects() const { return false; }

    // Clearing and the skybox.
    /// The enabled Skybox component's material, else the render settings' skybox; null for none.
    Orvel::Material* GetSkyboxMaterial() const;
    /// Clears by the clear flags without the skybox (colourOnly keeps only the colour bit);
    /// the background colour goes to linear space in a linear project.
    void ClearNoSkybox(bool colourOnly);
    /// Draws the skybox of a skybox camera between camera events 14 and 15.
    void RenderSkybox();
    /// What the skybox is drawn with of this camera.
    SkyboxCameraView GetSkyboxCameraView() const;
    /// Clears by the clear flags and draws the skybox.
    void Clear();

    // The render sequence.
    /// What StandaloneRender and its callers save and restore of the camera's matrices.
    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f skyboxProjection;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitSkyboxProjection;
    };
    typedef void RenderLoopCallback(Camera& camera, RenderLoop& loop, CullResults& results);
    void Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, int flags);
    void Render(CullResults& results, ShaderPassContext& context, int flags);
    void DoRender(CullResults& results, RenderLoopCallback* callback, int flags);
    void DoRenderPostLayers();
    void DoRenderGUILayer();
    /// Culls and renders once outside the camera loop, with an optional replacement shader.
    void StandaloneRender(unsigned flags, Shader* replacementShader, const char* replacementTag);
    /// Renders the faces in faceMask (bit i is face i: +X, -X, +Y, -Y, +Z, -Z) from the
    /// camera's position into a cubemap or a cube render texture; the optional filter
    /// may drop culled renderers. Returns whether the faces were rendered.
    bool StandaloneRenderToCubemap(Texture* target, int faceMask,
        void (*nodeFilter)(const SceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData),
        void* userData);
    /// Makes the camera current and sets it up for immediate drawing (flags 3).
    void StandaloneSetup(ShaderPassContext& context);
    void SaveMatrixState(MatrixState& state) const;
    void RestoreMatrixState(const MatrixState& state);
    void UpdateDepthTextures(CullResults& results);
    void RenderDepthTexture(CullResults& results, ShaderPassContext& context);
    void RenderDepthNormalsTexture(CullResults& results, ShaderPassContext& context);
    void CleanupDepthTextures();
    /// Type 2: the current target texture; other types: the render loop's temporary of that type.
    RenderTexture* GetBuiltinRenderTexture(int type);
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(uint32_t mode) { m_DepthTextureMode = mode; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // Image filters (forwarded to the render loop's list).
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);

    // Targets and copying.
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetTextureBuffers(RenderTexture* texture, int colorCount, const RenderSurfaceHandle* colors,
                                 RenderSurfaceHandle depth, RenderTexture* const* textures);
    /// Script buffers: refused with an error when screen and texture buffers mix or sizes differ.
    void SetTargetBuffersScript(int colorCount, const ScriptingRenderBuffer* colors,
                                const ScriptingRenderBuffer* depth);
    /// A render surface (of texture, may be null) was destroyed.
    void OnRenderSurfaceDestroyed(RenderSurfaceBase* surface, RenderTexture* texture);
    /// Copies every setting of other but HDR, command buffers, image filters and the like.
    void CopyFrom(const Camera& other);
    void SetReplacementShader(Shader* shader, const char* tag);
    int GetReplacementShaderID() const { return m_ReplacementShaderID; }
    const std::string& GetReplacementTagString() const { return m_ReplacementTagString; }
    std::vector<std::string> GetHDRWarnings() const;
    void ResetFieldOfView();
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferOwner(int index) const { return m_TargetBuffersOriginatingRT[index]; }

    // Rectangles (pixels unless said otherwise).
    Rectf GetCameraRect(bool zeroOrigin = false) const;
    RectT<int> GetScreenViewportRectInt() const;
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    void SetScreenViewportRect(const Rectf& rect);
    Rectf GetRenderRectangle() const;

    // Matrices.
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix() const;
    bool GetClipToWorldMatrix(Matrix4x4f& result) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    float GetFov() const;
    Matrix4x4f GetStereoViewMatrix(StereoscopicEye eye) const;
    Matrix4x4f GetStereoProjectionMatrix(StereoscopicEye eye) const;
    /// Explicit eye matrices, used instead of the VR device's until reset.
    void SetStereoViewMatrices(const Matrix4x4f& left, const Matrix4x4f& right)
    {
        m_StereoViewMatrices[0] = left;
        m_StereoViewMatrices[1] = right;
        m_ImplicitStereoViewMatrices = false;
    }
    void ResetStereoViewMatrices() { m_ImplicitStereoViewMatrices = true; }
    bool GetImplicitStereoViewMatrices() const { return m_ImplicitStereoViewMatrices; }
    void SetStereoProjectionMatrices(const Matrix4x4f& left, const Matrix4x4f& right)
    {
        m_StereoProjectionMatrices[0] = left;
        m_StereoProjectionMatrices[1] = right;
        m_ImplicitStereoProjectionMatrices = false;
    }
    void ResetStereoProjectionMatrices() { m_ImplicitStereoProjectionMatrices = true; }
    bool GetImplicitStereoProjectionMatrices() const { return m_ImplicitStereoProjectionMatrices; }
    void SetStereoSeparation(float separation) { m_StereoSeparation = separation; }
    void SetStereoConvergence(float convergence) { m_StereoConvergence = convergence; }
    bool GetStereoEnabled() const;
    float GetStereoSeparation() const;
    CameraRenderingParams ExtractCameraRenderingParams() const;
    CameraRenderingParams ExtractStereoCameraRenderingParams(StereoscopicEye eye);
    void SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, int flags);
    void SetupRender(ShaderPassContext& context, int flags);
    void SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params);

    // Conversions (screen: pixels from the bottom-left; viewport: 0..1; z: distance in front).
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* canProject = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(const Vector2f& point) const;
    Ray ViewportPointToRay(const Vector2f& point) const;
    float CalculateNearPlaneWorldSpaceLength() const;
    float CalculateFarPlaneWorldSpaceLength() const;
    void SetAspect(float aspect);
    void ResetAspect();
    float GetAspect() const;
    void SetDepth(float depth);
    void GetSkyboxProjectionMatrix(float nearClip, Matrix4x4f& result) const;
    void GetImplicitProjectionMatrix(float nearClip, Matrix4x4f& result) const;
    void GetImplicitProjectionMatrix(float nearClip, float farClip, Matrix4x4f& result) const;

    // Settings.
    int GetClearFlags() const { return (int)m_ClearFlags; }
    void SetClearFlags(int flags) { m_ClearFlags = (uint32_t)flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    float GetNear() const { return m_NearClip; }
    void SetNear(float nearClip);
    float GetFar() const { return m_FarClip; }
    void SetFar(float farClip);
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFov(float fov);
    bool GetOrthographic() const { return m_Orthographic; }
    /// 0 default (perspective or orthographic sort by the projection), 1 perspective, 2 orthographic.
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    void SetOrthographic(bool orthographic);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    float GetDepth() const { return m_Depth; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    int GetTargetTextureID() const { return m_TargetTexture.instanceID; }
    void SetTargetTextureID(int instanceID) { m_TargetTexture.instanceID = instanceID; }
    /// The target texture, null when none is set or the reference does not resolve.
    RenderTexture* GetTargetTexture() const;
    int GetTargetDisplay() const { return m_TargetDisplay; }
    /// Stores the display; an implicit aspect is recomputed.
    void SetTargetDisplay(int display);
    int GetTargetEye() const { return m_TargetEye; }
    void SetTargetEye(int eye) { m_TargetEye = eye; }
    bool GetHDR() const { return m_HDR; }
    /// Whether the deferred paths clear the stencil once their lights are drawn.
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    void SetStereoMirrorMode(bool mirror) { m_StereoMirrorMode = mirror; }
    /// Whether the current render uses HDR (decided by SetupRender).
    bool GetUsingHDR() const { return m_UsingHDR; }
    void SetUsingHDR(bool usingHDR) { m_UsingHDR = usingHDR; }
    int GetCameraType() const { return m_CameraType; }
    void SetCameraType(int type) { m_CameraType = type; }
    bool GetImplicitAspect() const { return m_ImplicitAspect; }
    bool IsCurrentlyRendering() const { return m_IsRendering; }
    void SetSharedStereoCulling(bool shared) { m_SharedStereoCulling = shared; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    ShadowMapCache& GetShadowMapCache() { return *m_ShadowMapCache; }
    RenderEventsContext& GetRenderEventsContext() { return *m_RenderEvents; }
    /// The explicit colour buffers (the first is the back buffer once bound) and depth buffer.
    RenderSurfaceHandle GetTargetColorBuffer(int index) const { return m_TargetColorBuffer[index]; }
    void SetTargetBuffers(int colorCount, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture* const* textures);

private:
    /// aspect = width / height of the pixel rectangle (1 for a zero height); projection dirty.
    void RecomputeImplicitAspect();
    /// The size of what the camera draws into (texture, explicit buffer, display or screen).
    void GetTargetSize(float& width, float& height) const;
    /// The VR field-of-view rule: the device's field of view, stored, when it applies.
    void ApplyVRFieldOfView() const;
    bool IsVRAspectOverridden() const;
    void SetSkyboxFromProjection(const Matrix4x4f& matrix);

    // Serialized, in file order.
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    mutable float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    BitField m_CullingMask;
    int m_RenderingPath;
    RenderTextureReference m_TargetTexture;
    int m_TargetDisplay;
    int m_TargetEye;
    bool m_HDR;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;
    bool m_StereoMirrorMode;

    // Matrices and their state.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_SkyboxProjectionMatrix;
    mutable Matrix4x4f m_StereoViewMatrices[2];
    mutable Matrix4x4f m_StereoProjectionMatrices[2];
    // The inverses ScreenPointToRay last took, beside the matrices they were
    // taken of (compared bit for bit; the inversion depends on nothing else):
    // a ray cast every frame (the mouse events) from a camera that did not
    // move or change its projection inverts nothing. Scripts' calls, on the
    // main thread, are its only users.
    struct RayInverses
    {
        Matrix4x4f worldToCamera, cameraToWorld, worldToClip, clipToWorld;
        bool valid = false;
    };
    mutable RayInverses m_RayInverses;
    mutable bool m_DirtyWorldToCameraMatrix;
    mutable bool m_DirtyProjectionMatrix;
    mutable bool m_DirtyWorldToClipMatrix;
    mutable bool m_DirtySkyboxProjectionMatrix;
    bool m_ImplicitWorldToCameraMatrix;
    bool m_ImplicitProjectionMatrix;
    bool m_ImplicitSkyboxProjectionMatrix;
    bool m_ImplicitStereoViewMatrices;
    bool m_ImplicitStereoProjectionMatrices;
    float m_Aspect;
    bool m_ImplicitAspect;
    bool m_ImplicitFieldOfView;

    // Runtime state.
    uint32_t m_EventMask;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_LayerCullDistances[32];
    bool m_LayerCullSpherical;
    int m_OpaqueSortMode;
    int m_TransparencySortMode;
    uint32_t m_DepthTextureMode;
    bool m_ClearStencilAfterLightingPass;
    int m_CameraType;
    int m_ReplacementShaderID;
    int m_ReplacementTag;
    std::string m_ReplacementTagString;
    RenderSurfaceHandle m_TargetColorBuffer[kMaxColorBuffers];
    int m_TargetColorBufferCount;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetBuffersOriginatingRT[kMaxColorBuffers];
    RenderTexture* m_CurrentTargetTexture;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    RenderLoop* m_RenderLoop;
    ShadowMapCache* m_ShadowMapCache;
    RenderEventsContext* m_RenderEvents;
    IntermediateRenderers* m_IntermediateRenderers;
    bool m_UsingHDR;
    bool m_IsRendering;
    bool m_SharedStereoCulling;
    bool m_IsCulling;
};

namespace Lumora
{
struct FastPropertyName;
}
/// "_CameraDepthTexture", "_CameraDepthNormalsTexture", "_LastCameraDepthTexture",
/// "_LastCameraDepthNormalsTexture" and "_Reflection", interned by Camera::InitializeClass.
extern Lumora::FastPropertyName kSLPropCameraDepthTexture;
extern Lumora::FastPropertyName kSLPropCameraDepthNormalsTexture;
extern Lumora::FastPropertyName kSLPropLastCameraDepthTexture;
extern Lumora::FastPropertyName kSLPropLastCameraDepthNormalsTexture;
extern Lumora::FastPropertyName kSLPropReflection;

/// Clears rect (pixels) of the current target through the scissor, with depth 1 and stencil 0.
void ClearFramebuffer(unsigned clearFlags, const Rectf& rect, const ColorRGBAf& color);
/// Draws camera's skybox with its skybox projection; clearDepth clears depth and stencil first.
void ClearWithSkybox(bool clearDepth, Camera* camera);

/// The depth-normals shader when it exists and runs here, else null.
Shader* GetCameraDepthNormalsTextureShader();
/// The camera's pixel rectangle, or the whole screen without a camera.
Rectf GetCameraOrWindowRect(const Camera* camera);
