#pragma once

// The native side of a script's TextGenerator: one layout (or a best-fit
// search of layouts) of a string, converted to y-up coordinates placed around
// a pivot inside the given extents, kept as vertex, caret and line records.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/TextRendering/TextGenerator.h"

namespace TextRenderingPrivate
{
class Font;

/// The caret record shared with scripts: caret position and advance.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};
static_assert(sizeof(UICharInfo) == 12, "UICharInfo is 12 bytes");

/// The line record shared with scripts: first character, height and top y.
typedef TextLineRecord UILineInfo;

/// The settings of one population, as scripts hand them over.
struct TextGenerationSettings
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int fontSize = 0;
    float layoutScale = 1.0f;
    float lineSpacing = 1.0f;
    int fontStyle = 0;
    bool richText = false;
    bool bestFit = false;
    int bestFitMinSize = 0;
    int bestFitMaxSize = 0;
    int verticalWrapMode = 0;
    int horizontalWrapMode = 0;
    bool measureExtents = false;
    int anchor = 0;
    Vector2f layoutExtents = Vector2f(0.0f, 0.0f);
    Vector2f pivot = Vector2f(0.0f, 0.0f);
    bool convertColorsForDevice = false;
    bool keepOverflowingLines = false;
    bool alignToGlyphEdges = false;
};

class ScriptingTextGenerator
{
public:
    ScriptingTextGenerator();

    /// Lays text out and fills the generator; with a null font only clears the valid flag.
    void GetStringRenderInfo(const UTF16String& text, Font* font, const TextGenerationSettings& settings);
    /// Sizes the vertices to 4 × (length + 1), initialising only the added ones.
    void InitVerts(int textLength);
    void InitCharAndLineInfo(int lineCount, int characterCount);
    /// Where the text goes in extents by the anchor's column and row, minus the pivot's share.
    static Vector2f GetTextOffset(const Vector2f& extents, float freeHeight, int anchor, const Vector2f& pivot,
                                  bool round);

    /// Called before each layout attempt with its size; for tests of the best-fit search.
    typedef void (*AttemptObserver)(int size, void* userData);
    void SetAttemptObserver(AttemptObserver observer, void* userData)
    {
        m_Observer = observer;
        m_ObserverData = userData;
    }

    dynamic_array<UI::UIVertex> vertices;
    dynamic_array<UICharInfo> characters;
    dynamic_array<UILineInfo> lines;
    bool valid;
    Vector2f rectExtents;
    int vertexCount;
    int fontSizeUsedForBestFit;

private:
    AttemptObserver m_Observer = nullptr;
    void* m_ObserverData = nullptr;
};
}
