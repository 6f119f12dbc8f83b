using System;
using System.Collections.Generic;
using OrvelEngine;

// Managed callers of the shader, material and mesh calls; each reports what it saw.
namespace GraphicsCalls
{
    public static class Report
    {
        public static string Try(Func<string> call)
        {
            try { return call(); }
            catch (Exception e) { return e.GetType().FullName + ": " + e.Message; }
        }

        // Each value to three decimals without the runtime's number formatting.
        public static string Floats(params float[] values)
        {
            string[] parts = new string[values.Length];
            for (int i = 0; i < values.Length; ++i)
            {
                int thousandths = (int)Math.Round(values[i] * 1000);
                string text = thousandths < 0 ? "-" : "";
                thousandths = Math.Abs(thousandths);
                text += (thousandths / 1000).ToString();
                if (thousandths % 1000 != 0)
                    text += "." + (thousandths % 1000).ToString().PadLeft(3, '0').TrimEnd('0');
                parts[i] = text;
            }
            return string.Join(" ", parts);
        }
    }

    public static class Shaders
    {
        public static bool SetPass(Material material, int pass) { return material.SetPass(pass); }
        public static int PassCount(Material material) { return material.passCount; }

        public static string KeywordAfterDisable(string name)
        {
            Shader.DisableKeyword(name);
            string first = Shader.IsKeywordEnabled(name) ? "on" : "off";
            Shader.EnableKeyword(name);
            string second = Shader.IsKeywordEnabled(name) ? "on" : "off";
            Shader.DisableKeyword(name);
            return first + " " + second + " " + (Shader.IsKeywordEnabled(name) ? "on" : "off");
        }

        public static void Lerp(Material material, Material start, Material end, float t) { material.Lerp(start, end, t); }
        public static string LerpWithNull(Material material, Material start)
        {
            return Report.Try(() => { material.Lerp(start, null, 0.5f); return "lerped"; });
        }

        public static string ScaleThenOffset(Material material)
        {
            material.SetTextureOffset("_MainTex", new Vector2 { x = 0.25f, y = 0.5f });
            material.SetTextureScale("_MainTex", new Vector2 { x = 2, y = 3 });
            Vector4 a = material.GetTextureScaleAndOffset("_MainTex");
            material.SetTextureOffset("_MainTex", new Vector2 { x = 0.75f, y = 1 });
            Vector4 b = material.GetTextureScaleAndOffset("_MainTex");
            return Report.Floats(a.x, a.y, a.z, a.w) + " | " + Report.Floats(b.x, b.y, b.z, b.w);
        }

        public static string CopyFromNull(Material material)
        {
            return Report.Try(() => { material.CopyPropertiesFromMaterial(null); return "nothing raised"; });
        }

        public static string CreateWithNullShader()
        {
            return Report.Try(() => { new Material((Shader)null); return "made"; });
        }
        public static string CreateWithNullMaterial()
        {
            return Report.Try(() => { new Material((Material)null); return "made"; });
        }
        public static string CreateWithNullString()
        {
            return Report.Try(() => { new Material((string)null); return "made"; });
        }
        public static Material CreateWithShader(Shader shader) { return new Material(shader); }
        public static Material CreateWithMaterial(Material source) { return new Material(source); }
        public static Material CreateWithString(string contents) { return new Material(contents); }

        public static string Properties(Material material)
        {
            material.SetColor("_Color", new Color { r = 0.5f, g = 0.25f, b = 1, a = 1 });
            Color c = material.GetColor("_Color");
            material.SetFloat("_Gloss", 0.75f);
            Matrix4x4 m = new Matrix4x4();
            m.m00 = 2; m.m11 = 3; m.m22 = 4; m.m33 = 1; m.m03 = 7;
            material.SetMatrix("_Mat", m);
            Matrix4x4 back = material.GetMatrix("_Mat");
            return Report.Floats(c.r, c.g, c.b, c.a) + " | " + Report.Floats(material.GetFloat("_Gloss")) + " | " +
                   Report.Floats(back.m00, back.m11, back.m22, back.m03) + " | " + material.HasProperty("_Gloss") + " " +
                   material.HasProperty("_Nothing");
        }

        public static string Keywords(Material material)
        {
            material.shaderKeywords = new string[] { "B_ON", "A_ON" };
            string names = string.Join(",", material.shaderKeywords);
            material.DisableKeyword("B_ON");
            return names + " " + material.IsKeywordEnabled("A_ON") + " " + material.IsKeywordEnabled("B_ON") + " " +
                   material.shaderKeywords.Length;
        }

        public static string Tags(Material material)
        {
            material.SetOverrideTag("RenderType", "Custom");
            return material.GetTag("RenderType", false, "none") + " " + material.GetTag("Absent", true, "fallback");
        }

        public static string Queues(Material material)
        {
            string before = material.renderQueue.ToString();
            material.renderQueue = 2450;
            return before + " " + material.renderQueue;
        }

        public static Shader GetShader(Material material) { return material.shader; }
        public static Shader Find(string name) { return Shader.Find(name); }
        public static int PropertyToID(string name) { return Shader.PropertyToID(name); }

        public static void SetGlobals(float value)
        {
            Shader.SetGlobalFloat(Shader.PropertyToID("_GlobalGloss"), value);
            Shader.SetGlobalColor("_GlobalTint", new Color { r = value, g = 0, b = 0, a = 1 });
            Shader.SetGlobalBuffer("_GlobalBuffer", null);
        }

        public static string Lod(Shader shader)
        {
            int before = shader.maximumLOD;
            shader.maximumLOD = 300;
            Shader.globalMaximumLOD = 250;
            string text = before + " " + shader.maximumLOD + " " + Shader.globalMaximumLOD + " " + shader.isSupported + " " +
                          shader.renderQueue;
            Shader.globalMaximumLOD = int.MaxValue;
            return text;
        }

        public static string Variants(Shader shader)
        {
            ShaderVariantCollection collection = new ShaderVariantCollection();
            var variant = new ShaderVariantCollection.ShaderVariant(shader, 0, "KEY_A", "KEY_B");
            string text = collection.Add(variant) + " " + collection.Add(variant) + " " + collection.variantCount + " " +
                          collection.shaderCount + " " + collection.Contains(variant);
            var other = new ShaderVariantCollection.ShaderVariant(shader, 0, "KEY_A");
            text += " " + collection.Contains(other) + " " + collection.Remove(variant) + " " + collection.variantCount;
            collection.Add(other);
            collection.Clear();
            text += " " + collection.variantCount + " " + collection.isWarmedUp;
            return text;
        }
    }

    public static class Meshes
    {
        static Vector3 V(float x, float y, float z) { return new Vector3(x, y, z); }
        static Vector3[] Triangle() { return new Vector3[] { V(0, 0, 0), V(1, 0, 0), V(0, 1, 0) }; }

        public static Mesh NewMesh() { return new Mesh(); }

        public static string NormalsOfVerticesOnly(Mesh mesh)
        {
            mesh.vertices = Triangle();
            Vector3[] normals = mesh.normals;
            return (normals == null ? "null" : normals.GetType().Name + " " + normals.Length) + " " + mesh.vertices.Length;
        }

        public static string Colors32(Mesh mesh)
        {
            Color32[] colors = mesh.colors32;
            return colors == null ? "null" : colors.GetType().Name + " " + colors.Length;
        }

        public static string ChannelsRoundTrip(Mesh mesh)
        {
            mesh.vertices = Triangle();
            mesh.uv3 = new Vector2[] { new Vector2 { x = 1, y = 2 }, new Vector2 { x = 3, y = 4 }, new Vector2 { x = 5, y = 6 } };
            string before = mesh.uv3.Length + " " + Report.Floats(mesh.uv3[2].x, mesh.uv3[2].y);
            mesh.uv3 = null;
            mesh.colors = new Color[] { new Color { r = 1, a = 1 }, new Color { g = 1, a = 1 }, new Color { b = 1, a = 1 } };
            Color32[] bytes = mesh.colors32;
            return before + " | " + mesh.uv3.Length + " " + mesh.uv.Length + " | " + bytes[1].g + " " + bytes[1].r;
        }

        public static string TrianglesCollapseSubMeshes(Mesh mesh)
        {
            mesh.vertices = Triangle();
            mesh.subMeshCount = 2;
            mesh.SetTriangles(new int[] { 0, 1, 2 }, 1);
            int before = mesh.subMeshCount;
            mesh.triangles = new int[] { 0, 2, 1 };
            int[] back = mesh.triangles;
            return before + " " + mesh.subMeshCount + " " + string.Join(",", Array.ConvertAll(back, i => i.ToString())) + " " +
                   mesh.GetTopology(0);
        }

        public static void SetSubMeshCount(Mesh mesh, int count) { mesh.subMeshCount = count; }
        public static int GetTopology(Mesh mesh, int submesh) { return mesh.GetTopology(submesh); }
        public static int SubMeshCount(Mesh mesh) { return mesh.subMeshCount; }

        public static string BlendShapes(Mesh mesh)
        {
            mesh.vertices = Triangle();
            Vector3[] deltas = { V(1, 0, 0), V(0, 0, 0), V(0, 2, 0) };
            string text = "";
            mesh.AddBlendShapeFrame("Smile", 50, deltas, null, null);
            text += mesh.blendShapeCount + ":" + mesh.GetBlendShapeFrameCount(0);
            mesh.AddBlendShapeFrame("Smile", 80, deltas, null, null);
            text += " " + mesh.blendShapeCount + ":" + mesh.GetBlendShapeFrameCount(0);
            mesh.AddBlendShapeFrame("Blink", 100, deltas, deltas, null);
            text += " " + mesh.blendShapeCount + ":" + mesh.GetBlendShapeFrameCount(1) + " " + mesh.GetBlendShapeName(1) +
                    " " + mesh.GetBlendShapeIndex("Blink") + " " + Report.Floats(mesh.GetBlendShapeFrameWeight(0, 1), mesh.GetBlendShapeFrameWeight(1, 0));
            mesh.AddBlendShapeFrame("Blink", 120, deltas, null, null);
            text += " | " + Report.Try(() => { mesh.AddBlendShapeFrame("Blink", 110, deltas, null, null); return "added"; });
            text += " | " + Report.Try(() => { mesh.AddBlendShapeFrame("Smile", 200, deltas, null, null); return "added"; });
            text += " | " + Report.Try(() => { mesh.AddBlendShapeFrame("New", 1, new Vector3[2], null, null); return "added"; });
            text += " | " + Report.Try(() => { mesh.AddBlendShapeFrame("New", 1, deltas, new Vector3[4], null); return "added"; });
            text += " | " + mesh.blendShapeCount + ":" + mesh.GetBlendShapeFrameCount(0) + ":" + mesh.GetBlendShapeFrameCount(1);
            Vector3[] outVertices = new Vector3[3], outNormals = new Vector3[3];
            mesh.GetBlendShapeFrameVertices(1, 0, outVertices, outNormals, null);
            text += " | " + Report.Floats(outVertices[2].y, outNormals[0].x, outVertices[1].x);
            return text;
        }

        public static string BlendShapeBadIndices(Mesh mesh)
        {
            string text = Report.Try(() => mesh.GetBlendShapeName(-1));
            text += " | " + Report.Try(() => mesh.GetBlendShapeFrameCount(5).ToString());
            text += " | " + Report.Try(() => mesh.GetBlendShapeFrameWeight(0, 9).ToString());
            text += " | " + Report.Try(() => mesh.GetBlendShapeFrameWeight(0, -1).ToString());
            text += " | " + Report.Try(() => { mesh.GetBlendShapeFrameVertices(0, 0, new Vector3[3], new Vector3[4], null); return "read"; });
            text += " | " + Report.Try(() => { mesh.GetBlendShapeFrameVertices(0, 0, new Vector3[2], null, null); return "read"; });
            return text;
        }

        public static void ClearBlendShapes(Mesh mesh) { mesh.ClearBlendShapes(); }
        public static int BlendShapeCount(Mesh mesh) { return mesh.blendShapeCount; }

        public static string CombineWithNullMesh(Mesh target)
        {
            CombineInstance a = new CombineInstance();
            a.mesh = null;
            a.transform = Identity();
            string text = (a.mesh == null ? "null" : "mesh");
            target.CombineMeshes(new CombineInstance[] { a }, true, true);
            return text + " " + target.vertexCount;
        }

        public static string Combine(Mesh source, Mesh target)
        {
            CombineInstance a = new CombineInstance { mesh = source, transform = Identity() };
            CombineInstance b = new CombineInstance { mesh = source, transform = Identity() };
            target.CombineMeshes(new CombineInstance[] { a, b }, true, true);
            return (a.mesh == source) + " " + target.vertexCount + " " + target.triangles.Length;
        }

        static Matrix4x4 Identity()
        {
            Matrix4x4 m = new Matrix4x4();
            m.m00 = m.m11 = m.m22 = m.m33 = 1;
            return m;
        }

        public static string UVLists(Mesh mesh)
        {
            mesh.vertices = Triangle();
            List<Vector4> four = new List<Vector4> { new Vector4 { x = 1, w = 4 }, new Vector4 { y = 2 }, new Vector4 { z = 3 } };
            mesh.SetUVs(1, four);
            List<Vector2> two = new List<Vector2>();
            mesh.GetUVs(1, two);
            string text = two.Count + " " + Report.Floats(two[0].x, two[0].y);
            mesh.SetUVs(7, four);
            mesh.GetUVs(7, two);
            text += " | " + two.Count + " " + mesh.uv2.Length;
            return text;
        }

        public static string ShortArrays(Mesh mesh)
        {
            mesh.vertices = Triangle();
            mesh.uv2 = new Vector2[] { new Vector2 { x = 1 }, new Vector2 { x = 2 }, new Vector2 { x = 3 } };
            Vector2[] small = new Vector2[2];
            string text = Report.Try(() => { GetUVsInto(mesh, small, 1, 2); return "read"; }) + " " + Report.Floats(small[0].x);
            text += " | " + Report.Try(() => { SetUVsFrom(mesh, small, 1, 2, 3); return "written"; }) + " " + mesh.uv2.Length;
            List<Vector3> list = new List<Vector3> { V(0, 0, 0) };
            Mesh.ResizeListForTests(list, 40);
            text += " | " + Report.Try(() => { mesh.SetVertices(list); return "written"; }) + " " + mesh.vertexCount;
            return text;
        }

        static void GetUVsInto(Mesh mesh, Array array, int channel, int dim) { mesh.GetUVsForTests(array, channel, dim); }
        static void SetUVsFrom(Mesh mesh, Array array, int channel, int dim, int count) { mesh.SetUVsForTests(array, channel, dim, count); }

        public static int TooManyVertices(Mesh mesh)
        {
            mesh.vertices = new Vector3[70000];
            return mesh.vertexCount;
        }

        public static void SetRootBone(SkinnedMeshRenderer renderer, Transform bone) { renderer.rootBone = bone; }
        public static void SetBones(SkinnedMeshRenderer renderer, Transform[] bones) { renderer.bones = bones; }
        public static Transform[] GetBones(SkinnedMeshRenderer renderer) { return renderer.bones; }

        public static string Filter(MeshFilter filter, Mesh mesh)
        {
            filter.sharedMesh = mesh;
            return (filter.sharedMesh == mesh) + " " + (filter.mesh != null);
        }
    }
}

namespace GraphicsCalls
{
    // The calls the benchmarks repeat.
    public static class Bench
    {
        static Mesh s_Mesh;

        public static void Setup(int vertexCount)
        {
            s_Mesh = new Mesh();
            s_Mesh.vertices = new Vector3[vertexCount];
        }

        public static int ReadVertices() { return s_Mesh.vertices.Length; }
    }
}
