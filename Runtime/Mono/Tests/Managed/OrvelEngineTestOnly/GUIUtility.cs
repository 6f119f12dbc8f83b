using System;

// The managed GUI calls the native GUI code makes, recording what they were
// given (the engine's GUI classes come with the GUI bindings).
namespace OrvelEngine
{
    // The display mask of a script class's OnGUI; the test classes say theirs by name.
    public class GUITargetAttribute : Attribute
    {
        internal static int GetGUITargetAttrValue(Type klass, string method)
        {
            if (method != "OnGUI")
                return 0;
            if (klass.Name == "OnDisplaysOneAndTwo")
                return 6;
            if (klass.Name == "AskingThrows")
                throw new InvalidOperationException("no mask");
            return -1;
        }
    }

    // Runs a window's function, recording what the native window code passed.
    public partial class GUI
    {
        internal static void CallWindowDelegate(WindowFunction func, int id, object skin, int forceRect, float width,
                                                float height, object style)
        {
            GUIUtility.journal += "window " + id + " " + forceRect + " " + (int)width + "x" + (int)height +
                                  (skin != null ? " skinned" : "") + ";";
            func(id);
        }
    }

    public partial class GUIUtility
    {
        public static string journal = "";

        internal static void BeginGUI(int skin, int instanceID, int useGUILayout)
        {
            journal += "begin " + skin + " " + useGUILayout + ";";
        }

        internal static void EndGUI(int layoutType)
        {
            journal += "end " + layoutType + ";";
        }

        internal static bool EndGUIFromException(Exception exception)
        {
            journal += "from exception;";
            return exception is ExitGUIException;
        }
    }
}
