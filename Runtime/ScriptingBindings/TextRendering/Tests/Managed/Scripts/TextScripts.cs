using System;
using System.Collections.Generic;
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

        public static int Count() { return count; }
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

    // Text generators as scripts use them; each call answers in one line of text.
    public static class GeneratorCalls
    {
        static TextGenerationSettings Settings(Font font, int size)
        {
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.font = font;
            settings.fontSize = size;
            settings.scaleFactor = 1;
            settings.lineSpacing = 1;
            settings.color.r = 1; settings.color.g = 1; settings.color.b = 1; settings.color.a = 1;
            settings.horizontalOverflow = 1;
            settings.verticalOverflow = 1;
            settings.textAnchor = 4;
            settings.pivot.x = 0.5f; settings.pivot.y = 0.5f;
            settings.generationExtents.x = 200; settings.generationExtents.y = 100;
            return settings;
        }

        public static string Hello(Font font)
        {
            TextGenerator generator = new TextGenerator();
            bool ok = generator.Populate("Hello", Settings(font, 24));
            UIVertex[] vertices = generator.GetVerticesArray();
            return ok + " " + generator.vertexCount + " " + generator.characterCount + " " + generator.lineCount + " "
                + vertices.Length + " " + generator.GetCharactersArray().Length + " " + generator.GetLinesArray().Length;
        }

        public static string Colour(Font font)
        {
            TextGenerator generator = new TextGenerator();
            TextGenerationSettings settings = Settings(font, 24);
            settings.color.r = 1.2f; settings.color.g = -0.1f; settings.color.b = 0.5f; settings.color.a = 1;
            generator.Populate("Hi", settings);
            Color32 c = generator.GetVerticesArray()[0].color;
            return c.r + " " + c.g + " " + c.b + " " + c.a;
        }

        public static string NullFontKeepsTheRecords(Font font)
        {
            TextGenerator generator = new TextGenerator();
            generator.Populate("Hello", Settings(font, 24));
            bool ok = generator.Populate("Hello", Settings(null, 24));
            List<UIVertex> vertices = new List<UIVertex>();
            List<UICharInfo> characters = new List<UICharInfo>();
            List<UILineInfo> lines = new List<UILineInfo>();
            generator.GetVertices(vertices);
            generator.GetCharacters(characters);
            generator.GetLines(lines);
            return ok + " " + generator.vertexCount + " " + generator.characterCount + " " + generator.lineCount + " "
                + vertices.Count + " " + characters.Count + " " + lines.Count;
        }

        public static string ListReuse(Font font)
        {
            TextGenerator generator = new TextGenerator();
            generator.Populate("Hello", Settings(font, 24));
            List<UIVertex> vertices = new List<UIVertex>(100);
            vertices.Add(new UIVertex());
            List<UIVertex>.Enumerator before = vertices.GetEnumerator();
            generator.GetVertices(vertices);
            bool versionMoved = false;
            try { before.MoveNext(); } catch (InvalidOperationException) { versionMoved = true; }
            List<UIVertex> small = new List<UIVertex>(2);
            generator.GetVertices(small);
            return vertices.Count + " " + vertices.Capacity + " " + versionMoved + " " + small.Count + " " + small.Capacity;
        }

        public static string Failures(Font font)
        {
            TextGenerator generator = new TextGenerator();
            string nullList = "";
            try { generator.GetVertices(null); } catch (ArgumentException e) { nullList = e.Message; }
            generator.Dispose();
            generator.Dispose();
            string disposed = "";
            try { generator.Populate("Hello", Settings(font, 24)); } catch (NullReferenceException e) { disposed = e.Message; }
            string disposedList = "";
            try { generator.GetVertices(null); } catch (ArgumentException e) { disposedList = e.Message; }
            string count = "";
            try { int n = generator.vertexCount; count = n.ToString(); } catch (NullReferenceException e) { count = e.Message; }
            return nullList + "|" + disposed + "|" + disposedList + "|" + count;
        }

        public static int BestFit(Font font)
        {
            TextGenerator generator = new TextGenerator();
            TextGenerationSettings settings = Settings(font, 14);
            settings.horizontalOverflow = 0;
            settings.verticalOverflow = 0;
            settings.resizeTextForBestFit = true;
            settings.resizeTextMinSize = 10;
            settings.resizeTextMaxSize = 40;
            settings.generationExtents.x = 120; settings.generationExtents.y = 40;
            generator.Populate("Hello", settings);
            return generator.fontSizeUsedForBestFit;
        }
    }

    // Fonts as scripts use them.
    public static class FontCalls
    {
        public static string Glyphs(Font font)
        {
            font.RequestCharactersInTexture("Orvel", 32, 0);
            CharacterInfo o;
            bool found = font.GetCharacterInfo('O', out o, 32, 0);
            CharacterInfo q = new CharacterInfo();
            q.index = 77;
            bool missing = font.GetCharacterInfo('Q', out q, 32, 0);
            return found + " " + o.index + " " + o.size + " " + (o.width > 0) + " " + missing + " " + q.index;
        }

        public static string Properties(Font font)
        {
            return font.dynamic + " " + font.ascent + " " + font.lineHeight + " " + font.fontSize + " "
                + font.characterInfo.Length;
        }

        public static void SetCharacterInfo(Font font, int count)
        {
            CharacterInfo[] infos = new CharacterInfo[count];
            for (int i = 0; i < count; ++i)
            {
                infos[i].index = i == 0 ? -1 : 65 + i;
                infos[i].width = 7;
            }
            font.characterInfo = infos;
        }

        public static string Names(Font font)
        {
            font.fontNames = new string[] { "A", "B" };
            return String.Join(",", font.fontNames);
        }

        // The character codes of the glyphs the font lists, in its order.
        public static string InfoIndices(Font font)
        {
            CharacterInfo[] infos = font.characterInfo;
            string[] indices = new string[infos.Length];
            for (int i = 0; i < infos.Length; ++i)
                indices[i] = infos[i].index.ToString();
            return String.Join(" ", indices);
        }

        public static Font Create(string name) { return new Font(name); }
        public static Font CreateUnnamed() { return new Font(); }

        public static string DynamicFromOS(string name)
        {
            Font font = Font.CreateDynamicFontFromOSFont(name, 20);
            return font.fontNames[0] + " " + font.dynamic + " " + Font.GetOSInstalledFontNames().Length;
        }
    }

    // GUI text properties as scripts use them.
    public static class GUITextCalls
    {
        public static string RoundTrip(GUIText text)
        {
            text.text = "ORVEL";
            text.anchor = 4;
            text.alignment = 1;
            text.fontSize = 32;
            text.fontStyle = 1;
            text.lineSpacing = 2;
            text.tabSize = 8;
            text.richText = false;
            Vector2 offset; offset.x = 3; offset.y = -4;
            text.pixelOffset = offset;
            Color c; c.r = 1; c.g = 0; c.b = 0; c.a = 1;
            text.color = c;
            Color back = text.color;
            return text.text + " " + text.anchor + " " + text.alignment + " " + text.fontSize + " " + text.fontStyle + " "
                + text.lineSpacing + " " + text.tabSize + " " + text.richText + " " + text.pixelOffset.x + " "
                + text.pixelOffset.y + " " + back.r + " " + back.g + " " + back.b + " " + back.a;
        }

        public static bool MaterialIsKept(GUIText text)
        {
            Material first = text.material;
            Material second = text.material;
            return first != null && object.ReferenceEquals(first, second);
        }
    }
}
