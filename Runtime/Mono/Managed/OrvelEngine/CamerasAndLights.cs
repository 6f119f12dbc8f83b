using System;
using System.Runtime.InteropServices;

// Cameras, lights, rect transforms and command buffers as scripts see them:
// the hand-written halves of the classes whose internal calls are generated.
namespace OrvelEngine
{
    public enum RenderingPath { UsePlayerSettings = -1, VertexLit = 0, Forward = 1, DeferredLighting = 2, DeferredShading = 3 }
    public enum TransparencySortMode { Default = 0, Perspective = 1, Orthographic = 2 }
    public enum CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 }
    public enum CameraType { Game = 1, SceneView = 2, Preview = 4 }
    [Flags] public enum DepthTextureMode { None = 0, Depth = 1, DepthNormals = 2 }
    public enum LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 }
    public enum LightShadows { None = 0, Hard = 1, Soft = 2 }
    public enum LightRenderMode { Auto = 0, ForcePixel = 1, ForceVertex = 2 }

    public partial class Camera
    {
        public Color backgroundColor { get { Color v; INTERNAL_get_backgroundColor(out v); return v; } set { INTERNAL_set_backgroundColor(ref value); } }
        public Rect rect { get { Rect v; INTERNAL_get_rect(out v); return v; } set { INTERNAL_set_rect(ref value); } }
        public Rect pixelRect { get { Rect v; INTERNAL_get_pixelRect(out v); return v; } set { INTERNAL_set_pixelRect(ref value); } }
        public Matrix4x4 cameraToWorldMatrix { get { Matrix4x4 v; INTERNAL_get_cameraToWorldMatrix(out v); return v; } }
        public Matrix4x4 worldToCameraMatrix { get { Matrix4x4 v; INTERNAL_get_worldToCameraMatrix(out v); return v; } set { INTERNAL_set_worldToCameraMatrix(ref value); } }
        public Matrix4x4 projectionMatrix { get { Matrix4x4 v; INTERNAL_get_projectionMatrix(out v); return v; } set { INTERNAL_set_projectionMatrix(ref value); } }
        public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } }

        public void ResetWorldToCameraMatrix() { INTERNAL_CALL_ResetWorldToCameraMatrix(this); }
        public void ResetProjectionMatrix() { INTERNAL_CALL_ResetProjectionMatrix(this); }
        public void ResetAspect() { INTERNAL_CALL_ResetAspect(this); }
        public void ResetFieldOfView() { INTERNAL_CALL_ResetFieldOfView(this); }
        public void ResetReplacementShader() { INTERNAL_CALL_ResetReplacementShader(this); }
        public void SetStereoViewMatrices(Matrix4x4 left, Matrix4x4 right) { INTERNAL_CALL_SetStereoViewMatrices(this, ref left, ref right); }
        public void SetStereoProjectionMatrices(Matrix4x4 left, Matrix4x4 right) { INTERNAL_CALL_SetStereoProjectionMatrices(this, ref left, ref right); }

        public Vector3 WorldToScreenPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_WorldToScreenPoint(this, ref position, out v); return v; }
        public Vector3 WorldToViewportPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_WorldToViewportPoint(this, ref position, out v); return v; }
        public Vector3 ViewportToWorldPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ViewportToWorldPoint(this, ref position, out v); return v; }
        public Vector3 ScreenToWorldPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ScreenToWorldPoint(this, ref position, out v); return v; }
        public Vector3 ScreenToViewportPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ScreenToViewportPoint(this, ref position, out v); return v; }
        public Vector3 ViewportToScreenPoint(Vector3 position) { Vector3 v; INTERNAL_CALL_ViewportToScreenPoint(this, ref position, out v); return v; }
        public Ray ViewportPointToRay(Vector3 position) { Ray v; INTERNAL_CALL_ViewportPointToRay(this, ref position, out v); return v; }
        public Ray ScreenPointToRay(Vector3 position) { Ray v; INTERNAL_CALL_ScreenPointToRay(this, ref position, out v); return v; }
        public Matrix4x4 CalculateObliqueMatrix(Vector4 clipPlane) { Matrix4x4 v; INTERNAL_CALL_CalculateObliqueMatrix(this, ref clipPlane, out v); return v; }

        public bool RenderToCubemap(Cubemap cubemap) { return RenderToCubemap(cubemap, 63); }
        public bool RenderToCubemap(Cubemap cubemap, int faceMask) { return Internal_RenderToCubemapTexture(cubemap, faceMask); }
        public bool RenderToCubemap(RenderTexture cubemap) { return RenderToCubemap(cubemap, 63); }
        public bool RenderToCubemap(RenderTexture cubemap, int faceMask) { return Internal_RenderToCubemapRT(cubemap, faceMask); }

        public void SetTargetBuffers(RenderBuffer colorBuffer, RenderBuffer depthBuffer) { SetTargetBuffersImpl(ref colorBuffer, ref depthBuffer); }
        public void SetTargetBuffers(RenderBuffer[] colorBuffer, RenderBuffer depthBuffer) { SetTargetBuffersMRTImpl(colorBuffer, ref depthBuffer); }

        internal GameObject RaycastTry(Ray ray, float distance, int layerMask) { return INTERNAL_CALL_RaycastTry(this, ref ray, distance, layerMask, 0); }
        internal GameObject RaycastTry2D(Ray ray, float distance, int layerMask) { return INTERNAL_CALL_RaycastTry2D(this, ref ray, distance, layerMask); }
    }

    public sealed partial class Light
    {
        public Color color { get { Color v; INTERNAL_get_color(out v); return v; } set { INTERNAL_set_color(ref value); } }
    }

    public partial class RectTransform
    {
        public Rect rect { get { Rect v; INTERNAL_get_rect(out v); return v; } }
        public Vector2 anchorMin { get { Vector2 v; INTERNAL_get_anchorMin(out v); return v; } set { INTERNAL_set_anchorMin(ref value); } }
        public Vector2 anchorMax { get { Vector2 v; INTERNAL_get_anchorMax(out v); return v; } set { INTERNAL_set_anchorMax(ref value); } }
        public Vector2 anchoredPosition { get { Vector2 v; INTERNAL_get_anchoredPosition(out v); return v; } set { INTERNAL_set_anchoredPosition(ref value); } }
        public Vector2 sizeDelta { get { Vector2 v; INTERNAL_get_sizeDelta(out v); return v; } set { INTERNAL_set_sizeDelta(ref value); } }
        public Vector2 pivot { get { Vector2 v; INTERNAL_get_pivot(out v); return v; } set { INTERNAL_set_pivot(ref value); } }
    }
}

namespace OrvelEngine.Rendering
{
    public enum OpaqueSortMode { Default = 0, FrontToBack = 1, NoDistanceSort = 2 }
    public enum CameraEvent
    {
        BeforeDepthTexture = 0, AfterDepthTexture, BeforeDepthNormalsTexture, AfterDepthNormalsTexture,
        BeforeGBuffer, AfterGBuffer, BeforeLighting, AfterLighting, BeforeFinalPass, AfterFinalPass,
        BeforeForwardOpaque, AfterForwardOpaque, BeforeImageEffectsOpaque, AfterImageEffectsOpaque,
        BeforeSkybox, AfterSkybox, BeforeForwardAlpha, AfterForwardAlpha, BeforeImageEffects, AfterImageEffects,
        AfterEverything, BeforeReflections, AfterReflections
    }
    public enum LightEvent { BeforeShadowMap = 0, AfterShadowMap, BeforeScreenspaceMask, AfterScreenspaceMask }
    /// The render targets a camera's render loop makes, by the numbers the
    /// command buffers resolve them by.
    public enum BuiltinRenderTextureType
    {
        CurrentActive = 1, CameraTarget = 2, PrepassNormalsSpec = 7, PrepassLight = 8,
        GBuffer0 = 10, GBuffer1 = 11, GBuffer2 = 12, GBuffer3 = 13, Reflections = 14
    }

    /// A render target named by a command: a texture (type 15 with its
    /// instance ID), a temporary of the buffer by property ID, or one of the
    /// render loop's own targets (its built-in type).
    [StructLayout(LayoutKind.Sequential)]
    public struct RenderTargetIdentifier
    {
        int m_Type;
        int m_NameID;
        int m_InstanceID;

        public RenderTargetIdentifier(BuiltinRenderTextureType type) { m_Type = (int)type; m_NameID = -1; m_InstanceID = 0; }
        public RenderTargetIdentifier(int nameID) { m_Type = 15; m_NameID = nameID; m_InstanceID = 0; }
        public RenderTargetIdentifier(Texture tex) { m_Type = 15; m_NameID = -1; m_InstanceID = tex != null ? tex.GetInstanceID() : 0; }
        public static implicit operator RenderTargetIdentifier(BuiltinRenderTextureType type) { return new RenderTargetIdentifier(type); }
        public static implicit operator RenderTargetIdentifier(int nameID) { return new RenderTargetIdentifier(nameID); }
        public static implicit operator RenderTargetIdentifier(Texture tex) { return new RenderTargetIdentifier(tex); }
        public override string ToString() { return m_Type + "/" + m_NameID + "/" + m_InstanceID; }
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class CommandBuffer : IDisposable
    {
        internal IntPtr m_Ptr;

        public CommandBuffer() { m_Ptr = IntPtr.Zero; InitBuffer(this); }
        ~CommandBuffer() { Dispose(false); }
        public void Dispose() { Dispose(true); GC.SuppressFinalize(this); }
        void Dispose(bool disposing) { ReleaseBuffer(); m_Ptr = IntPtr.Zero; }
        public void Release() { Dispose(); }

        public void DrawMesh(Mesh mesh, Matrix4x4 matrix, Material material, int submeshIndex, int shaderPass, MaterialPropertyBlock properties)
        {
            INTERNAL_CALL_DrawMesh(this, mesh, ref matrix, material, submeshIndex, shaderPass, properties);
        }
        public void DrawProcedural(Matrix4x4 matrix, Material material, int shaderPass, int topology, int vertexCount, int instanceCount, MaterialPropertyBlock properties)
        {
            INTERNAL_CALL_DrawProcedural(this, ref matrix, material, shaderPass, topology, vertexCount, instanceCount, properties);
        }
        public void DrawProceduralIndirect(Matrix4x4 matrix, Material material, int shaderPass, int topology, ComputeBuffer bufferWithArgs, int argsOffset, MaterialPropertyBlock properties)
        {
            INTERNAL_CALL_DrawProceduralIndirect(this, ref matrix, material, shaderPass, topology, bufferWithArgs, argsOffset, properties);
        }
        public void SetRenderTarget(RenderTargetIdentifier rt) { SetRenderTarget_Single(ref rt, 0, -1); }
        public void SetRenderTarget(RenderTargetIdentifier rt, int mipLevel, int cubemapFace) { SetRenderTarget_Single(ref rt, mipLevel, cubemapFace); }
        public void SetRenderTarget(RenderTargetIdentifier color, RenderTargetIdentifier depth) { SetRenderTarget_ColDepth(ref color, ref depth, 0, -1); }
        public void SetRenderTarget(RenderTargetIdentifier[] colors, RenderTargetIdentifier depth) { SetRenderTarget_Multiple(colors, ref depth); }
        public void Blit(Texture source, RenderTargetIdentifier dest, Material mat, int pass) { Blit_Texture(source, ref dest, mat, pass); }
        public void Blit(RenderTargetIdentifier source, RenderTargetIdentifier dest, Material mat, int pass) { Blit_Identifier(ref source, ref dest, mat, pass); }
        public void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
        {
            INTERNAL_CALL_ClearRenderTarget(this, clearDepth, clearColor, ref backgroundColor, depth);
        }
        public void ClearRenderTarget(bool clearDepth, bool clearColor, Color backgroundColor) { ClearRenderTarget(clearDepth, clearColor, backgroundColor, 1.0f); }
        public void SetGlobalVector(int nameID, Vector4 value) { INTERNAL_CALL_SetGlobalVector(this, nameID, ref value); }
        public void SetGlobalColor(int nameID, Color value) { INTERNAL_CALL_SetGlobalColor(this, nameID, ref value); }
        public void SetGlobalMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetGlobalMatrix(this, nameID, ref value); }
        public void SetGlobalTexture(int nameID, RenderTargetIdentifier value) { SetGlobalTexture_Impl(nameID, ref value); }
        public void SetShadowSamplingMode(RenderTargetIdentifier shadowmap, int mode) { SetShadowSamplingMode_Impl(ref shadowmap, mode); }
        public void IssuePluginEvent(IntPtr callback, int eventID) { IssuePluginEventInternal(callback, eventID); }
    }
}
