using System.Collections.Generic;

namespace OrvelEngine
{
    // The managed side of the canvas UI: the halves of Canvas, CanvasGroup,
    // CanvasRenderer and RectTransformUtility that are not internal calls.
    public enum RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 }

    public sealed partial class Canvas : Behaviour
    {
        public Rect pixelRect { get { Rect value; INTERNAL_get_pixelRect(out value); return value; } }
    }

    public sealed partial class CanvasGroup : Behaviour
    {
    }

    public sealed partial class CanvasRenderer : Component
    {
        public void SetColor(Color color) { INTERNAL_CALL_SetColor(this, ref color); }
        public Color GetColor() { Color value; INTERNAL_CALL_GetColor(this, out value); return value; }
        public void EnableRectClipping(Rect rect) { INTERNAL_CALL_EnableRectClipping(this, ref rect); }

        // Splits the vertices into one list per channel.
        public static void SplitUIVertexStreams(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors,
                                                List<Vector2> uv0S, List<Vector2> uv1S, List<Vector3> normals,
                                                List<Vector4> tangents, List<int> indicies)
        {
            SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
            SplitIndiciesStreamsInternal(verts, indicies);
        }

        // Builds vertices from the channel lists, vertex k from element indicies[k] of each.
        public static void CreateUIVertexStream(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors,
                                                List<Vector2> uv0S, List<Vector2> uv1S, List<Vector3> normals,
                                                List<Vector4> tangents, List<int> indicies)
        {
            CreateUIVertexStreamInternal(verts, positions, colors, uv0S, uv1S, normals, tangents, indicies);
        }

        // Splits the vertices into the channel lists, without indices.
        public static void AddUIVertexStream(List<UIVertex> verts, List<Vector3> positions, List<Color32> colors,
                                             List<Vector2> uv0S, List<Vector2> uv1S, List<Vector3> normals,
                                             List<Vector4> tangents)
        {
            SplitUIVertexStreamsInternal(verts, positions, colors, uv0S, uv1S, normals, tangents);
        }
    }

    public sealed partial class RectTransformUtility
    {
        RectTransformUtility() { }

        public static bool RectangleContainsScreenPoint(RectTransform rect, Vector2 screenPoint, Camera cam)
        {
            return INTERNAL_CALL_RectangleContainsScreenPoint(rect, ref screenPoint, cam);
        }
        public static bool RectangleContainsScreenPoint(RectTransform rect, Vector2 screenPoint)
        {
            return INTERNAL_CALL_RectangleContainsScreenPoint(rect, ref screenPoint, null);
        }
        public static Vector2 PixelAdjustPoint(Vector2 point, Transform elementTransform, Canvas canvas)
        {
            Vector2 value;
            INTERNAL_CALL_PixelAdjustPoint(ref point, elementTransform, canvas, out value);
            return value;
        }
        public static Rect PixelAdjustRect(RectTransform rectTransform, Canvas canvas)
        {
            Rect value;
            INTERNAL_CALL_PixelAdjustRect(rectTransform, canvas, out value);
            return value;
        }
    }
}
