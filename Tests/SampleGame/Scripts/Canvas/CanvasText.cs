using System.Collections.Generic;
using OrvelEngine;

// A text element of a canvas (SceneWriter::AddCanvasText): its text laid out
// by the text generator in a dynamic font of the system's, at the left of the
// element's rectangle and centred on its height, and handed to the element's canvas renderer as a mesh
// with the font's texture in the default canvas text material.
public class CanvasText : DizoDadurized
{
    public const string Text = "Orvel";
    // The glyphs' size in pixels (stored by the scene).
    public int fontSize = 96;

    Font m_Font;

    void Start()
    {
        m_Font = Font.CreateDynamicFontFromOSFont("DejaVu Sans", fontSize);
        // Another text that asks the font for glyphs may rebuild its texture:
        // the glyphs' places in it move, so the text is laid out again.
        Font.textureRebuilt += Rebuilt;
        Layout();
    }

    void OnDestroy()
    {
        Font.textureRebuilt -= Rebuilt;
    }

    void Rebuilt(Font font)
    {
        if (font == m_Font)
            Layout();
    }

    void Layout()
    {
        RectTransform element = (RectTransform)transform;
        Rect rect = element.rect;
        TextGenerationSettings settings = new TextGenerationSettings();
        settings.font = m_Font;
        settings.fontSize = fontSize;
        settings.scaleFactor = 1;
        settings.lineSpacing = 1;
        settings.color = new Color { r = 1.0f, g = 0.85f, b = 0.3f, a = 1.0f };
        settings.textAnchor = 3; // middle left
        settings.horizontalOverflow = 1;
        settings.verticalOverflow = 1;
        settings.pivot = element.pivot;
        settings.generationExtents = new Vector2 { x = rect.m_Width, y = rect.m_Height };
        TextGenerator generator = new TextGenerator();
        if (!generator.Populate(Text, settings))
        {
            Debug.Log("Canvas: the text generator laid out nothing");
            generator.Dispose();
            return;
        }
        var vertices = new List<UIVertex>();
        generator.GetVertices(vertices);
        generator.Dispose();
        var positions = new List<Vector3>();
        var colours = new Color32[vertices.Count];
        var uvs = new List<Vector2>();
        var triangles = new List<int>();
        for (int i = 0; i < vertices.Count; ++i)
        {
            positions.Add(vertices[i].position);
            colours[i] = vertices[i].color;
            uvs.Add(vertices[i].uv0);
        }
        // Four vertices a character, clockwise from its top left.
        for (int quad = 0; quad + 3 < vertices.Count; quad += 4)
            triangles.AddRange(new int[] { quad, quad + 1, quad + 2, quad + 2, quad + 3, quad });
        var mesh = new Mesh();
        mesh.SetVertices(positions);
        mesh.colors32 = colours;
        mesh.SetUVs(0, uvs);
        mesh.SetTriangles(triangles, 0);
        CanvasRenderer renderer = (CanvasRenderer)gameObject.GetComponent(typeof(CanvasRenderer));
        renderer.SetMesh(mesh);
        renderer.materialCount = 1;
        renderer.SetMaterial(Canvas.GetDefaultCanvasTextMaterial(), 0);
        renderer.SetTexture(m_Font.material.mainTexture);
    }

    /// A point's x and y, whole pixels on an overlay canvas at scale 1.
    public static string Point(Vector3 point) { return point.x + " " + point.y; }

    /// The element's rectangle on the screen of an overlay canvas at scale
    /// 1: "x y width height", x and y of its lower left corner.
    public static string ScreenRect(RectTransform element)
    {
        Rect rect = element.rect;
        Vector3 position = element.position;
        return (position.x + rect.m_XMin) + " " + (position.y + rect.m_YMin) + " " + rect.m_Width + " " + rect.m_Height;
    }
}
