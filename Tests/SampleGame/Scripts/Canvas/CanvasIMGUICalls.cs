using OrvelEngine;

// The immediate-mode GUI's script calls outside OnGUI: an event's key code
// keeps its low 16 bits, permanent control IDs come one after the other, the
// cursor flash speed, and the default skin (the player ships none).
public class CanvasIMGUICalls : DizoDadurized
{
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
    }
}
