using OrvelEngine;

// The benchmarks' script half (Benchmarks/Mono/IMGUIBindingBenchmarks.cpp):
// an OnGUI drawing a column of labels, and a style measuring a content.
namespace IMGUIBench
{
    public static class Bench
    {
        static GUIStyle s_Style;
        static GUIContent[] s_Contents;
        static readonly GUIContent s_OK = new GUIContent("OK");

        public static GUIStyle Style(Font font)
        {
            if (s_Style == null)
            {
                s_Style = new GUIStyle();
                s_Style.font = font;
            }
            return s_Style;
        }

        // Labels 0 to count - 1, each with its own content, as one repaint draws them.
        public static void Labels(Font font, int count)
        {
            GUIStyle style = Style(font);
            if (s_Contents == null || s_Contents.Length != count)
            {
                s_Contents = new GUIContent[count];
                for (int i = 0; i < count; ++i)
                    s_Contents[i] = new GUIContent("Label " + (i % 50));
            }
            var rect = new Rect { m_XMin = 10, m_Width = 120, m_Height = 20 };
            for (int i = 0; i < count; ++i)
            {
                rect.m_YMin = (i % 40) * 2;
                GUI.Label(rect, s_Contents[i], style);
            }
        }

        public static float CalcSize(Font font) { return Style(font).CalcSize(s_OK).x; }
    }
}
