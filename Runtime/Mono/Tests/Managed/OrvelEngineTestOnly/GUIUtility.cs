using System;

// The managed GUI calls the native OnGUI call makes, recording what they were
// given (the engine's GUI classes come with the GUI bindings).
namespace OrvelEngine
{
    public sealed class ExitGUIException : Exception { }

    public class GUIUtility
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
