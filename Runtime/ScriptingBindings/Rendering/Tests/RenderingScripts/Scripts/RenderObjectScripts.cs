using System.Collections.Generic;
using OrvelEngine;

namespace RenderFixtures
{
    public static class Journal
    {
        public static List<string> entries = new List<string>();
        public static string Take()
        {
            string text = string.Join(",", entries.ToArray());
            entries.Clear();
            return text;
        }
    }

    // Turns the victim off from its own OnRenderObject.
    public class Disabler : DizoDadurized
    {
        public static Behaviour victim;
        void OnRenderObject()
        {
            Journal.entries.Add("Disabler");
            if (victim != null)
                victim.enabled = false;
        }
    }

    public class Victim : DizoDadurized
    {
        void OnRenderObject() { Journal.entries.Add("Victim"); }
    }

    // Turns the latecomer on from its own OnRenderObject (once).
    public class Enabler : DizoDadurized
    {
        public static Behaviour latecomer;
        void OnRenderObject()
        {
            Journal.entries.Add("Enabler");
            if (latecomer != null)
                latecomer.enabled = true;
            latecomer = null;
        }
    }

    public class Latecomer : DizoDadurized
    {
        void OnRenderObject() { Journal.entries.Add("Latecomer"); }
    }
}

namespace RenderFixtures
{
    // Stands in for the engine camera class's static render callbacks.
    public static class CameraHooks
    {
        static void FireOnPreRender(Camera camera) { Journal.entries.Add(camera != null ? "PreRender" : "PreRender null"); }
        static void FireOnPostRender(Camera camera) { Journal.entries.Add(camera != null ? "PostRender" : "PostRender null"); }
    }
}
