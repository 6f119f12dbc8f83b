using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

// Renderers, property blocks, settings, lightmaps, light probes, Graphics, GL,
// Screen and GeometryUtility as scripts see them; the internal calls are
// declared from the native tables (GraphicsBindings.inc).
namespace OrvelEngine
{
    public partial class Renderer : Component
    {
        public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } }
        public Vector4 lightmapScaleOffset { get { Vector4 v; INTERNAL_get_lightmapScaleOffset(out v); return v; } set { INTERNAL_set_lightmapScaleOffset(ref value); } }
        public void GetClosestReflectionProbes(List<Rendering.ReflectionProbeBlendInfo> result) { GetClosestReflectionProbesInternal(result); }
        public void SetSubset(int index, int subsetIndex) { SetSubsetIndex(index, subsetIndex); }
    }

    public sealed partial class Projector : Behaviour { }
    public sealed partial class Skybox : Behaviour { }
    public sealed partial class Flare : Object { }

    public sealed partial class TrailRenderer : Renderer { }

    public sealed partial class LineRenderer : Renderer
    {
        public void SetWidth(float start, float end) { INTERNAL_CALL_SetWidth(this, start, end); }
        public void SetColors(Color start, Color end) { INTERNAL_CALL_SetColors(this, ref start, ref end); }
        public void SetVertexCount(int count) { INTERNAL_CALL_SetVertexCount(this, count); }
        public void SetPosition(int index, Vector3 position) { INTERNAL_CALL_SetPosition(this, index, ref position); }
    }

    public sealed partial class LensFlare : Behaviour
    {
        public Color color { get { Color c; INTERNAL_get_color(out c); return c; } set { INTERNAL_set_color(ref value); } }
    }

    public sealed partial class OcclusionArea : Component
    {
        public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
        public Vector3 size { get { Vector3 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }
    }

    public sealed partial class OcclusionPortal : Component { }

    // Owns a native property sheet through m_Ptr (byte 16).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class MaterialPropertyBlock : IDisposable
    {
        internal IntPtr m_Ptr;

        public MaterialPropertyBlock() { InitBlock(); }
        ~MaterialPropertyBlock() { DestroyBlock(); }
        public void Dispose() { DestroyBlock(); GC.SuppressFinalize(this); }
        public void DestroyAgain() { DestroyBlock(); }

        public void SetVector(int nameID, Vector4 value) { INTERNAL_CALL_SetVector(this, nameID, ref value); }
        public void SetColor(int nameID, Color value) { INTERNAL_CALL_SetColor(this, nameID, ref value); }
        public void SetMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetMatrix(this, nameID, ref value); }
        public Vector4 GetVector(int nameID) { Vector4 v; INTERNAL_CALL_GetVector(this, nameID, out v); return v; }
        public Matrix4x4 GetMatrix(int nameID) { Matrix4x4 m; INTERNAL_CALL_GetMatrix(this, nameID, out m); return m; }
    }

    public sealed partial class RenderSettings : Object
    {
        public static Color ambientLight { get { Color c; INTERNAL_get_ambientLight(out c); return c; } set { INTERNAL_set_ambientLight(ref value); } }
        public static Color ambientSkyColor { get { Color c; INTERNAL_get_ambientSkyColor(out c); return c; } set { INTERNAL_set_ambientSkyColor(ref value); } }
    }

    public sealed partial class QualitySettings : Object { }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class LightmapData
    {
        internal Texture2D m_Lightmap;
        internal Texture2D m_IndirectLightmap;
        public Texture2D lightmapFar { get { return m_Lightmap; } set { m_Lightmap = value; } }
        public Texture2D lightmapNear { get { return m_IndirectLightmap; } set { m_IndirectLightmap = value; } }
    }

    public sealed partial class LightmapSettings : Object { }

    public sealed partial class LightProbes : Object
    {
        public static void GetInterpolatedProbe(Vector3 position, Renderer renderer, out Rendering.SphericalHarmonicsL2 probe)
        {
            INTERNAL_CALL_GetInterpolatedProbe(ref position, renderer, out probe);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshTRArguments
    {
        public int layer;
        public int submeshIndex;
        public Quaternion rotation;
        public Vector3 position;
        public int castShadows;
        public int receiveShadows;
        public int reflectionProbeAnchorInstanceID;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawMeshMatrixArguments
    {
        public int layer;
        public int submeshIndex;
        public Matrix4x4 matrix;
        public int castShadows;
        public int receiveShadows;
        public int reflectionProbeAnchorInstanceID;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material mat;
    }

    public sealed partial class Graphics
    {
        public static void DrawMeshNow(Mesh mesh, Matrix4x4 matrix) { INTERNAL_CALL_Internal_DrawMeshNow2(mesh, ref matrix, -1); }
        public static void DrawMeshNow(Mesh mesh, Vector3 position, Quaternion rotation) { INTERNAL_CALL_Internal_DrawMeshNow1(mesh, ref position, ref rotation, -1); }
        public static void DrawMesh(Mesh mesh, Vector3 position, Quaternion rotation, Material material, int layer, MaterialPropertyBlock properties, int probeAnchorID)
        {
            Internal_DrawMeshTRArguments arguments = new Internal_DrawMeshTRArguments();
            arguments.position = position;
            arguments.rotation = rotation;
            arguments.layer = layer;
            arguments.submeshIndex = 0;
            arguments.castShadows = 1;
            arguments.receiveShadows = 1;
            arguments.reflectionProbeAnchorInstanceID = probeAnchorID;
            Internal_DrawMeshTR(ref arguments, properties, material, mesh, null);
        }
        public static void Blit(Texture source, RenderTexture dest, Material mat, int pass) { Internal_BlitMaterial(source, dest, mat, pass, true); }
        public static void BlitMultiTap(Texture source, RenderTexture dest, Material mat, Vector2[] offsets) { Internal_BlitMultiTap(source, dest, mat, offsets); }
    }

    public sealed partial class RenderBufferHelper
    {
        public static int LoadActionOf(RenderBuffer buffer) { return GetLoadAction(out buffer); }
        public static int StoreActionOf(RenderBuffer buffer) { return GetStoreAction(out buffer); }
        public static void SetLoadActionOf(RenderBuffer buffer, int action) { SetLoadAction(out buffer, action); }
    }

    public sealed partial class GL
    {
        public static void Vertex(Vector3 v) { INTERNAL_CALL_Vertex(ref v); }
        public static void Clear(bool clearDepth, bool clearColor, Color backgroundColor) { INTERNAL_CALL_Internal_Clear(clearDepth, clearColor, ref backgroundColor, 1.0f); }
        public static void LoadProjectionMatrix(Matrix4x4 mat) { INTERNAL_CALL_LoadProjectionMatrix(ref mat); }
    }

    public sealed partial class Screen { }

    public sealed partial class GeometryUtility
    {
        public static bool TestPlanesAABB(Plane[] planes, Bounds bounds) { return INTERNAL_CALL_TestPlanesAABB(planes, ref bounds); }
        public static void ExtractPlanes(Plane[] planes, Matrix4x4 worldToProjectionMatrix) { INTERNAL_CALL_Internal_ExtractPlanes(planes, ref worldToProjectionMatrix); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Resolution
    {
        public int m_Width;
        public int m_Height;
        public int m_RefreshRate;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Plane
    {
        public Vector3 m_Normal;
        public float m_Distance;
    }
}

namespace OrvelEngine.Rendering
{
    // 27 coefficients: nine per colour channel.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct SphericalHarmonicsL2
    {
        public float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
        public float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
        public float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct ReflectionProbeBlendInfo
    {
        public Behaviour probe;
        public float weight;
    }
}
