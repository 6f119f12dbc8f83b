using System;
using OrvelEngine;
using OrvelEngine.Rendering;

// Managed callers of the texture, reflection probe, graphics settings, LOD
// group and culling group bindings; each reports what it saw.
namespace TextureCalls
{
    public static class Calls
    {
        public static string Try(Func<string> call)
        {
            try { return call(); }
            catch (Exception e) { return e.GetType().Name + ": " + e.Message; }
        }

        // Hundredths, so that no number formatting needs the platform's culture data.
        static string F(float value)
        {
            return ((int)Math.Round(value * 100)).ToString();
        }

        static string Rects(Rect[] rects)
        {
            if (rects == null)
                return "null";
            string text = "";
            foreach (Rect r in rects)
                text += (text.Length == 0 ? "" : " ") + (r.m_Width > 0 && r.m_Height > 0 ? "packed" : "empty");
            return text;
        }

        // ---------------------------------------------------------------- textures

        public static Texture2D NewTexture2D(int width, int height, int format, bool mipmap)
        {
            return new Texture2D(width, height, format, mipmap);
        }

        public static string Describe(Texture2D t)
        {
            return t.width + "x" + t.height + " format " + t.format + " mips " + t.mipmapCount + " " + t.name;
        }

        public static string CreateInvalid()
        {
            return Try(() => { new Texture2D(-4, 4, 5, false); return "made"; });
        }

        public static string CreateInvalidCubemap()
        {
            return Try(() => { new Cubemap(3, 5, false); return "made"; });
        }

        public static string CreateSparse(int width, int format)
        {
            return Try(() =>
            {
                SparseTexture s = new SparseTexture(width, 64, format, -1);
                return "made " + s.isCreated + " " + s.tileWidth + "x" + s.tileHeight;
            });
        }

        public static string SetAllPixels32(Texture2D t, int mip)
        {
            Color32[] colors = new Color32[t.width * t.height];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = new Color32 { r = 9, g = 9, b = 9, a = 9 };
            t.SetPixels32(colors, mip);
            return "done";
        }

        public static string GetPixels32Length(Texture2D t, int mip)
        {
            Color32[] pixels = t.GetPixels32(mip);
            return pixels == null ? "null" : pixels.Length.ToString();
        }

        public static Color32[] GetPixels32(Texture2D t)
        {
            return t.GetPixels32(0);
        }

        public static string SetBlock(Texture2D t, int width, int height, int length)
        {
            t.SetBlockOfPixels32(0, 0, width, height, new Color32[length], 0);
            return "done";
        }

        public static string SetShortPixels(Texture2D t, Cubemap cube)
        {
            t.SetPixels(0, 0, 4, 4, new Color[15], 0);
            cube.SetPixels(new Color[15], 0, 0);
            return cube.GetPixels(0, 0).Length + " " + cube.GetPixels(0, 2).Length;
        }

        public static string GetPixel(Texture2D t)
        {
            return Try(() => { Color c = t.GetPixel(0, 0); return "read " + (int)(c.r * 255 + 0.5f); });
        }

        public static string HugeGetPixels(Texture2D t)
        {
            return Try(() => "got " + t.GetPixels(0, 0, 65536, 65536, 0).Length);
        }

        public static string VolumePixels(Texture3D t)
        {
            return t.GetPixels(0).Length + " " + t.GetPixels32(1).Length;
        }

        public static string RawLength(Texture2D t)
        {
            byte[] raw = t.GetRawTextureData();
            return raw == null ? "null" : raw.Length.ToString();
        }

        public static string LoadRaw(Texture2D t, int length)
        {
            return Try(() => { t.LoadRawTextureData(new byte[length]); return "loaded"; });
        }

        public static byte[] EncodeToJPG(Texture2D t, int quality)
        {
            return t.EncodeToJPG(quality);
        }

        public static string ReadScreen(Texture2D t)
        {
            return Try(() => { t.ReadPixels(new Rect { m_XMin = 1.7f, m_YMin = 2.9f, m_Width = 4.5f, m_Height = 3.2f }, 0, 0); return "read"; });
        }

        public static string Pack(Texture2D atlas, Texture2D a, Texture2D b, Texture2D c, Texture2D d)
        {
            return Rects(atlas.PackTextures(new Texture2D[] { a, b, c, d }, 0, 256, false));
        }

        // ---------------------------------------------------------------- render textures

        public static string Depths()
        {
            RenderTexture rt = new RenderTexture(32, 32, 0);
            string text = "";
            foreach (int bits in new int[] { 16, 17, 0, 8, 32, -3 })
            {
                rt.depth = bits;
                text += (text.Length == 0 ? "" : " ") + rt.depth;
            }
            text += " pow2 " + rt.isPowerOfTwo;
            OrvelEngine.Object.DestroyImmediate(rt, false);
            return text;
        }

        public static string ColorBufferOfDestroyed()
        {
            RenderTexture rt = new RenderTexture(16, 16, 24);
            OrvelEngine.Object.DestroyImmediate(rt, false);
            return Try(() => { RenderBuffer b = rt.colorBuffer; return b.instanceID + " " + (long)b.bufferPtr; });
        }

        public static string ColorBuffer(RenderTexture rt)
        {
            RenderBuffer b = rt.colorBuffer;
            return (b.instanceID == rt.GetInstanceID()) + " " + (b.bufferPtr != IntPtr.Zero) + " " + rt.IsCreated();
        }

        public static string SetActiveNull()
        {
            return Try(() => { RenderTexture.active = null; return "active " + (RenderTexture.active == null); });
        }

        public static string Temporary()
        {
            RenderTexture rt = RenderTexture.GetTemporary(64, 32, 24, 0, 0, 1);
            string text = rt.width + "x" + rt.height + " depth " + rt.depth;
            RenderTexture.ReleaseTemporary(rt);
            RenderTexture.ReleaseTemporary(null);
            return text;
        }

        // ---------------------------------------------------------------- probes and settings

        public static string ProbeTextures(ReflectionProbe probe, Texture texture)
        {
            probe.bakedTexture = texture;
            string text = (probe.bakedTexture == texture) + " ";
            probe.bakedTexture = null;
            text += (probe.bakedTexture == null);
            probe.intensity = 2.5f;
            probe.size = new Vector3(1, 2, 3);
            probe.resolution = 64;
            probe.importance = 3;
            return text + " " + F(probe.intensity) + " " + F(probe.size.y) + " " + probe.resolution + " " + probe.importance;
        }

        public static string Blend()
        {
            return Try(() => "blend " + ReflectionProbe.BlendCubemap(null, null, 0.5f, null));
        }

        public static string CustomShader(int type)
        {
            GraphicsSettings.SetShaderMode(type, 2);
            GraphicsSettings.SetCustomShader(type, null);
            return (GraphicsSettings.GetCustomShader(type) == null) + " " + GraphicsSettings.GetShaderMode(type);
        }

        // ---------------------------------------------------------------- LOD groups

        public static string SetHeights(LODGroup group, float[] heights, Renderer renderer)
        {
            LOD[] lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                lods[i] = new LOD(heights[i], new Renderer[] { renderer, null });
            group.SetLODs(lods);
            return Heights(group);
        }

        public static string Heights(LODGroup group)
        {
            string text = group.lodCount.ToString() + ":";
            foreach (LOD lod in group.GetLODs())
                text += " " + F(lod.screenRelativeTransitionHeight);
            return text;
        }

        public static string Renderers(LODGroup group)
        {
            string text = "";
            foreach (LOD lod in group.GetLODs())
                foreach (Renderer r in lod.renderers)
                    text += (text.Length == 0 ? "" : " ") + (r == null ? "null" : r.GetType().Name);
            return text;
        }

        public static string CrossFade(float seconds)
        {
            return Try(() => { LODGroup.crossFadeAnimationDuration = seconds; return "set " + F(LODGroup.crossFadeAnimationDuration); });
        }

        // ---------------------------------------------------------------- culling groups

        static CullingGroup s_Kept;
        static WeakReference s_KeptSpheres;

        // No camera culls the spheres here: each reads invisible in distance
        // band 0, so the visibility and distance queries see only that.
        public static string Culling()
        {
            CullingGroup group = new CullingGroup();
            BoundingSphere[] spheres = new BoundingSphere[3];
            group.SetBoundingSpheres(spheres);
            string text = group.enabled + " " + group.IsVisible(2) + " " + group.GetDistance(2);
            text += " | " + Try(() => "distance " + group.GetDistance(3));
            text += " | " + Try(() => "visible " + group.IsVisible(-1));
            int[] result = new int[2];
            text += " | " + group.QueryIndices(false, 0, 0, result, 0) + " " + result[0] + " " + result[1];
            text += " | " + group.QueryIndices(true, 0, 0, null, 0);
            group.enabled = false;
            text += " | " + group.enabled;
            group.Dispose();
            text += " | " + Try(() => "query " + group.QueryIndices(false, 0, 0, null, -2));
            text += " | " + Try(() => "visible " + group.IsVisible(-1));
            text += " | " + Try(() => "visible " + group.IsVisible(0));
            group.Dispose();
            return text + " | " + (group.NativePointer == IntPtr.Zero);
        }

        public static CullingGroup KeepSpheres()
        {
            s_Kept = new CullingGroup();
            BoundingSphere[] spheres = new BoundingSphere[64];
            spheres[5].radius = 7;
            s_Kept.SetBoundingSpheres(spheres);
            s_KeptSpheres = new WeakReference(spheres);
            return s_Kept;
        }

        public static object KeptSpheres()
        {
            return s_KeptSpheres.Target;
        }

        public static string ReleaseKept()
        {
            s_Kept.Dispose();
            s_Kept = null;
            return "released";
        }

        public static string Abandon()
        {
            CullingGroup group = new CullingGroup();
            group.FinalizerFailure();
            return (group.NativePointer == IntPtr.Zero).ToString();
        }

        // ---------------------------------------------------------------- benchmark

        public static int ReadPixels32(Texture2D t, int times)
        {
            int sum = 0;
            for (int i = 0; i < times; ++i)
                sum += t.GetPixels32(0).Length;
            return sum;
        }
    }
}
