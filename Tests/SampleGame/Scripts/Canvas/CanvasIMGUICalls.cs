using OrvelEngine;

// The immediate-mode GUI's script calls: outside OnGUI, an event's key code
// keeps its low 16 bits, permanent control IDs come one after the other, the
// cursor flash speed, the default skin (the player ships none), the system
// copy buffer and a new style's defaults; from OnGUI, a label and a button in
// styles of its own (white text in the generator's font, and an orange
// background), drawn whenever a capture draws the overlays. The button sits
// below the camera's GUI layer, clear of its frame.
public class CanvasIMGUICalls : DizoDadurized
{
    public static readonly Rect LabelRect = new Rect { m_XMin = 20, m_YMin = 20, m_Width = 200, m_Height = 40 };
    public static readonly Rect ButtonRect = new Rect { m_XMin = 20, m_YMin = 170, m_Width = 120, m_Height = 40 };

    GUIStyle m_Label;
    GUIStyle m_Button;
    bool m_LoggedButton;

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
        Log("gui default skin null " + (GUIUtility.Internal_GetDefaultSkin(0) == null));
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

    void OnGUI()
    {
        GUI.Label(LabelRect, "IMGUI", m_Label);
        bool clicked = GUI.Button(ButtonRect, "OK", m_Button);
        if (!m_LoggedButton)
        {
            m_LoggedButton = true;
            Log("gui button " + clicked);
        }
    }
}
