using OrvelEngine;

namespace TextFixtures
{
    // Counts the texture-rebuilt notifications scripts receive.
    public static class RebuiltCounter
    {
        public static int count;
        public static Font last;
        static bool s_Hooked;

        public static void Hook()
        {
            count = 0;
            last = null;
            if (s_Hooked)
                return;
            s_Hooked = true;
            Font.textureRebuilt += font => { ++count; last = font; };
        }
    }

    // Text mesh properties as scripts use them.
    public static class TextMeshCalls
    {
        public static void SetColor(TextMesh text, float r, float g, float b, float a)
        {
            Color c;
            c.r = r; c.g = g; c.b = b; c.a = a;
            text.color = c;
        }
        public static float GetRed(TextMesh text) { return text.color.r; }
        public static Font GetFont(TextMesh text) { return text.font; }
        public static void SetTextAndAnchor(TextMesh text, string value, int anchor)
        {
            text.text = value;
            text.anchor = anchor;
        }
        public static string GetText(TextMesh text) { return text.text; }
    }
}
