using OrvelEngine;

// The immediate-mode GUI's script calls: outside OnGUI, an event's key code
// keeps its low 16 bits, permanent control IDs come one after the other, the
// cursor flash speed, the built-in default skin and its styles, the system
// copy buffer and a new style's defaults; from OnGUI, a label and a button in
// styles of its own (white text in the generator's font, and an orange
// background), drawn whenever a capture draws the overlays; the button sits
// below the camera's GUI layer, clear of its frame. Then, in the default skin,
// a button given no style and a laid-out box holding a label and two buttons,
// whose rectangles it logs once.
public class CanvasIMGUICalls : DizoDadurized
{
    public static readonly Rect LabelRect = new Rect { m_XMin = 20, m_YMin = 20, m_Width = 200, m_Height = 40 };
    public static readonly Rect ButtonRect = new Rect { m_XMin = 20, m_YMin = 170, m_Width = 120, m_Height = 40 };

    // In the default skin, below the canvas's text and clear of its checked points.
    public static readonly Rect SkinButtonRect = new Rect { m_XMin = 20, m_YMin = 436, m_Width = 120, m_Height = 36 };
    public static readonly Rect LayoutArea = new Rect { m_XMin = 340, m_YMin = 296, m_Width = 160, m_Height = 128 };

    GUIStyle m_Label;
    GUIStyle m_Button;
    bool m_LoggedButton;
    bool m_LoggedLayout;

    static void Log(string text) { Debug.Log("Canvas: " + text); }

    void Start()
    {
        var e = new Event();
        e.keyCode = (KeyCode)0x12345;
        Log("gui keycode " + (int)e.keyCode);
        int first = GUIUtility.GetPermanentControlID();
        int second = GUIUtility.GetPermanentControlID();
        Log("gui permanent ids consecutive " + (second == first + 1));
        Log("gui flash speed " + new GUISettings().cursorFlashSpeed);
        GUISkin skin = GUIUtility.Internal_GetDefaultSkin(0);
        Log("gui default skin null " + (skin == null));
        if (skin != null)
            Log("gui default skin " + skin.name + ", styles " + skin.button.name + " " + skin.box.name + " " +
                skin.label.name + ", button padding " + Offsets(skin.button.padding));
        var fresh = new GUIStyle();
        GUIUtility.systemCopyBuffer = "Orvel clipboard";
        Log("gui copy buffer " + GUIUtility.systemCopyBuffer);
        Log("gui style defaults " + fresh.richText + " " + fresh.stretchWidth + " " + fresh.stretchHeight + " " +
            fresh.wordWrap);

        Font font = Font.CreateDynamicFontFromOSFont("DejaVu Sans", 32);
        m_Label = new GUIStyle();
        m_Label.font = font;
        m_Label.fontSize = 32;
        m_Label.normal.textColor = new Color { r = 1, g = 1, b = 1, a = 1 };

        var orange = new Texture2D(4, 4, 5, false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                orange.SetPixel(x, y, new Color { r = 1, g = 0.5f, b = 0, a = 1 });
        orange.Apply(false, false);
        m_Button = new GUIStyle();
        m_Button.font = font;
        m_Button.normal.background = orange;
        m_Button.alignment = TextAnchor.MiddleCenter;
    }

    static string Offsets(RectOffset offset)
    {
        return offset.left + " " + offset.right + " " + offset.top + " " + offset.bottom;
    }

    static string Place(Rect r) { return (int)r.m_XMin + " " + (int)r.m_YMin + " " + (int)r.m_Width + " " + (int)r.m_Height; }

    // A rectangle of the layout area in screen coordinates.
    static Rect InArea(Rect r)
    {
        return new Rect { m_XMin = r.m_XMin + LayoutArea.m_XMin, m_YMin = r.m_YMin + LayoutArea.m_YMin,
                          m_Width = r.m_Width, m_Height = r.m_Height };
    }

    void OnGUI()
    {
        GUI.Label(LabelRect, "IMGUI", m_Label);
        bool clicked = GUI.Button(ButtonRect, "OK", m_Button);
        if (!m_LoggedButton)
        {
            m_LoggedButton = true;
            Log("gui button " + clicked);
        }

        // In the default skin: a button given no style, and a laid-out group
        // of a label and two buttons in a box.
        GUI.Button(SkinButtonRect, "Skin");
        GUILayout.BeginArea(LayoutArea);
        GUILayout.BeginVertical("box");
        GUILayout.Label("Layout");
        Rect label = GUILayoutUtility.GetLastRect();
        GUILayout.Button("One");
        Rect one = GUILayoutUtility.GetLastRect();
        GUILayout.Button("Two");
        Rect two = GUILayoutUtility.GetLastRect();
        GUILayout.EndVertical();
        Rect box = GUILayoutUtility.GetLastRect();
        GUILayout.EndArea();
        if (Event.current.type == EventType.Repaint && !m_LoggedLayout)
        {
            m_LoggedLayout = true;
            Log("gui layout box " + Place(InArea(box)) + ", label " + Place(InArea(label)) + ", one " +
                Place(InArea(one)) + ", two " + Place(InArea(two)));
        }
    }
}
