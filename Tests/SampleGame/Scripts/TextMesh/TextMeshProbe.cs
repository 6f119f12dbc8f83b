using OrvelEngine;

// On the 3D text: logs what its TextMesh holds, what its mesh renderer draws
// with (the font's material, the glyph texture) and where the text mesh and
// the canvas text beside it stand: the renderer's bounds in the world and
// their corners on the screen, and the canvas text's rectangle. It ends the
// scene at frame EndFrame, whose picture shows both.
public class TextMeshProbe : DizoDadurized
{
    public const int EndFrame = 10;

    int m_Frames;

    static void Log(string text) { Debug.Log("TextMesh: " + text); }

    static string Number(float value) { return SampleDriver.Invariant(value, "F3"); }

    static string Text(Vector3 v) { return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")"; }

    static Camera Viewer() { return (Camera)GameObject.Find("Text Camera").GetComponent(typeof(Camera)); }

    void Start()
    {
        TextMesh text = (TextMesh)gameObject.GetComponent(typeof(TextMesh));
        Log("text \"" + text.text + "\", font " + (text.font != null ? text.font.name : "none") + ", size " + text.fontSize +
            ", character size " + Number(text.characterSize) + ", anchor " + text.anchor + ", alignment " + text.alignment);
        Color color = text.color;
        Log("color " + Number(color.r) + " " + Number(color.g) + " " + Number(color.b) + " " + Number(color.a));

        Renderer renderer = (Renderer)gameObject.GetComponent(typeof(Renderer));
        Material material = renderer.sharedMaterial;
        Shader shader = material != null ? material.shader : null;
        Log("material " + (material != null ? material.name : "none") + ", shader " +
            (shader != null ? shader.name + (shader.isSupported ? " supported" : " unsupported") : "none"));
        Texture glyphs = material != null ? material.mainTexture : null;
        Log("glyph texture " + (glyphs != null ? glyphs.name : "none"));
    }

    void Update()
    {
        if (++m_Frames != EndFrame)
            return;
        // The text laid out and its glyphs in the texture: the renderer's
        // bounds are the glyphs' quads.
        Renderer renderer = (Renderer)gameObject.GetComponent(typeof(Renderer));
        Bounds bounds = renderer.bounds;
        Log("bounds center " + Text(bounds.center) + " extents " + Text(bounds.extents));
        Vector3 c = bounds.center, e = bounds.extents;
        Vector3 low = Viewer().WorldToScreenPoint(new Vector3(c.x - e.x, c.y - e.y, c.z - e.z));
        Vector3 high = Viewer().WorldToScreenPoint(new Vector3(c.x + e.x, c.y + e.y, c.z + e.z));
        Log("screen rect " + Number(low.x) + " " + Number(low.y) + " " + Number(high.x - low.x) + " " + Number(high.y - low.y));
        Log("canvas text rect " + CanvasText.ScreenRect((RectTransform)GameObject.Find("Canvas Text").transform) +
            ", text \"" + CanvasText.Text + "\"");
        SampleDriver.EndScene();
    }
}
