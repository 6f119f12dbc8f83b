using System.Collections.Generic;
using OrvelEngine;

// On the GUI text: lists the installed fonts and makes a dynamic font of
// "DejaVu Sans", asks it for glyphs, lays "Hello" out through a text
// generator (plainly, with best fit and without a font) and reads the GUI
// text's colour back. It ends the scene at frame EndFrame, whose picture
// shows the GUI text.
public class TextProbe : DizoDadurized
{
    public const int EndFrame = 5;

    int m_Frames;

    static void Log(string text) { Debug.Log("Text: " + text); }

    static string Lower(bool value) { return value ? "true" : "false"; }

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

    void Start()
    {
        Log("os fonts " + Font.GetOSInstalledFontNames().Length);
        Font font = Font.CreateDynamicFontFromOSFont("DejaVu Sans", 32);
        string[] names = font.fontNames;
        Log("dynamic font " + (names.Length > 0 ? names[0] : "none"));

        font.RequestCharactersInTexture("Orvel", 32, 0);
        CharacterInfo o;
        bool found = font.GetCharacterInfo('O', out o, 32, 0);
        Log("character O " + Lower(found) + " advance " + SampleDriver.Invariant(o.width, "F2") + " size " + o.size);
        CharacterInfo q;
        Log("character Q " + Lower(font.GetCharacterInfo('Q', out q, 32, 0)));

        TextGenerator generator = new TextGenerator();
        generator.Populate("Hello", Settings(font, 24));
        Log("generator vertices " + generator.vertexCount + " characters " + generator.characterCount + " lines " +
            generator.lineCount);

        TextGenerationSettings fit = Settings(font, 14);
        fit.horizontalOverflow = 0;
        fit.verticalOverflow = 0;
        fit.resizeTextForBestFit = true;
        fit.resizeTextMinSize = 10;
        fit.resizeTextMaxSize = 40;
        fit.generationExtents.x = 120; fit.generationExtents.y = 40;
        generator.Populate("Hello", fit);
        Log("generator best fit " + generator.fontSizeUsedForBestFit);

        bool populated = generator.Populate("Hello", Settings(null, 24));
        Log("generator null font " + populated + " " + generator.vertexCount);
        generator.Dispose();

        GUIText text = (GUIText)gameObject.GetComponent(typeof(GUIText));
        Color c = text.color;
        Log("guitext color " + c.r + " " + c.g + " " + c.b + " " + c.a);
    }

    void Update()
    {
        if (++m_Frames == EndFrame)
            SampleDriver.EndScene();
    }
}
