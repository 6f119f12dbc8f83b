using OrvelEngine;

// Managed callers of the display bindings; each reports what it saw.
namespace DisplayCalls
{
    public static class Calls
    {
        static Display s_Kept;
        static int s_Updates;

        public static string Describe()
        {
            string text = Display.displays.Length.ToString();
            foreach (Display display in Display.displays)
                text += " " + display.systemWidth + "x" + display.systemHeight + "/" + display.renderingWidth + "x" + display.renderingHeight;
            return text + " main " + (Display.main == Display.displays[0]);
        }

        public static void Keep(int index) { s_Kept = Display.displays[index]; }
        public static string KeptSize() { return s_Kept.systemWidth + "x" + s_Kept.renderingHeight; }
        public static bool Activate(int index) { return Display.displays[index].Activate(); }

        public static string MouseAt(float x, float y)
        {
            Vector3 at = Display.RelativeMouseAt(new Vector3(x, y, 5));
            return (int)at.x + " " + (int)at.y + " " + (int)at.z;
        }

        static void CountUpdate() { ++s_Updates; }

        // Counts the updates from now on; StopListening takes the listener away again.
        public static void Listen()
        {
            StopListening();
            s_Updates = 0;
            Display.onDisplaysUpdated += CountUpdate;
        }
        public static void StopListening() { Display.onDisplaysUpdated -= CountUpdate; }
        public static int Updates() { return s_Updates; }
    }
}
