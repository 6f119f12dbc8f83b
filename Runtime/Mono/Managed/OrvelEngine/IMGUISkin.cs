using System;
using System.Collections.Generic;

namespace OrvelEngine
{
    // A set of GUI styles and the font they draw with when they name none.
    // The GUI's own is the built-in "GameSkin/GameSkin.guiskin"; the engine
    // fills a stored skin's fields in the order declared here, which the
    // built-in resources' writer follows.
    [Serializable]
    public sealed partial class GUISkin : ZevorivoroRuravu
    {
        [SerializeField] Font m_Font;
        [SerializeField] GUIStyle m_box;
        [SerializeField] GUIStyle m_button;
        [SerializeField] GUIStyle m_toggle;
        [SerializeField] GUIStyle m_label;
        [SerializeField] GUIStyle m_textField;
        [SerializeField] GUIStyle m_textArea;
        [SerializeField] GUIStyle m_window;
        [SerializeField] GUIStyle m_horizontalSlider;
        [SerializeField] GUIStyle m_horizontalSliderThumb;
        [SerializeField] GUIStyle m_verticalSlider;
        [SerializeField] GUIStyle m_verticalSliderThumb;
        [SerializeField] GUIStyle m_horizontalScrollbar;
        [SerializeField] GUIStyle m_horizontalScrollbarThumb;
        [SerializeField] GUIStyle m_verticalScrollbar;
        [SerializeField] GUIStyle m_verticalScrollbarThumb;
        // Styles a game adds, found by name as the built-in ones are.
        [SerializeField] GUIStyle[] m_CustomStyles;

        // The names asked for and not found, each reported once.
        [NonSerialized] List<string> m_Unknown;

        public Font font { get { return m_Font; } set { m_Font = value; } }
        public GUIStyle box { get { return m_box; } set { m_box = value; } }
        public GUIStyle button { get { return m_button; } set { m_button = value; } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; } }
        public GUIStyle label { get { return m_label; } set { m_label = value; } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; } }
        public GUIStyle window { get { return m_window; } set { m_window = value; } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } set { m_horizontalSlider = value; } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } set { m_horizontalSliderThumb = value; } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } set { m_verticalSlider = value; } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } set { m_verticalSliderThumb = value; } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } set { m_horizontalScrollbar = value; } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } set { m_horizontalScrollbarThumb = value; } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } set { m_verticalScrollbar = value; } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } set { m_verticalScrollbarThumb = value; } }
        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; } }

        IEnumerable<GUIStyle> Styles()
        {
            yield return m_box;
            yield return m_button;
            yield return m_toggle;
            yield return m_label;
            yield return m_textField;
            yield return m_textArea;
            yield return m_window;
            yield return m_horizontalSlider;
            yield return m_horizontalSliderThumb;
            yield return m_verticalSlider;
            yield return m_verticalSliderThumb;
            yield return m_horizontalScrollbar;
            yield return m_horizontalScrollbarThumb;
            yield return m_verticalScrollbar;
            yield return m_verticalScrollbarThumb;
            if (m_CustomStyles != null)
                foreach (GUIStyle style in m_CustomStyles)
                    yield return style;
        }

        // The style of that name, or null.
        public GUIStyle FindStyle(string styleName)
        {
            foreach (GUIStyle style in Styles())
                if (style != null && style.name == styleName)
                    return style;
            return null;
        }

        // The style of that name; an unknown name is reported once and draws
        // as GUIStyle.none.
        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            if (m_Unknown == null)
                m_Unknown = new List<string>();
            if (m_Unknown.Contains(styleName ?? ""))
                return GUIStyle.none;
            m_Unknown.Add(styleName ?? "");
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "'");
            return GUIStyle.none;
        }

        // The skin's font serves the styles that name none.
        internal void MakeCurrent() { GUIStyle.SetDefaultFont(m_Font); }
    }

    // The skin in use and the controls drawn in its styles.
    public partial class GUI
    {
        // The skin of the running OnGUI; BeginGUI puts the default one back for
        // every call.
        static GUISkin s_Skin;

        public static GUISkin skin
        {
            get
            {
                if (s_Skin == null)
                    skin = GUIUtility.GetDefaultSkin();
                return s_Skin;
            }
            set
            {
                s_Skin = value;
                if (value != null)
                    value.MakeCurrent();
            }
        }

        // A style of the current skin, GUIStyle.none without a skin or style.
        internal static GUIStyle SkinStyle(Func<GUISkin, GUIStyle> style)
        {
            GUISkin current = skin;
            GUIStyle found = current != null ? style(current) : null;
            return found ?? GUIStyle.none;
        }

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), SkinStyle(s => s.label)); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, SkinStyle(s => s.label)); }

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), SkinStyle(s => s.button)); }
        public static bool Button(Rect position, GUIContent content) { return Button(position, content, SkinStyle(s => s.button)); }

        public static bool Toggle(Rect position, bool value, string text)
        {
            return Toggle(position, value, GUIContent.Temp(text), SkinStyle(s => s.toggle));
        }

        // A background with content, drawn as a label is (on repaints only).
        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), SkinStyle(s => s.box)); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
        public static void Box(Rect position, GUIContent content, GUIStyle style) { Label(position, content, style); }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return Window(id, clientRect, func, text, SkinStyle(s => s.window));
        }

        // A group: what is drawn inside is placed and clipped in its rectangle
        // (a rectangle of negative size clips everything).
        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }

        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            if (style != GUIStyle.none || !string.IsNullOrEmpty(content.text))
                Box(position, content, style);
            GUIClip.Push(position, new Vector2(), new Vector2(), false);
        }

        public static void EndGroup() { GUIClip.Pop(); }
    }
}
