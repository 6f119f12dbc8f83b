/*
 * Lays a string out for a script, repeating the layout at other sizes when best fit is on, then
 * moves the result from y-down layout space to y-up coordinates around the pivot. InitVerts has to
 * size the vertex array before each attempt, because the native generator is handed that array.
 * Vertices, carets and line tops take the same offset from GetTextOffset, so they stay aligned.
 * The valid flag is cleared first and set last.
 */
#include "Runtime/TextRendering/ScriptingTextGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Runtime/TextRendering/Font.h"

namespace TextRenderingPrivate
{
namespace
{
const float kUnlimitedExtent = 3.4028235e38f;
const int kMaxScriptFontSize = 500;

// Scales a size, rounds it down and caps it at 500: 15 at scale 1.5 is 22.5 and gives 22, and 400
// at scale 2 gives 500. There is no lower limit.
int ScriptingSizeOf(int value, float layoutScale)
{
    return std::min((int)std::floor(value * layoutScale), kMaxScriptFontSize);
}

// Anchors run row by row, three to a row, so 1, 4 and 7 share the centre column. A value outside 0
// to 8 counts as the left column.
int ScriptingAlignmentOfAnchor(int anchor)
{
    switch (anchor)
    {
        case 1: case 4: case 7: return 1;
        case 2: case 5: case 8: return 2;
        default: return 0;
    }
}

bool ScriptingIsCentreColumn(int anchor) { return anchor == 1 || anchor == 4 || anchor == 7; }
bool ScriptingIsRightColumn(int anchor) { return anchor == 2 || anchor == 5 || anchor == 8; }
bool ScriptingIsMiddleRow(int anchor) { return anchor >= 3 && anchor <= 5; }
bool ScriptingIsLowerRow(int anchor) { return anchor >= 6 && anchor <= 8; }

float ScriptingRound(float value, bool round)
{
    return round ? std::floor(value + 0.5f) : value;
}
}

ScriptingTextGenerator::ScriptingTextGenerator()
    : vertices(kMemDynamicArray), characters(kMemDynamicArray), lines(kMemDynamicArray), valid(false),
      rectExtents(0.0f, 0.0f), vertexCount(0), fontSizeUsedForBestFit(0)
{
}

void ScriptingTextGenerator::InitVerts(int textLength)
{
    const size_t wanted = 4 * ((size_t)std::max(textLength, 0) + 1);
    const size_t had = vertices.size();
    vertices.resize_uninitialized(wanted);
    // Between best-fit attempts the size does not change and this loop does nothing. A finished
    // generation trims the array, so the next one fills in defaults from the trimmed end.
    for (size_t i = had; i < wanted; ++i)
    {
        UI::UIVertex& v = vertices[i];
        v.position = Vector3f(0.0f, 0.0f, 0.0f);
        v.normal = Vector3f(0.0f, 0.0f, -1.0f);
        v.color = ColorRGBA32(255, 255, 255, 255);
        v.uv0 = Vector2f(0.0f, 0.0f);
        v.uv1 = Vector2f(0.0f, 0.0f);
        v.tangent = Vector4f(1.0f, 0.0f, 0.0f, -1.0f);
    }
}

void ScriptingTextGenerator::InitCharAndLineInfo(int lineCount, int characterCount)
{
    lines.resize_uninitialized((size_t)std::max(lineCount, 0));
    characters.resize_uninitialized((size_t)std::max(characterCount, 0));
}

// Works in y-down space. Extents (100, 50), free height 20, anchor 4 and pivot (0.5, 0.5) give x =
// 50 - 50 = 0 and y = 10 - 25 = -15, which the caller's sign flip turns into a text top at 15.
// Only the anchor's part is rounded, so the pivot's share can leave a fraction.
Vector2f ScriptingTextGenerator::GetTextOffset(const Vector2f& extents, float freeHeight, int anchor,
                                               const Vector2f& pivot, bool round)
{
    Vector2f offset(0.0f, 0.0f);
    if (ScriptingIsCentreColumn(anchor))
        offset.x = ScriptingRound(extents.x * 0.5f, round);
    else if (ScriptingIsRightColumn(anchor))
        offset.x = ScriptingRound(extents.x, round);
    if (ScriptingIsLowerRow(anchor))
        offset.y = ScriptingRound(freeHeight, round);
    else if (ScriptingIsMiddleRow(anchor))
        offset.y = ScriptingRound(freeHeight * 0.5f, round);
    offset.x -= pivot.x * extents.x;
    offset.y -= (1.0f - pivot.y) * extents.y;
    return offset;
}

void ScriptingTextGenerator::GetStringRenderInfo(const UTF16String& text, Font* font,
                                                 const TextGenerationSettings& settings)
{
    valid = false;
    if (font == nullptr)
        return;

    // Keeps the search range from being reversed when the maximum is set below the minimum.
    const int bestFitMaxSizeSetting = std::max(settings.bestFitMaxSize, settings.bestFitMinSize);
    const int alignment = ScriptingAlignmentOfAnchor(settings.anchor);

    const float scale = settings.layoutScale;
    const float width = settings.layoutExtents.x * scale + 0.0001f;
    const float height = settings.layoutExtents.y * scale + 0.0001f;
    const bool unlimitedWidth = settings.horizontalWrapMode == 1;
    const bool unlimitedHeight = settings.verticalWrapMode == 1;
    const Vector2f limits(unlimitedWidth ? kUnlimitedExtent : width, unlimitedHeight ? kUnlimitedExtent : height);

    const int size = ScriptingSizeOf(settings.fontSize, scale);
    int lo = ScriptingSizeOf(settings.bestFitMinSize, scale);
    int hi = ScriptingSizeOf(bestFitMaxSizeSetting, scale);
    const bool bestFit = settings.bestFit && !(unlimitedWidth && unlimitedHeight);
    const int start = bestFit ? std::max(lo, std::min(size, hi)) : size;
    // A size of 0 is the font's own: every attempt lays that out.
    const int passedSize = size == 0 ? 0 : start;

    std::unique_ptr<NativeTextGenerator> generator;
    int trial = start;
    for (;;)
    {
        if (m_Observer != nullptr)
            m_Observer(trial, m_ObserverData);
        InitVerts(text.length);
        // Every attempt passes the starting size and gives the trial as a ratio to it: start 20
        // and trial 15 make 0.75.
        const float sizeScale = passedSize != 0 && start != 0 ? (float)trial / (float)start : 1.0f;
        generator.reset(new NativeTextGenerator(text, *font, settings.color, passedSize, scale, limits,
                                                settings.richText, settings.fontStyle, settings.lineSpacing,
                                                alignment, 4, true, 1.0f, sizeScale, settings.convertColorsForDevice,
                                                settings.keepOverflowingLines, settings.alignToGlyphEdges,
                                                &vertices));
        const bool setUp = generator->Setup();
        const bool processed = generator->ProcessString();
        const bool fits = setUp && processed;
        if (!bestFit || hi <= lo)
            break;
        if (fits)
            lo = trial;
        else
            hi = trial - 1;
        // Steps past the middle so the search keeps moving: lo 10 and hi 19 give 4.5 + 0.99999994,
        // cut to 5, so 15 is tried next. Once lo and hi meet, k is 0 and lo is laid out once more,
        // so the generator that is kept holds the chosen size. If even the smallest size fails, it
        // is used all the same.
        const int k = (int)((float)(hi - lo) * 0.5f + 0.99999994f);
        trial = lo + k;
    }
    fontSizeUsedForBestFit = trial;

    int anchor = settings.anchor;
    // A middle or lower anchor would push a line taller than the box out past its top, so the
    // anchor moves to the upper row of the same column: 7 becomes 1.
    if (generator->GetCurrentLineHeight() > limits.y && anchor >= 3 && anchor <= 8)
        anchor = (anchor - 3) % 3;

    const Rectf bounds = generator->GetBounds();
    const float textWidth = bounds.width;
    const float textHeight = bounds.height;
    Vector2f extents(width, height);
    if (unlimitedWidth && settings.measureExtents)
        extents.x = textWidth;
    if (unlimitedHeight && settings.measureExtents)
        extents.y = textHeight;
    rectExtents = extents;

    const Vector2f offset = GetTextOffset(extents, extents.y - textHeight, anchor, settings.pivot, true);

    const int written = std::min(generator->GetVertexCount(), (int)vertices.size());
    for (int i = 0; i < written; ++i)
    {
        Vector3f& p = vertices[i].position;
        p.x += offset.x;
        p.y = -(p.y + offset.y);
    }

    const dynamic_array<Vector2f>& carets = generator->GetCursorPositions();
    const dynamic_array<float>& advances = generator->GetAdvances();
    const dynamic_array<TextLineRecord>& generatedLines = generator->GetLines();
    InitCharAndLineInfo((int)generatedLines.size(), (int)carets.size());
    for (size_t i = 0; i < carets.size(); ++i)
    {
        UICharInfo& info = characters[i];
        info.cursorPos = Vector2f(carets[i].x + offset.x, -(carets[i].y + offset.y));
        info.charWidth = i < advances.size() ? advances[i] : 0.0f;
    }
    for (size_t i = 0; i < generatedLines.size(); ++i)
    {
        lines[i] = generatedLines[i];
        lines[i].topY = -(generatedLines[i].topY + offset.y);
    }

    vertexCount = written;
    vertices.resize_uninitialized((size_t)written);
    // A layout that did not fit still gets here, so valid says the records are filled, not that
    // the text fits.
    valid = true;
}
}
