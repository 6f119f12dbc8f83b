using System;
using System.Collections.Generic;
using OrvelEngine;
using OrvelEngine.Rendering;

// Managed callers of the renderer, property-block, settings, Graphics, GL and
// Screen calls; each reports what it saw.
namespace GraphicsTableCalls
{
    static class Text
    {
        public static string Try(Action call)
        {
            try { call(); return "ok"; }
            catch (Exception e) { return e.GetType().FullName + ": " + e.Message; }
        }

        // Up to three decimals, built from integers: formatting a float with a
        // culture needs a native library the test runtime does not ship.
        public static string F(float value)
        {
            int scaled = (int)Math.Round(value * 1000.0f);
            string sign = scaled < 0 ? "-" : "";
            scaled = Math.Abs(scaled);
            int fraction = scaled % 1000;
            if (fraction == 0)
                return sign + (scaled / 1000);
            return sign + (scaled / 1000) + "." + fraction.ToString().PadLeft(3, '0').TrimEnd('0');
        }
    }

    public static class Renderers
    {
        public static void SetSharedMaterial(Renderer renderer, Material material) { renderer.sharedMaterial = material; }
        public static void SetSharedMaterials(Renderer renderer, Material[] materials) { renderer.sharedMaterials = materials; }

        public static string SharedMaterials(Renderer renderer)
        {
            Material[] materials = renderer.sharedMaterials;
            return (renderer.sharedMaterial == null ? "null" : renderer.sharedMaterial.name) + " " +
                   (materials == null ? "null" : materials.GetType().GetElementType().Name + "[" + materials.Length + "]");
        }

        public static string CastShadows(Renderer renderer, bool value)
        {
            renderer.castShadows = value;
            string text = renderer.shadowCastingMode + " " + renderer.castShadows;
            renderer.shadowCastingMode = 3;
            return text + " " + renderer.castShadows;
        }

        public static void SetSubsetIndex(Renderer renderer, int index, int subset) { renderer.SetSubset(index, subset); }

        public static void SetPropertyBlock(Renderer renderer, MaterialPropertyBlock block) { renderer.SetPropertyBlock(block); }

        public static string CopyBlock(Renderer renderer, int name)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat(name, 9.0f);
            renderer.SetPropertyBlock(block);
            MaterialPropertyBlock copy = new MaterialPropertyBlock();
            copy.SetFloat(name + 1, 1.0f);
            renderer.GetPropertyBlock(copy);
            string text = Text.F(copy.GetFloat(name)) + " " + Text.F(copy.GetFloat(name + 1));
            renderer.SetPropertyBlock(null);
            renderer.GetPropertyBlock(copy);
            return text + " " + copy.isEmpty;
        }

        public static string BadArguments(Renderer renderer, Renderer destroyed)
        {
            return Text.Try(() => destroyed.sharedMaterials = null) + " | " +
                   Text.Try(() => renderer.GetPropertyBlock(null)) + " | " +
                   Text.Try(() => ((LineRenderer)destroyed).SetPositions(null)) + " | " +
                   Text.Try(() => destroyed.sharedMaterials = new Material[0]);
        }

        public static void SetColors(LineRenderer line, float r, float g, float b, float a)
        {
            line.SetColors(new Color { r = r, g = g, b = b, a = a }, new Color { r = 0, g = 0, b = 0, a = 1 });
        }

        public static void SetPositions(LineRenderer line, Vector3[] positions) { line.SetPositions(positions); }

        public static string Trail(TrailRenderer trail)
        {
            trail.time = 2.5f;
            trail.autodestruct = true;
            trail.Clear();
            return Text.F(trail.time) + " " + trail.autodestruct;
        }

        public static string Projector(Projector projector, Material material)
        {
            projector.orthographic = true;
            projector.ignoreLayers = 6;
            projector.material = material;
            return projector.orthographic + " " + projector.ignoreLayers + " " + (projector.material == material);
        }

        public static string LensFlareColor(LensFlare flare)
        {
            flare.color = new Color { r = 0.25f, g = 0.5f, b = 0.75f, a = 1.0f };
            flare.brightness = 2.0f;
            Color c = flare.color;
            return Text.F(c.r) + " " + Text.F(c.b) + " " + Text.F(flare.brightness);
        }

        public static int ClosestProbes(Renderer renderer)
        {
            List<ReflectionProbeBlendInfo> list = new List<ReflectionProbeBlendInfo>();
            list.Add(new ReflectionProbeBlendInfo());
            renderer.GetClosestReflectionProbes(list);
            return list.Count;
        }
    }

    public static class Blocks
    {
        public static string Defaults(int name)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            Vector4 v = block.GetVector(name);
            Matrix4x4 m = block.GetMatrix(name);
            string text = Text.F(block.GetFloat(name)) + " " + Text.F(v.x + v.y + v.z + v.w) + " " +
                          Text.F(m.m00 + m.m11 + m.m22 + m.m33) + " " + Text.F(m.m01 + m.m10 + m.m30) + " " +
                          (block.GetTexture(name) == null) + " " + block.isEmpty;
            block.SetVector(name, new Vector4 { x = 1, y = 2, z = 3, w = 4 });
            block.SetFloat(name, 0.5f);
            v = block.GetVector(name);
            text += " " + Text.F(block.GetFloat(name)) + " " + Text.F(v.w) + " " + block.isEmpty;
            block.Clear();
            return text + " " + block.isEmpty;
        }

        public static string DisposeTwice()
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.SetFloat(1, 1.0f);
            block.Dispose();
            string text = Text.Try(() => block.DestroyAgain());
            text += " | " + Text.Try(() => block.GetFloat(1));
            text += " | " + Text.Try(() => block.SetTexture(1, null));
            return text;
        }

        public static string TextureBeforeBlock(Texture texture)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            string text = Text.Try(() => block.SetTexture(3, null));
            block.SetTexture(3, texture);
            text += " " + (block.GetTexture(3) == texture);
            return text;
        }

        // The benchmark's baseline: two empty internal calls per iteration.
        public static int EmptyCalls(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                TestProbe.Empty();
                TestProbe.Empty();
            }
            return count;
        }

        public static MaterialPropertyBlock NewBlock() { return new MaterialPropertyBlock(); }

        // A round trip per iteration, for the benchmark.
        public static float RoundTrips(MaterialPropertyBlock block, int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
            {
                block.SetFloat(7, i);
                sum += block.GetFloat(7);
            }
            return sum;
        }
    }

    public static class Settings
    {
        public static string AmbientLight(float r)
        {
            RenderSettings.ambientLight = new Color { r = r, g = 0.5f, b = 0.25f, a = 1.0f };
            return Text.F(RenderSettings.ambientSkyColor.r) + " " + Text.F(RenderSettings.ambientLight.g);
        }

        public static int MaxQueuedFrames(int value)
        {
            QualitySettings.maxQueuedFrames = value;
            return QualitySettings.maxQueuedFrames;
        }

        public static string Levels()
        {
            QualitySettings.SetQualityLevel(0, false);
            QualitySettings.DecreaseLevel(false);
            string text = QualitySettings.GetQualityLevel().ToString();
            QualitySettings.IncreaseLevel(false);
            text += " " + QualitySettings.currentLevel + " " + QualitySettings.names.Length;
            return text;
        }

        public static string SetLightmaps(Texture2D first, bool nullSecond)
        {
            LightmapData a = new LightmapData { lightmapFar = first };
            LightmapData[] array = new LightmapData[] { a, nullSecond ? null : new LightmapData(), a };
            return Text.Try(() => LightmapSettings.lightmaps = array) + " " + LightmapSettings.lightmaps.Length;
        }

        public static int ClearLightmaps()
        {
            LightmapSettings.lightmaps = null;
            return LightmapSettings.lightmaps.Length;
        }

        public static string FirstLightmap()
        {
            LightmapData[] all = LightmapSettings.lightmaps;
            return all.Length == 0 ? "none" : (all[0].lightmapFar == null ? "null" : all[0].lightmapFar.name) + " " + (all[0].lightmapNear == null);
        }

        public static string LightmapsMode(int mode)
        {
            return Text.Try(() => LightmapSettings.lightmapsMode = mode) + " " + LightmapSettings.lightmapsMode;
        }

        public static string BakedProbes(LightProbes probes, int length)
        {
            return Text.Try(() => probes.bakedProbes = new SphericalHarmonicsL2[length]) + " " + probes.count + " " + probes.bakedProbes.Length;
        }

        public static float InterpolatedProbeUntouched()
        {
            SphericalHarmonicsL2 probe = new SphericalHarmonicsL2();
            probe.shr0 = 42.0f;
            INTERNAL(ref probe);
            return probe.shr0;
        }

        static void INTERNAL(ref SphericalHarmonicsL2 probe)
        {
            SphericalHarmonicsL2 result = probe;
            LightProbes.GetInterpolatedProbe(new Vector3(), null, out result);
            probe = result;
        }
    }

    public static class Drawing
    {
        public static string Begin(int mode) { return Text.Try(() => GL.Begin(mode)); }
        public static void EndImmediate() { GL.End(); }
        public static void MultiTexCoord2(int unit, float x, float y) { GL.MultiTexCoord2(unit, x, y); }
        public static void TexCoord2(float x, float y) { GL.TexCoord2(x, y); }
        public static void Push() { GL.PushMatrix(); }
        public static void Pop() { GL.PopMatrix(); }
        public static void LoadProjection(float scale)
        {
            Matrix4x4 m = new Matrix4x4 { m00 = scale, m11 = scale, m22 = scale, m33 = 1 };
            GL.LoadProjectionMatrix(m);
        }
        public static void Clear(bool clearDepth, bool clearColor) { GL.Clear(clearDepth, clearColor, new Color { r = 1, a = 1 }); }
        public static string DrawMeshNow(Mesh mesh)
        {
            return Text.Try(() => Graphics.DrawMeshNow(mesh, new Matrix4x4())) + " " +
                   Text.Try(() => Graphics.DrawMeshNow(mesh, new Vector3(), new Quaternion(0, 0, 0, 1)));
        }
        public static void Queue(Mesh mesh, Material material, int probeAnchor, bool withBlock)
        {
            MaterialPropertyBlock block = null;
            if (withBlock)
            {
                block = new MaterialPropertyBlock();
                block.SetFloat(5, 2.0f);
            }
            Graphics.DrawMesh(mesh, new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1), material, 3, block, probeAnchor);
        }
        public static void DrawProceduralIndirectNull() { Graphics.DrawProceduralIndirect(0, null, 0); }
        public static string BlitBadArguments(Material material)
        {
            return Text.Try(() => Graphics.Blit(null, null, null, 0)) + " | " +
                   Text.Try(() => Graphics.BlitMultiTap(null, null, material, null)) + " | " +
                   Text.Try(() => Graphics.ExecuteCommandBuffer(null));
        }
        public static void SetFullScreen(bool value) { Screen.fullScreen = value; }
        public static string Planes(int count)
        {
            Plane[] planes = new Plane[count];
            string text = Text.Try(() => GeometryUtility.ExtractPlanes(planes, new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1 }));
            Bounds inside = new Bounds();
            text += " " + (count == 0 ? "-" : Text.F(planes[0].m_Normal.x));
            text += " " + GeometryUtility.TestPlanesAABB(planes, inside);
            return text;
        }
        public static string RenderBufferWithoutSurface()
        {
            RenderBuffer buffer = new RenderBuffer();
            RenderBufferHelper.SetLoadActionOf(buffer, 2);
            return RenderBufferHelper.LoadActionOf(buffer) + " " + RenderBufferHelper.StoreActionOf(buffer);
        }
    }
}
