using OrvelEngine;

// A text element of a canvas (SceneWriter::AddCanvasText): its text in the
// engine's default font. Laying its glyphs out and handing them to its canvas
// renderer needs the script calls of the text generator and of the canvas
// renderer, which the engine assembly does not offer yet; until then the
// element reports where it stands.
public class CanvasText : DizoDadurized
{
    // The generator writes no script fields: a stored field would be read
    // past the object's data.
    public const string Text = "Orvel";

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
