using System;
using System.Collections.Generic;
using OrvelEngine;

// Managed callers of the canvas, canvas group, canvas renderer and rect
// transform utility calls; each reports what it saw as text, exceptions as
// "Type: message".
namespace CanvasUICalls
{
    public static class Calls
    {
        static string Describe(Exception e) { return e.GetType().Name + ": " + e.Message; }

        // Every instance call of the three classes, by name, run on the given
        // objects (null, or wrappers of destroyed objects): the names of those
        // that raised no NullReferenceException, space separated.
        public static string CallsWithoutNullReference(Canvas canvas, CanvasGroup group, CanvasRenderer renderer)
        {
            var calls = new List<KeyValuePair<string, Action>>
            {
                Entry("Canvas.renderMode", () => { var v = canvas.renderMode; }),
                Entry("Canvas.renderMode=", () => canvas.renderMode = RenderMode.WorldSpace),
                Entry("Canvas.isRootCanvas", () => { var v = canvas.isRootCanvas; }),
                Entry("Canvas.worldCamera", () => { var v = canvas.worldCamera; }),
                Entry("Canvas.worldCamera=", () => canvas.worldCamera = null),
                Entry("Canvas.pixelRect", () => { var v = canvas.pixelRect; }),
                Entry("Canvas.scaleFactor", () => { var v = canvas.scaleFactor; }),
                Entry("Canvas.scaleFactor=", () => canvas.scaleFactor = 2),
                Entry("Canvas.referencePixelsPerUnit", () => { var v = canvas.referencePixelsPerUnit; }),
                Entry("Canvas.referencePixelsPerUnit=", () => canvas.referencePixelsPerUnit = 2),
                Entry("Canvas.overridePixelPerfect", () => { var v = canvas.overridePixelPerfect; }),
                Entry("Canvas.overridePixelPerfect=", () => canvas.overridePixelPerfect = true),
                Entry("Canvas.pixelPerfect", () => { var v = canvas.pixelPerfect; }),
                Entry("Canvas.pixelPerfect=", () => canvas.pixelPerfect = true),
                Entry("Canvas.planeDistance", () => { var v = canvas.planeDistance; }),
                Entry("Canvas.planeDistance=", () => canvas.planeDistance = 3),
                Entry("Canvas.renderOrder", () => { var v = canvas.renderOrder; }),
                Entry("Canvas.overrideSorting", () => { var v = canvas.overrideSorting; }),
                Entry("Canvas.overrideSorting=", () => canvas.overrideSorting = true),
                Entry("Canvas.sortingOrder", () => { var v = canvas.sortingOrder; }),
                Entry("Canvas.sortingOrder=", () => canvas.sortingOrder = 3),
                Entry("Canvas.targetDisplay", () => { var v = canvas.targetDisplay; }),
                Entry("Canvas.targetDisplay=", () => canvas.targetDisplay = 1),
                Entry("Canvas.sortingLayerID", () => { var v = canvas.sortingLayerID; }),
                Entry("Canvas.sortingLayerID=", () => canvas.sortingLayerID = 0),
                Entry("Canvas.cachedSortingLayerValue", () => { var v = canvas.cachedSortingLayerValue; }),
                Entry("Canvas.sortingLayerName", () => { var v = canvas.sortingLayerName; }),
                Entry("Canvas.sortingLayerName=", () => canvas.sortingLayerName = "Default"),
                Entry("CanvasGroup.alpha", () => { var v = group.alpha; }),
                Entry("CanvasGroup.alpha=", () => group.alpha = 0.5f),
                Entry("CanvasGroup.interactable", () => { var v = group.interactable; }),
                Entry("CanvasGroup.interactable=", () => group.interactable = false),
                Entry("CanvasGroup.blocksRaycasts", () => { var v = group.blocksRaycasts; }),
                Entry("CanvasGroup.blocksRaycasts=", () => group.blocksRaycasts = false),
                Entry("CanvasGroup.ignoreParentGroups", () => { var v = group.ignoreParentGroups; }),
                Entry("CanvasGroup.ignoreParentGroups=", () => group.ignoreParentGroups = true),
                Entry("CanvasRenderer.SetColor", () => renderer.SetColor(new Color { r = 1, g = 1, b = 1, a = 1 })),
                Entry("CanvasRenderer.GetColor", () => renderer.GetColor()),
                Entry("CanvasRenderer.GetAlpha", () => renderer.GetAlpha()),
                Entry("CanvasRenderer.SetAlpha", () => renderer.SetAlpha(0.5f)),
                Entry("CanvasRenderer.EnableRectClipping", () => renderer.EnableRectClipping(new Rect())),
                Entry("CanvasRenderer.DisableRectClipping", () => renderer.DisableRectClipping()),
                Entry("CanvasRenderer.hasRectClipping", () => { var v = renderer.hasRectClipping; }),
                Entry("CanvasRenderer.hasPopInstruction", () => { var v = renderer.hasPopInstruction; }),
                Entry("CanvasRenderer.hasPopInstruction=", () => renderer.hasPopInstruction = true),
                Entry("CanvasRenderer.materialCount", () => { var v = renderer.materialCount; }),
                Entry("CanvasRenderer.materialCount=", () => renderer.materialCount = 1),
                Entry("CanvasRenderer.SetMaterial", () => renderer.SetMaterial(null, 0)),
                Entry("CanvasRenderer.GetMaterial", () => renderer.GetMaterial(0)),
                Entry("CanvasRenderer.popMaterialCount", () => { var v = renderer.popMaterialCount; }),
                Entry("CanvasRenderer.popMaterialCount=", () => renderer.popMaterialCount = 1),
                Entry("CanvasRenderer.SetPopMaterial", () => renderer.SetPopMaterial(null, 0)),
                Entry("CanvasRenderer.GetPopMaterial", () => renderer.GetPopMaterial(0)),
                Entry("CanvasRenderer.SetTexture", () => renderer.SetTexture(null)),
                Entry("CanvasRenderer.SetMesh", () => renderer.SetMesh(null)),
                Entry("CanvasRenderer.Clear", () => renderer.Clear()),
                Entry("CanvasRenderer.relativeDepth", () => { var v = renderer.relativeDepth; }),
                Entry("CanvasRenderer.cull", () => { var v = renderer.cull; }),
                Entry("CanvasRenderer.cull=", () => renderer.cull = true),
                Entry("CanvasRenderer.absoluteDepth", () => { var v = renderer.absoluteDepth; }),
                Entry("CanvasRenderer.hasMoved", () => { var v = renderer.hasMoved; }),
                Entry("CanvasRenderer.isMask", () => { var v = renderer.isMask; }),
                Entry("CanvasRenderer.isMask=", () => renderer.isMask = true),
            };
            string missing = "";
            foreach (var call in calls)
            {
                try { call.Value(); missing += call.Key + " "; }
                catch (NullReferenceException) { }
                catch (Exception e) { missing += call.Key + "(" + Describe(e) + ") "; }
            }
            return calls.Count + ": " + missing.Trim();
        }

        static KeyValuePair<string, Action> Entry(string name, Action call) { return new KeyValuePair<string, Action>(name, call); }

        public static string SortingAndOrder(Canvas nested, int order)
        {
            nested.sortingOrder = order;
            return nested.sortingOrder + " " + nested.renderOrder + " " + nested.isRootCanvas;
        }

        public static string WorldCameraSetToNull(Canvas canvas)
        {
            canvas.worldCamera = null;
            return canvas.worldCamera == null ? "null" : "camera";
        }

        public static string DefaultMaterials()
        {
            Material a = Canvas.GetDefaultCanvasMaterial();
            Material b = Canvas.GetDefaultCanvasTextMaterial();
            return (a != null) + " " + ReferenceEquals(a, b);
        }

        public static string AlphaKeepsTheColour(CanvasRenderer renderer)
        {
            renderer.SetColor(new Color { r = 0.1f, g = 0.2f, b = 0.3f, a = 1 });
            renderer.SetAlpha(0.25f);
            Color c = renderer.GetColor();
            return c.r + " " + c.g + " " + c.b + " " + c.a + " " + renderer.GetAlpha();
        }

        public static string Depths(CanvasRenderer renderer) { return renderer.relativeDepth + " " + renderer.absoluteDepth; }

        public static string PixelAdjust(Transform element, Canvas canvas, float x, float y)
        {
            Vector2 p = RectTransformUtility.PixelAdjustPoint(new Vector2 { x = x, y = y }, element, canvas);
            return p.x + " " + p.y;
        }

        public static string PixelAdjustRect(RectTransform element, Canvas canvas)
        {
            Rect r = RectTransformUtility.PixelAdjustRect(element, canvas);
            return r.m_XMin + " " + r.m_YMin + " " + r.m_Width + " " + r.m_Height;
        }

        public static string Contains(RectTransform rect, float x, float y, Camera camera)
        {
            return RectTransformUtility.RectangleContainsScreenPoint(rect, new Vector2 { x = x, y = y }, camera).ToString();
        }

        // Lists for the stream calls.

        public static List<UIVertex> Vertices(int n)
        {
            var verts = new List<UIVertex>();
            for (int k = 0; k < n; ++k)
                verts.Add(Vertex(k));
            return verts;
        }

        public static UIVertex Vertex(int k)
        {
            return new UIVertex
            {
                position = new Vector3(k, 2 * k, 3 * k),
                normal = new Vector3(0, k, -1),
                color = new Color32 { r = (byte)k, g = 10, b = 20, a = 255 },
                uv0 = new Vector2 { x = 0.5f * k, y = 1 },
                uv1 = new Vector2 { x = 0, y = k },
                tangent = new Vector4 { x = 1, y = 0, z = k, w = -1 },
            };
        }

        public static object NewList(string kind, int capacity)
        {
            switch (kind)
            {
                case "Vector3": return new List<Vector3>(capacity);
                case "Color32": return new List<Color32>(capacity);
                case "Vector2": return new List<Vector2>(capacity);
                case "Vector4": return new List<Vector4>(capacity);
                case "int": return new List<int>(capacity);
                case "UIVertex": return new List<UIVertex>(capacity);
            }
            return null;
        }

        // A list of n elements made from the vertices' channel (vertex k's value).
        public static object ChannelList(string kind, int n)
        {
            var verts = Vertices(n);
            switch (kind)
            {
                case "Vector3": return verts.ConvertAll(v => v.position);
                case "Normal": return verts.ConvertAll(v => v.normal);
                case "Color32": return verts.ConvertAll(v => v.color);
                case "Vector2": return verts.ConvertAll(v => v.uv0);
                case "Uv1": return verts.ConvertAll(v => v.uv1);
                case "Vector4": return verts.ConvertAll(v => v.tangent);
            }
            return null;
        }

        public static List<int> Indices(int[] values) { return new List<int>(values); }

        static string Text(Vector3 v) { return "(" + v.x + "," + v.y + "," + v.z + ")"; }
        static string Text(Vector2 v) { return "(" + v.x + "," + v.y + ")"; }
        static string Text(Vector4 v) { return "(" + v.x + "," + v.y + "," + v.z + "," + v.w + ")"; }
        static string Text(Color32 c) { return "(" + c.r + "," + c.g + "," + c.b + "," + c.a + ")"; }
        static string Text(UIVertex v)
        {
            return Text(v.position) + Text(v.normal) + Text(v.color) + Text(v.uv0) + Text(v.uv1) + Text(v.tangent);
        }

        // "count/capacity: elements", the first n elements of the items array
        // (past the count too, to see what a reused array kept).
        public static string Describe(object list, int n)
        {
            string text = "";
            if (list is List<Vector3>) { var l = (List<Vector3>)list; text = l.Count + "/" + l.Capacity + ":"; for (int i = 0; i < n; ++i) text += " " + Text(Items(l)[i]); }
            if (list is List<Vector2>) { var l = (List<Vector2>)list; text = l.Count + "/" + l.Capacity + ":"; for (int i = 0; i < n; ++i) text += " " + Text(Items(l)[i]); }
            if (list is List<Vector4>) { var l = (List<Vector4>)list; text = l.Count + "/" + l.Capacity + ":"; for (int i = 0; i < n; ++i) text += " " + Text(Items(l)[i]); }
            if (list is List<Color32>) { var l = (List<Color32>)list; text = l.Count + "/" + l.Capacity + ":"; for (int i = 0; i < n; ++i) text += " " + Text(Items(l)[i]); }
            if (list is List<int>) { var l = (List<int>)list; text = l.Count + "/" + l.Capacity + ":"; for (int i = 0; i < n; ++i) text += " " + Items(l)[i]; }
            if (list is List<UIVertex>) { var l = (List<UIVertex>)list; text = l.Count + "/" + l.Capacity + ":"; for (int i = 0; i < n; ++i) text += " " + Text(Items(l)[i]); }
            return text;
        }

        // The list's items array, read through the list's own copy (every element up to the capacity).
        static T[] Items<T>(List<T> list)
        {
            var items = new T[list.Capacity];
            var field = typeof(List<T>).GetField("_items", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            var array = (T[])field.GetValue(list);
            Array.Copy(array, items, array.Length);
            return items;
        }

        public static string VertexText(int k) { return Text(Vertex(k)); }

        // Rounds of splitting and rebuilding with fresh lists (arrays too
        // short, exact and too long) while the collector runs: the number of
        // elements that came out wrong.
        public static int StressStreams(int rounds)
        {
            int wrong = 0;
            for (int r = 0; r < rounds; ++r)
            {
                int n = 5 + r % 7;
                var verts = Vertices(n);
                int capacity = (r % 3) * n / 2 + 1;
                var positions = new List<Vector3>(capacity); var colors = new List<Color32>(capacity);
                var uv0 = new List<Vector2>(capacity); var uv1 = new List<Vector2>(capacity);
                var normals = new List<Vector3>(capacity); var tangents = new List<Vector4>(capacity);
                var indices = new List<int>(capacity);
                CanvasRenderer.SplitUIVertexStreams(verts, positions, colors, uv0, uv1, normals, tangents, indices);
                var reversed = new List<int>();
                for (int k = n - 1; k >= 0; --k)
                    reversed.Add(k);
                var back = new List<UIVertex>(capacity);
                CanvasRenderer.CreateUIVertexStream(back, positions, colors, uv0, uv1, normals, tangents, reversed);
                for (int k = 0; k < n; ++k)
                {
                    if (Text(positions[k]) != Text(verts[k].position) || colors[k].r != verts[k].color.r ||
                        Text(tangents[k]) != Text(verts[k].tangent) || indices[k] != k)
                        ++wrong;
                    if (Text(back[k]) != Text(verts[n - 1 - k]))
                        ++wrong;
                }
                if (r % 100 == 0)
                    GC.Collect();
            }
            return wrong;
        }

        // The scene's form: a quad split into its channels, six vertices of
        // two triangles made from them, and those indexed: "4 6 0 1 2 3 4 5"
        // and whether the triangles' corners are the quad's.
        public static string SplitQuad()
        {
            var verts = Vertices(4);
            var positions = new List<Vector3>(); var colors = new List<Color32>();
            var uv0 = new List<Vector2>(); var uv1 = new List<Vector2>();
            var normals = new List<Vector3>(); var tangents = new List<Vector4>();
            var indices = new List<int>();
            CanvasRenderer.SplitUIVertexStreams(verts, positions, colors, uv0, uv1, normals, tangents, indices);
            var triangles = new List<UIVertex>();
            CanvasRenderer.CreateUIVertexStream(triangles, positions, colors, uv0, uv1, normals, tangents, new List<int> { 0, 1, 2, 2, 3, 0 });
            var triangleIndices = new List<int>();
            CanvasRenderer.SplitUIVertexStreams(triangles, positions, colors, uv0, uv1, normals, tangents, triangleIndices);
            var added = new List<Vector3>(); var addedColors = new List<Color32>();
            var addedUv0 = new List<Vector2>(); var addedUv1 = new List<Vector2>();
            var addedNormals = new List<Vector3>(); var addedTangents = new List<Vector4>();
            CanvasRenderer.AddUIVertexStream(triangles, added, addedColors, addedUv0, addedUv1, addedNormals, addedTangents);
            return indices.Count + " " + triangles.Count + " " + string.Join(" ", triangleIndices) + " " +
                   (added.Count == 6 && Text(triangles[3]) == Text(verts[2]) && Text(triangles[5]) == Text(verts[0]));
        }
    }

    // The benchmarks' script halves (Benchmarks/Mono/CanvasBindingBenchmarks.cpp).
    public static class Bench
    {
        static List<UIVertex> s_Verts;
        static List<Vector3> s_Positions = new List<Vector3>(), s_Normals = new List<Vector3>();
        static List<Color32> s_Colors = new List<Color32>();
        static List<Vector2> s_Uv0 = new List<Vector2>(), s_Uv1 = new List<Vector2>();
        static List<Vector4> s_Tangents = new List<Vector4>();
        static List<int> s_Indices = new List<int>();

        public static void Prepare(int vertices) { s_Verts = Calls.Vertices(vertices); }

        // One split of the prepared vertices through the internal calls; the
        // number of positions written.
        public static int Split()
        {
            CanvasRenderer.SplitUIVertexStreams(s_Verts, s_Positions, s_Colors, s_Uv0, s_Uv1, s_Normals, s_Tangents, s_Indices);
            return s_Positions.Count;
        }

        // The same six lists and the indices filled by a loop of script code.
        public static int SplitByHand()
        {
            s_Positions.Clear(); s_Normals.Clear(); s_Colors.Clear();
            s_Uv0.Clear(); s_Uv1.Clear(); s_Tangents.Clear(); s_Indices.Clear();
            int n = s_Verts.Count;
            for (int i = 0; i < n; ++i)
            {
                UIVertex v = s_Verts[i];
                s_Positions.Add(v.position);
                s_Normals.Add(v.normal);
                s_Colors.Add(v.color);
                s_Uv0.Add(v.uv0);
                s_Uv1.Add(v.uv1);
                s_Tangents.Add(v.tangent);
                s_Indices.Add(i);
            }
            return s_Positions.Count;
        }

        // count snaps of points across the element; the sum of the x values.
        public static float PixelAdjustMany(Transform element, Canvas canvas, int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += RectTransformUtility.PixelAdjustPoint(new Vector2 { x = i * 0.01f, y = 0.5f }, element, canvas).x;
            return sum;
        }
    }
}
