using OrvelEngine;

// Draws with the immediate-mode GUI from OnGUI. The GUI's script calls
// (GUI.Label, GUI.Button) are not in the engine assembly yet: it counts the
// calls the player makes.
public class CanvasGUI : DizoDadurized
{
    public static int calls;

    void Start() { calls = 0; }

    void OnGUI() { ++calls; }
}
