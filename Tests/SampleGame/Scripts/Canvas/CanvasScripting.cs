using System.Collections.Generic;
using OrvelEngine;

// The canvas's script calls: snaps points and a rectangle to the pixel grid,
// tests screen points against the first image, overrides the nested canvas's
// sorting, splits a quad into vertex streams, and gives the two images their
// geometry (a quad over their rectangles) and colours: opaque green, and
// opaque blue under a canvas group at half alpha; and the health bar its dark
// frame and red fill. After the canvases have batched it logs the first
// image's depths.
public class CanvasScripting : DizoDadurized
{
    int m_Frames;
    CanvasRenderer m_Image;

    static void Log(string text) { Debug.Log("Canvas: " + text); }
    static GameObject Object(string name) { return GameObject.Find(name); }
    static RectTransform Rect(string name) { return (RectTransform)Object(name).transform; }
    static T Component<T>(string name) where T : Component { return (T)Object(name).GetComponent(typeof(T)); }

    void Start()
    {
        Canvas canvas = Component<Canvas>("Canvas");
        Vector2 snapped = RectTransformUtility.PixelAdjustPoint(new Vector2 { x = 10.3f, y = 20.6f },
                                                                Rect("Canvas Origin"), canvas);
        Log("pixel adjust " + snapped.x + " " + snapped.y);
        Rect area = RectTransformUtility.PixelAdjustRect(Rect("Canvas Snap Image"), canvas);
        Log("pixel adjust rect " + area.m_XMin + " " + area.m_YMin + " " + area.m_Width + " " + area.m_Height);

        RectTransform image = Rect("Canvas Image");
        Rect imageRect = image.rect;
        Vector3 position = image.position;
        Vector2 centre = new Vector2 { x = position.x + imageRect.m_XMin + imageRect.m_Width / 2,
                                       y = position.y + imageRect.m_YMin + imageRect.m_Height / 2 };
        Vector2 leftOfIt = new Vector2 { x = position.x + imageRect.m_XMin - 5, y = centre.y };
        Log("contains " + RectTransformUtility.RectangleContainsScreenPoint(image, centre) + " " +
            RectTransformUtility.RectangleContainsScreenPoint(image, leftOfIt, null));

        Canvas nested = Component<Canvas>("Canvas Nested");
        nested.overrideSorting = true;
        nested.sortingOrder = 70000;
        Log("sorting order " + nested.sortingOrder);
        Log("render order " + nested.renderOrder);
        Log("default materials same " + (Canvas.GetDefaultCanvasMaterial() == Canvas.GetDefaultCanvasTextMaterial()));
        Log("split " + SplitQuad());

        m_Image = Draw("Canvas Image", new Color { r = 0, g = 1, b = 0, a = 1 });
        Draw("Canvas Faded Image", new Color { r = 0, g = 0, b = 1, a = 1 });
        Component<CanvasGroup>("Canvas Faded Image").alpha = 0.5f;
        Draw("Canvas Health Frame", new Color { r = 0.1f, g = 0.11f, b = 0.14f, a = 1 });
        Draw("Canvas Health", new Color { r = 0.85f, g = 0.15f, b = 0.12f, a = 1 });
    }

    void Update()
    {
        // The canvases batch at the end of every frame.
        if (++m_Frames == 2)
            Log("depth " + m_Image.relativeDepth + " " + m_Image.absoluteDepth);
    }

    // Four vertices split into streams and indices, the two triangles built
    // from the streams, and their indices: "4 6 0 1 2 3 4 5".
    static string SplitQuad()
    {
        var quad = new List<UIVertex>();
        for (int k = 0; k < 4; ++k)
            quad.Add(new UIVertex { position = new Vector3(k & 1, k >> 1, 0), color = new Color32 { r = 255, g = 255, b = 255, a = 255 } });
        var positions = new List<Vector3>(); var colors = new List<Color32>();
        var uv0 = new List<Vector2>(); var uv1 = new List<Vector2>();
        var normals = new List<Vector3>(); var tangents = new List<Vector4>();
        var indices = new List<int>();
        CanvasRenderer.SplitUIVertexStreams(quad, positions, colors, uv0, uv1, normals, tangents, indices);
        var triangles = new List<UIVertex>();
        CanvasRenderer.CreateUIVertexStream(triangles, positions, colors, uv0, uv1, normals, tangents,
                                            new List<int> { 0, 1, 3, 3, 2, 0 });
        var triangleIndices = new List<int>();
        CanvasRenderer.SplitUIVertexStreams(triangles, positions, colors, uv0, uv1, normals, tangents, triangleIndices);
        return indices.Count + " " + triangles.Count + " " + string.Join(" ", triangleIndices);
    }

    // A white-textured quad over the element's rectangle in the default
    // canvas material, tinted by the renderer's colour.
    static CanvasRenderer Draw(string name, Color color)
    {
        Rect r = Rect(name).rect;
        var mesh = new Mesh();
        mesh.vertices = new Vector3[] {
            new Vector3(r.m_XMin, r.m_YMin, 0), new Vector3(r.m_XMin, r.m_YMin + r.m_Height, 0),
            new Vector3(r.m_XMin + r.m_Width, r.m_YMin + r.m_Height, 0), new Vector3(r.m_XMin + r.m_Width, r.m_YMin, 0) };
        var white = new Color32 { r = 255, g = 255, b = 255, a = 255 };
        mesh.colors32 = new Color32[] { white, white, white, white };
        mesh.triangles = new int[] { 0, 1, 2, 2, 3, 0 };
        CanvasRenderer renderer = Component<CanvasRenderer>(name);
        renderer.SetMesh(mesh);
        renderer.materialCount = 1;
        renderer.SetMaterial(Canvas.GetDefaultCanvasMaterial(), 0);
        renderer.SetTexture(Texture2D.whiteTexture);
        renderer.SetColor(color);
        return renderer;
    }
}
