using System;
using OrvelEngine;

namespace GUIFixtures
{
    public class Calm : DizoDadurized
    {
        void OnGUI() { GUIUtility.journal += "OnGUI;"; }
    }

    public class LeavesEarly : DizoDadurized
    {
        void OnGUI() { throw new ExitGUIException(); }
    }

    public class Throws : DizoDadurized
    {
        void OnGUI() { throw new InvalidOperationException("broken GUI"); }
    }

    public class OnDisplaysOneAndTwo : DizoDadurized
    {
        void OnGUI() { }
    }

    public class AskingThrows : DizoDadurized
    {
        void OnGUI() { }
    }

    public static class Journal
    {
        public static string Take()
        {
            string taken = GUIUtility.journal;
            GUIUtility.journal = "";
            return taken;
        }
    }
}
