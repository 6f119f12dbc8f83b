using System;

// The test edition's records of the managed GUI calls the native GUI code
// makes (a journal the native tests read), and a class whose display query
// fails.
namespace OrvelEngine
{
    public partial class GUITargetAttribute
    {
        static partial void BeforeTargetQuery(Type klass)
        {
            if (klass.Name == "AskingThrows")
                throw new InvalidOperationException("no mask");
        }
    }

    public partial class GUI
    {
        static partial void OnWindowCall(int id, GUISkin skin, int forceRect, float width, float height)
        {
            GUIUtility.journal += "window " + id + " " + forceRect + " " + (int)width + "x" + (int)height +
                                  (skin != null ? " skinned" : "") + ";";
        }
    }

    public partial class GUIUtility
    {
        public static string journal = "";

        static partial void OnBeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            journal += "begin " + skinMode + " " + useGUILayout + ";";
        }

        static partial void OnEndGUI(int layoutType) { journal += "end " + layoutType + ";"; }

        static partial void OnEndGUIFromException() { journal += "from exception;"; }
    }
}
