using System;
using System.Collections.Generic;

namespace OrvelEngine
{
    // One glyph of a font as scripts see it (52 bytes, laid out as the native record).
    public struct CharacterInfo
    {
        public int index;
        public Rect uv;
        public Rect vert;
        public float width;
        public int size;
        public int style;
        public bool flipped;
    }

    // The caret before one character: its position and the character's advance.
    public struct UICharInfo
    {
        public Vector2 cursorPos;
        public float charWidth;
    }

    // One laid-out line: its first character, its height and its top.
    public struct UILineInfo
    {
        public int startCharIdx;
        public int height;
        public float topY;
    }

    // The inputs of one text layout.
    public struct TextGenerationSettings
    {
        public Font font;
        public Color color;
        public int fontSize;
        public float lineSpacing;
        public bool richText;
        public float scaleFactor;
        public int fontStyle;
        public int textAnchor;
        public bool alignByGeometry;
        public bool resizeTextForBestFit;
        public int resizeTextMinSize;
        public int resizeTextMaxSize;
        public bool updateBounds;
        public int verticalOverflow;
        public int horizontalOverflow;
        public Vector2 generationExtents;
        public Vector2 pivot;
        public bool generateOutOfBounds;
    }

    public partial class Font : Object
    {
        public Font() { Internal_CreateFont(this, null); }
        public Font(string name) { Internal_CreateFont(this, name); }

        // A dynamic font over the named operating-system fonts.
        public static Font CreateDynamicFontFromOSFont(string fontname, int size)
        {
            Font font = new Font(true);
            Internal_CreateDynamicFont(font, new string[] { fontname }, size);
            return font;
        }

        Font(bool unbound) { }

        public bool GetCharacterInfo(char ch, out CharacterInfo info, int size)
        {
            return GetCharacterInfo(ch, out info, size, 0);
        }
    }

    // Lays text out natively and hands back vertices, carets and lines.
    public sealed partial class TextGenerator : IDisposable
    {
        internal IntPtr m_Ptr;

        public TextGenerator() { Init(); }
        ~TextGenerator() { Dispose_cpp(); }
        public void Dispose() { Dispose_cpp(); }

        public bool Populate(string str, TextGenerationSettings settings)
        {
            Color color = settings.color;
            return INTERNAL_CALL_Populate_Internal_cpp(this, str, settings.font, ref color, settings.fontSize,
                settings.scaleFactor, settings.lineSpacing, settings.fontStyle, settings.richText,
                settings.resizeTextForBestFit, settings.resizeTextMinSize, settings.resizeTextMaxSize,
                settings.verticalOverflow, settings.horizontalOverflow, settings.generateOutOfBounds,
                settings.textAnchor, settings.generationExtents.x, settings.generationExtents.y, settings.pivot.x,
                settings.pivot.y, settings.updateBounds, settings.alignByGeometry);
        }

        public Rect rectExtents { get { Rect r; INTERNAL_get_rectExtents(out r); return r; } }

        public void GetVertices(List<UIVertex> vertices) { GetVerticesInternal(vertices); }
        public void GetCharacters(List<UICharInfo> characters) { GetCharactersInternal(characters); }
        public void GetLines(List<UILineInfo> lines) { GetLinesInternal(lines); }
    }
}
