/*
 * Lays out a string into a caller's vertex buffer in two steps that share the object's state:
 * Setup parses tags, caches glyphs and sizes the arrays, then ProcessString walks the positions
 * with a pen. Position p owns vertices 4p to 4p + 3, so quads, carets, advances and line heights
 * share one index. Quads are first written relative to the top of the line in progress; when that
 * line ends, by a break or by WordWrap, they get their ascent shift and their alignment. Setup
 * must run first, and as neither step clears the lines, indices or format stack, an instance
 * serves one layout.
 */
#include "Runtime/TextRendering/TextGenerator.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/TextRendering/Font.h"

namespace TextRenderingPrivate
{
// The font is held by reference and the vertex buffer by pointer, so both must outlive the
// generator. m_PrevChar starts at 0xFFFFFFFF, a value no UTF-16 unit can have, to mark that
// nothing precedes the first character.
NativeTextGenerator::NativeTextGenerator(const UTF16String& text, Font& font, ColorRGBA32 color, int fontSize,
                                         float layoutScale, Vector2f layoutExtents, bool richText, int fontStyle,
                                         float lineSpacing, int alignment, int tabSize, bool pixelCorrect,
                                         float snapScale, float sizeScale, bool convertColorsForDevice,
                                         bool keepOverflowingLines, bool alignToGlyphEdges,
                                         dynamic_array<UI::UIVertex>* vertices)
    : m_Text(text),
      m_Font(font),
      m_Color(color),
      m_FontSize(fontSize),
      m_LayoutScale(layoutScale),
      m_LayoutExtents(layoutExtents),
      m_RichText(richText),
      m_FontStyle(fontStyle),
      m_LineSpacing(lineSpacing),
      m_Alignment(alignment),
      m_TabSize(tabSize),
      m_PixelCorrect(pixelCorrect),
      m_SnapScale(snapScale),
      m_SizeScale(sizeScale),
      m_ConvertColorsForDevice(convertColorsForDevice),
      m_KeepOverflowingLines(keepOverflowingLines),
      m_AlignToGlyphEdges(alignToGlyphEdges),
      m_Vertices(vertices),
      m_BaseLineHeight(0.0f),
      m_ExtraSpacing(0.0f),
      m_TabStop(0.0f),
      m_CurrentPos(0),
      m_NextChange(0),
      m_PrevChar(0xFFFFFFFF),
      m_WordStart(0),
      m_WordStartX(0.0f),
      m_LastWordEnd(0),
      m_LineStart(0),
      m_WhitespaceCount(0),
      m_LineWidth(0.0f),
      m_WordWidth(0.0f),
      m_CurLineMax(0.0f),
      m_WidestLine(0.0f),
      m_CharacterCount(0),
      m_VertexCount(0),
      m_Fits(true),
      m_MaterialCount(1)
{
    // A font size of 0 selects the font's own size. The scaled size is rounded half up: 13 with a
    // sizeScale of 1.5 is 19.5 and becomes 20.
    const int size = fontSize != 0 ? fontSize : font.m_FontSize;
    m_EffectiveSize = (int)std::floor(size * sizeScale + 0.5f);
    TextFormat base;
    base.style = fontStyle;
    base.color = color;
    base.size = m_EffectiveSize;
    // The base format stays at the bottom of the stack, so back() is valid for every position of
    // the text.
    m_FormatStack.push_back(base);
    m_BaseLineHeight = LineHeightOfSize(m_EffectiveSize);
    m_CurLineMax = m_BaseLineHeight;
}

float NativeTextGenerator::PixelCorrectRound(float v) const
{
    // Snaps to multiples of 1 / m_SnapScale, halves upward. With a scale of 2, 3.3 becomes
    // floor(7.1) / 2 = 3.5. The scale must not be 0 when pixel correction is on.
    return m_PixelCorrect ? std::floor(v * m_SnapScale + 0.5f) / m_SnapScale : v;
}

float NativeTextGenerator::LineHeightOfSize(int size) const
{
    // Without a size on either side there is no ratio to scale by, so the font's line spacing is
    // used as it is.
    if (size == 0 || m_Font.m_FontSize == 0)
        return m_Font.m_LineSpacing;
    // Scales in proportion to the size: line spacing 20 at font size 16 gives 40 for size 32.
    // Sizes above 500 get the height of size 500.
    return std::min(size, 500) * m_Font.m_LineSpacing / m_Font.m_FontSize;
}

float NativeTextGenerator::GetFontAscentForSize(float height) const
{
    // A dynamic font without line spacing has no ratio to scale its ascent by: it shifts like a static font.
    if (m_Font.IsDynamic() && m_Font.m_LineSpacing != 0.0f)
        return PixelCorrectRound(height / m_Font.m_LineSpacing * m_Font.m_Ascent);
    // Other fonts shift only by the amount the line is taller than a base line, so a line of base
    // height does not move.
    return height - m_BaseLineHeight;
}

ColorRGBA32 NativeTextGenerator::VertexColor(ColorRGBA32 color) const
{
    // Red and blue trade places on devices that expect the other channel order; the layout itself
    // keeps the unswapped colour.
    if (m_ConvertColorsForDevice && GetGraphicsCaps().needsToSwizzleVertexColors)
        return ColorRGBA32(color.b, color.g, color.r, color.a);
    return color;
}

bool NativeTextGenerator::Setup()
{
    // Without rich text m_Changes stays empty, and tags are laid out as ordinary characters.
    if (m_RichText)
        GetFormatString(m_Text, m_Changes);

    m_MaterialCount = 1;
    for (TextFormatChange& change : m_Changes)
    {
        if ((change.flags & kFormatSize) != 0)
        {
            // A tag's own size is scaled and truncated: 15 with scales of 1 and 1.5 becomes 22. A
            // tag size of 0 falls back to the effective size, which already contains m_SizeScale
            // and is therefore multiplied by the layout scale alone.
            change.format.size = change.format.size != 0
                                     ? (int)(change.format.size * m_LayoutScale * m_SizeScale)
                                     : (int)(m_EffectiveSize * m_LayoutScale);
        }
        if ((change.flags & (kFormatMaterial | kFormatImage)) != 0)
        {
            // The material number later selects one of the m_Indices lists, so a number outside 0
            // to 7 is logged and replaced by 0 here. m_MaterialCount ends as the highest number
            // used plus one: materials 0 and 3 give 4.
            if (change.format.material < 0 || change.format.material >= kMaxMaterials)
            {
                const std::string message = Format("Only %d materials are allowed per TextMesh.", (int)kMaxMaterials);
                DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 512);
                change.format.material = 0;
            }
            m_MaterialCount = std::max(m_MaterialCount, change.format.material + 1);
        }
    }

    // The previous setting is saved and put back after caching, so a caller that had already
    // disabled immediate destruction finds it still disabled.
    const bool disabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    // The space is cached on its own because the tab stops below need its advance even when the
    // text contains no space.
    const uint16_t space = ' ';
    m_Font.CacheFontForText(&space, 1, m_EffectiveSize, m_SnapScale, (unsigned int)m_FontStyle,
                            std::vector<TextFormatChange>());
    m_Font.CacheFontForText(m_Text.text, m_Text.length, m_EffectiveSize, m_SnapScale, (unsigned int)m_FontStyle,
                            m_Changes);
    SetDisableImmediateDestruction(disabled);

    const float spaceAdvance = m_Font.GetCharacterAdvance(' ', m_EffectiveSize, (unsigned int)m_FontStyle);
    // The distance is cut to whole pixels: a tab size of 4 and a space advance of 5.5 give 22. A
    // font whose space has no advance counts 4 pixels per space.
    m_TabStop = spaceAdvance != 0.0f ? (float)(int)(m_TabSize * spaceAdvance) : (float)(int)(m_TabSize * 4);

    m_BaseLineHeight = LineHeightOfSize(m_EffectiveSize);
    m_CurLineMax = m_BaseLineHeight;
    m_ExtraSpacing = (m_LineSpacing - 1.0f) * m_BaseLineHeight;
    m_LineHeights.clear();
    m_Pen = Vector3f(0.0f, 0.0f, 0.0f);

    // A buffer of fewer than 4 vertices has no room even for the final quad: the count is negative then.
    const long long room = (long long)m_Vertices->size() - 4;
    // One quad is reserved for the final line break. A buffer of 44 vertices leaves 40 for
    // characters, so at most 10 are laid out and longer text is cut.
    m_CharacterCount = room < 0 ? -1 : (int)std::min<long long>(room / 4, m_Text.length);
    // Indices are 16 bits wide. With 16382 characters plus the final quad the layout uses 65532
    // vertices, so the highest index is 65531.
    if ((long long)m_CharacterCount * 4 + 4 >= 65536)
    {
        DebugStringToFile("String too long for TextMeshGenerator. Cutting off characters.", 0, __FILE__, __LINE__, 1);
        m_CharacterCount = kMaxCharacters;
    }
    // The extra entry belongs to the final line break's position. A negative count gives empty
    // arrays, and ProcessString then returns before it touches them.
    const size_t entries = m_CharacterCount >= 0 ? (size_t)m_CharacterCount + 1 : 0;
    m_CursorPositions.resize_initialized(entries, Vector2f());
    m_Advances.resize_initialized(entries, 0.0f);
    m_VertexCount = 0;

    // Tests one line of base height only; taller and later lines are tested as the layout reaches
    // them.
    m_Fits = m_LayoutExtents.y >= PixelCorrectRound(m_BaseLineHeight);
    return m_Fits;
}

bool NativeTextGenerator::ProcessString()
{
    m_CurrentPos = 0;
    if (m_CharacterCount < 0)
        return m_Fits;
    // Runs one position past the last character, where a closing line break aligns and records the
    // last line. Empty text therefore still yields one line and one empty quad.
    for (;;)
    {
        if (!ProcessFormatForPosition())
            return false;
        // Read after the tags are processed, because images and tag characters consumed there
        // advance m_CurrentPos. It can reach m_CharacterCount but not pass it, which keeps the
        // array accesses below in range.
        const int p = m_CurrentPos;
        bool lineBroken = true;
        m_CursorPositions[p] = Vector2f(m_Pen.x, m_Pen.y);
        if (p < m_CharacterCount)
        {
            const unsigned int c = m_Text.text[p];
            if (c == '\t')
            {
                if (!InsertTab())
                    return false;
            }
            else if (c == ' ')
            {
                InsertSpace();
            }
            else if (c == '\n')
            {
                lineBroken = InsertLineBreak();
            }
            else if (!InsertCharacter(c))
            {
                return false;
            }
        }
        else
        {
            lineBroken = InsertLineBreak();
        }
        if (!lineBroken)
        {
            // A break that overflows in mid-text clears the result, while at the final position
            // the earlier result stands. Unless overflowing lines are kept, the arrays have just
            // been shortened, so the loop must end before it indexes them again.
            m_Fits = p == m_CharacterCount && m_Fits;
            if (!m_KeepOverflowingLines)
                return m_Fits;
        }
        if (p >= m_CharacterCount)
            return m_Fits;
        m_CurrentPos = p + 1;
    }
}

// Collapses the four corners to one point, so a position without a glyph still fills its slot and
// later quads stay at 4 × position.
void NativeTextGenerator::WriteEmptyQuad(int position, float x, float y)
{
    UI::UIVertex* quad = Quad(position);
    for (int i = 0; i < 4; ++i)
        quad[i].position = Vector3f(x, y, 0.0f);
    m_VertexCount = std::max(m_VertexCount, 4 * (position + 1));
}

// Applies the changes that start at or before the current position. On return m_LineHeights has
// exactly one entry for each position up to and including the current one. Other methods index it
// by position, so a path that consumes a position here must also push a height.
bool NativeTextGenerator::ProcessFormatForPosition()
{
    while (m_NextChange < m_Changes.size() && m_Changes[m_NextChange].startPosition <= m_CurrentPos)
    {
        const TextFormatChange& change = m_Changes[m_NextChange++];
        if ((change.flags & kFormatClosing) != 0)
        {
            // A closing tag without an opening one is ignored, which protects the base format.
            if (m_FormatStack.size() > 1)
                m_FormatStack.pop_back();
        }
        else
        {
            m_FormatStack.push_back(ApplyFormatChange(m_FormatStack.back(), change));
        }

        // A tag may reach past the laid-out characters (an unclosed quad, a cut text): the
        // positions it covers stop at the final line break's.
        const int coveredEnd = std::min(change.startPosition + std::max(change.skipCharacters, 0), m_CharacterCount);
        // The image itself takes the tag's first position. The tag's other characters get empty
        // quads and no advance in the loop below, so positions still match the source text.
        if ((change.flags & (kFormatImage | kFormatClosing)) == kFormatImage && m_CurrentPos < m_CharacterCount)
        {
            const TextFormat& top = m_FormatStack.back();
            const int p = m_CurrentPos;
            float h = PixelCorrectRound((float)top.size);
            if (h == 0.0f)
                h = PixelCorrectRound((float)m_Font.m_FontSize);
            if (h == 0.0f)
                h = PixelCorrectRound(m_Font.m_Ascent);
            // The quad reaches from b - h down to b, as y grows downward. With font size 16 and
            // ascent 13, b is 3 and an image 16 high spans -13 to 3. Its width keeps the
            // rectangle's aspect ratio: a 2 by 1 rectangle becomes 32 wide.
            const float b = PixelCorrectRound(m_Font.m_FontSize - m_Font.m_Ascent);
            const Rectf& r = change.format.imageRect;
            const float w = r.height != 0.0f ? PixelCorrectRound(r.width / r.height * h) : 0.0f;
            UI::UIVertex* quad = Quad(p);
            const Vector2f corners[4] = {{0.0f, b - h}, {w, b - h}, {w, b}, {0.0f, b}};
            const Vector2f uvs[4] = {{r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}, {r.x + r.width, r.y},
                                     {r.x, r.y}};
            for (int i = 0; i < 4; ++i)
            {
                quad[i].position = Vector3f(m_Pen.x + corners[i].x, m_Pen.y + corners[i].y, 0.0f);
                quad[i].uv0 = uvs[i];
                quad[i].color = VertexColor(top.color);
            }
            m_VertexCount = std::max(m_VertexCount, 4 * (p + 1));
            const uint16_t base = (uint16_t)(4 * p);
            dynamic_array<uint16_t>& indices = m_Indices[top.material];
            const uint16_t order[6] = {(uint16_t)(base + 1), (uint16_t)(base + 2), base, (uint16_t)(base + 2),
                                       (uint16_t)(base + 3), base};
            indices.insert(indices.end(), order, order + 6);

            const float lineHeight = LineHeightOfSize((int)h);
            m_CurLineMax = std::max(m_CurLineMax, lineHeight);
            // Must be pushed before the WordWrap call below, which reads the heights up to and
            // including this position.
            m_LineHeights.push_back(lineHeight);
            m_CursorPositions[p] = Vector2f(m_Pen.x, m_Pen.y);
            m_Advances[p] = w;
            if (m_WhitespaceCount > 0)
            {
                m_WhitespaceCount = 0;
                m_WordStart = p;
                m_WordStartX = m_Pen.x;
            }
            if (m_LayoutExtents.x > 0.0f && m_Pen.x + w > m_LayoutExtents.x && !WordWrap())
                return false;
            m_WordWidth += w;
            m_Pen.x += w;
            m_LineWidth += w;
            m_PrevChar = 0;
            ++m_CurrentPos;
        }

        while (m_CurrentPos < coveredEnd)
        {
            const int p = m_CurrentPos;
            WriteEmptyQuad(p, m_Pen.x, m_Pen.y);
            m_LineHeights.push_back(0.0f);
            m_CursorPositions[p] = Vector2f(m_Pen.x, m_Pen.y);
            m_Advances[p] = 0.0f;
            ++m_CurrentPos;
        }
    }
    // This is the height for the character that ProcessString handles next, taken from the format
    // left on top.
    m_LineHeights.push_back(LineHeightOfSize(m_FormatStack.back().size));
    return true;
}

bool NativeTextGenerator::InsertCharacter(unsigned int c)
{
    const int p = m_CurrentPos;
    const TextFormat& top = m_FormatStack.back();
    Rectf vert, uv;
    bool flipped = false;
    m_Font.GetCharacterRenderInfo(c, top.size, (unsigned int)top.style, vert, uv, flipped);
    const float a = PixelCorrectRound(m_Font.GetCharacterAdvance(c, top.size, (unsigned int)top.style));
    m_Advances[p] = a;
    // A glyph without width gets a flat quad as wide as its advance, so its corners still span the
    // room it takes on the line.
    if (vert.width == 0.0f)
    {
        vert.width = a;
        vert.height = 0.0f;
    }
    const float left = PixelCorrectRound(vert.x), right = PixelCorrectRound(vert.x + vert.width);
    const float topEdge = PixelCorrectRound(-vert.y), bottom = PixelCorrectRound(-(vert.y + vert.height));

    // Kerning moves the pen before the quad is written, so it shifts this glyph and what follows
    // on the line. The stored advance does not include it.
    if (!m_Font.m_KerningValues.empty() && m_PrevChar != 0xFFFFFFFF)
    {
        auto found = m_Font.m_KerningValues.find(Font::KerningPair((uint16_t)m_PrevChar, (uint16_t)c));
        if (found != m_Font.m_KerningValues.end())
        {
            float k = found->second;
            // Without a font size there is no quotient: the value is taken unscaled.
            if (m_EffectiveSize != 0 && m_Font.m_FontSize != 0)
                k *= (float)(top.size / m_Font.m_FontSize);
            k = PixelCorrectRound(k);
            m_Pen.x += k;
            m_LineWidth += k;
            m_WordWidth += k;
        }
    }

    UI::UIVertex* quad = Quad(p);
    const Vector2f corners[4] = {{left, topEdge}, {right, topEdge}, {right, bottom}, {left, bottom}};
    Vector2f uvs[4] = {{uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y},
                       {uv.x, uv.y}};
    if (flipped)
        std::swap(uvs[0], uvs[2]);
    const ColorRGBA32 color = VertexColor(top.color);
    for (int i = 0; i < 4; ++i)
    {
        quad[i].position = Vector3f(m_Pen.x + corners[i].x, m_Pen.y + corners[i].y, 0.0f);
        quad[i].uv0 = uvs[i];
        quad[i].color = color;
    }
    m_VertexCount = std::max(m_VertexCount, 4 * (p + 1));
    const uint16_t base = (uint16_t)(4 * p);
    // Two triangles, 1-2-0 and 2-3-0, over corners stored as top left, top right, bottom right and
    // bottom left.
    const uint16_t order[6] = {(uint16_t)(base + 1), (uint16_t)(base + 2), base, (uint16_t)(base + 2),
                               (uint16_t)(base + 3), base};
    dynamic_array<uint16_t>& indices = m_Indices[std::max(0, std::min(top.material, kMaxMaterials - 1))];
    indices.insert(indices.end(), order, order + 6);

    if ((size_t)p < m_LineHeights.size())
        m_CurLineMax = std::max(m_CurLineMax, m_LineHeights[p]);
    // The first character after whitespace opens a word. Its x is taken after kerning, so a
    // wrapped word lands exactly at x = 0.
    if (m_WhitespaceCount > 0)
    {
        m_WhitespaceCount = 0;
        m_WordStart = p;
        m_WordStartX = m_Pen.x;
    }
    // A width limit of 0 or less turns wrapping off. The quad is already written, so WordWrap can
    // move it along with its word; the advance is added only afterwards and so counts for the new
    // line.
    if (m_LayoutExtents.x > 0.0f && m_Pen.x + a > m_LayoutExtents.x && !WordWrap())
        return false;
    m_WordWidth += a;
    m_Pen.x += a;
    m_LineWidth += a;
    m_PrevChar = c;
    return true;
}

void NativeTextGenerator::InsertSpace()
{
    const int p = m_CurrentPos;
    const TextFormat& top = m_FormatStack.back();
    const float a = PixelCorrectRound(m_Font.GetCharacterAdvance(' ', top.size, (unsigned int)top.style));
    m_Advances[p] = a;
    UI::UIVertex* quad = Quad(p);
    quad[0].position = quad[3].position = Vector3f(m_Pen.x, m_Pen.y, 0.0f);
    quad[1].position = quad[2].position = Vector3f(m_Pen.x + a, m_Pen.y, 0.0f);
    m_VertexCount = std::max(m_VertexCount, 4 * (p + 1));
    // Only the first whitespace of a run marks the word's end, which keeps trailing spaces out of
    // the alignment. A space does not wrap by itself: it may run past the limit, and the next
    // character then triggers the wrap.
    if (m_WhitespaceCount == 0)
        m_LastWordEnd = p - 1;
    ++m_WhitespaceCount;
    m_LineWidth += a;
    m_WordWidth = 0.0f;
    m_Pen.x += a;
}

bool NativeTextGenerator::InsertTab()
{
    const int p = m_CurrentPos;
    if (m_WhitespaceCount == 0)
        m_LastWordEnd = p;
    ++m_WhitespaceCount;
    // A tab stop distance of 0 (tab size 0) leaves the pen where it is.
    const float n = m_TabStop > 0.0f ? std::floor(m_Pen.x / m_TabStop) + 1.0f : 0.0f;
    // Goes to the next stop strictly after the pen: with stops every 22, a pen at 30 moves to 44,
    // and a pen at exactly 44 moves to 66.
    const float stop = m_TabStop > 0.0f ? n * m_TabStop : m_Pen.x;
    const float x = PixelCorrectRound(stop);
    m_Advances[p] = x - m_Pen.x;
    m_Pen.x = x;
    m_LineWidth = x;
    WriteEmptyQuad(p, m_Pen.x, m_Pen.y);
    m_WordWidth = 0.0f;
    if (m_LayoutExtents.x > 0.0f && stop > m_LayoutExtents.x)
        return WordWrap();
    return true;
}

bool NativeTextGenerator::InsertLineBreak()
{
    const int p = m_CurrentPos;
    WriteEmptyQuad(p, m_Pen.x, m_Pen.y);
    m_Advances[p] = 0.0f;
    // Measures up to the character before the break, but also moves the break's own quad and
    // caret.
    FixLineHorizontalOffset(m_LineStart, p - 1, p);
    const float h = m_CurLineMax;
    // Only the quads drop by the ascent; the carets stay at the line's top.
    MoveQuads(m_LineStart, p, 0.0f, GetFontAscentForSize(h), false);
    // The record reads m_LineStart and m_Pen.y, so it must be made before both move on to the next
    // line.
    RegisterNewLine(h);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    // With overflowing lines kept the layout goes on, but the overflow is still reported.
    const bool inside = m_Pen.y + PixelCorrectRound(h) <= m_LayoutExtents.y;
    if (inside || m_KeepOverflowingLines)
    {
        m_Pen.y += PixelCorrectRound(h) + PixelCorrectRound(m_ExtraSpacing);
        m_CurLineMax = m_BaseLineHeight;
        m_Pen.x = 0.0f;
        m_LineWidth = 0.0f;
        m_WhitespaceCount = 0;
        m_LastWordEnd = m_WordStart = m_LineStart = p + 1;
        return inside;
    }
    Truncate(m_LineStart);
    return false;
}

void NativeTextGenerator::RegisterNewLine(float height)
{
    m_Lines.push_back(TextLineRecord{m_LineStart, (int)height, m_Pen.y});
}

// Ends the line before the word that holds the current character and carries that word to the next
// line. False means the results were truncated, and callers must stop the layout.
bool NativeTextGenerator::WordWrap()
{
    const int p = m_CurrentPos;
    // The word began with the line, so there is no earlier place to break. It is split at the
    // current character and the text counts as not fitting: if "abcdef" overflows at position 4,
    // "abcd" stays and "e" opens the next line.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = p;
        m_WordWidth = 0.0f;
        m_WordStartX = m_Pen.x;
        m_LastWordEnd = p - 1;
        m_Fits = false;
    }
    // m_CurLineMax may already include the word that is leaving, so both heights are rebuilt per
    // position. A word 40 high leaving a line otherwise 20 high gives h = 20 and newLineMax = 40.
    float h = (size_t)m_LineStart < m_LineHeights.size() ? m_LineHeights[m_LineStart] : 0.0f;
    for (int i = m_LineStart; i < m_WordStart && (size_t)i < m_LineHeights.size(); ++i)
        h = std::max(h, m_LineHeights[i]);
    float newLineMax = m_BaseLineHeight;
    for (int i = m_WordStart; i <= p && (size_t)i < m_LineHeights.size(); ++i)
        newLineMax = std::max(newLineMax, m_LineHeights[i]);

    MoveQuads(m_LineStart, m_WordStart - 1, 0.0f, GetFontAscentForSize(h), false);
    RegisterNewLine(h);
    FixLineHorizontalOffset(m_LineStart, m_LastWordEnd, m_WordStart - 1);
    // The ended line is as wide as the x where the leaving word began, spaces before that word
    // included.
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    const float step = PixelCorrectRound(h) + PixelCorrectRound(m_ExtraSpacing);
    m_Pen.y += step;
    if (m_Pen.y + PixelCorrectRound(newLineMax) > m_LayoutExtents.y)
    {
        m_Fits = false;
        if (!m_KeepOverflowingLines)
        {
            Truncate(m_WordStart);
            return false;
        }
    }
    // The carets move too, since they were set on the old line. For a limit of 100, a word
    // starting at 80 and a pen at 95, an advance of 10 overflows: the word shifts left by 80, the
    // pen goes to 15, and the caller then adds the 10. No ascent is applied yet; that happens when
    // the new line ends.
    MoveQuads(m_WordStart, p, -m_WordStartX, step, true);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_WordStart;
    m_WordStartX = 0.0f;
    m_LastWordEnd = m_WordStart;
    m_CurLineMax = newLineMax;
    return true;
}

// Quads beyond m_VertexCount are skipped, and a range whose last position lies before its first
// moves nothing.
void NativeTextGenerator::MoveQuads(int first, int last, float dx, float dy, bool carets)
{
    for (int i = std::max(first, 0); i <= last && 4 * (i + 1) <= m_VertexCount; ++i)
    {
        UI::UIVertex* quad = Quad(i);
        for (int v = 0; v < 4; ++v)
        {
            quad[v].position.x += dx;
            quad[v].position.y += dy;
        }
    }
    if (carets)
    {
        for (int i = std::max(first, 0); i <= last && (size_t)i < m_CursorPositions.size(); ++i)
        {
            m_CursorPositions[i].x += dx;
            m_CursorPositions[i].y += dy;
        }
    }
}

// Shifts a line so that x = 0 is its left edge, middle or right edge for alignment 0, 1 or 2. A
// line from 0 to 100 ends up at 0 to 100, -50 to 50 or -100 to 0. Positions from last + 1 to
// lastMoved, such as trailing spaces, move along without being measured.
void NativeTextGenerator::FixLineHorizontalOffset(int first, int last, int lastMoved)
{
    if (first > last || first < 0)
        return;
    float left, right;
    if (m_AlignToGlyphEdges)
    {
        // Corner 0 is the first glyph's left edge and corner 1 the last glyph's right edge, so
        // side bearings do not affect the alignment here.
        left = Quad(first)[0].position.x;
        right = Quad(last)[1].position.x;
    }
    else
    {
        left = m_CursorPositions[first].x;
        right = m_CursorPositions[last].x + m_Advances[last];
    }
    float offset;
    switch (m_Alignment)
    {
        case 0: offset = PixelCorrectRound(left); break;
        case 1: offset = PixelCorrectRound((left + right) * 0.5f); break;
        case 2: offset = PixelCorrectRound(right); break;
        default: return;
    }
    for (int i = first; i <= lastMoved; ++i)
    {
        if (4 * (i + 1) <= m_VertexCount)
        {
            UI::UIVertex* quad = Quad(i);
            for (int v = 0; v < 4; ++v)
                quad[v].position.x -= offset;
        }
        if ((size_t)i < m_CursorPositions.size())
            m_CursorPositions[i].x -= offset;
    }
}

// Keeps the array entries before index, and the vertices up to and including quad index. Values
// already smaller are left alone, so it never grows a result.
void NativeTextGenerator::Truncate(int index)
{
    m_VertexCount = std::min(m_VertexCount, 4 * (index + 1));
    const size_t entries = (size_t)std::max(index, 0);
    if (m_CursorPositions.size() > entries)
        m_CursorPositions.resize_uninitialized(entries);
    if (m_Advances.size() > entries)
        m_Advances.resize_uninitialized(entries);
    if (m_LineHeights.size() > entries)
        m_LineHeights.resize_uninitialized(entries);
}

Rectf NativeTextGenerator::GetBounds() const
{
    // Each ended line adds the extra spacing below itself, so one is taken off again: three lines
    // of 20 with 5 extra leave the pen at 75 and give a height of 70.
    const float height = m_Pen.y - PixelCorrectRound(m_ExtraSpacing);
    const float w = PixelCorrectRound(m_WidestLine);
    switch (m_Alignment)
    {
        case 0: return Rectf(0.0f, 0.0f, w, height);
        // The left edge follows the alignment about x = 0, so a centred block starts half its
        // width to the left.
        case 1: return Rectf(-PixelCorrectRound(0.5f * m_WidestLine), 0.0f, w, height);
        case 2: return Rectf(-w, 0.0f, std::fabs(w), height);
        default: return Rectf(0.0f, 0.0f, 0.0f, height);
    }
}

void NativeTextGenerator::OffsetCharacters(Vector2f offset, UI::UIVertex* vertices, Vector2f* carets, int count)
{
    // The count is in positions, four vertices each, so the final line break's quad moves only if
    // it is counted too.
    for (int i = 0; i < 4 * count; ++i)
    {
        vertices[i].position.x += offset.x;
        vertices[i].position.y += offset.y;
    }
    if (carets != nullptr)
    {
        for (int i = 0; i < count; ++i)
        {
            carets[i].x += offset.x;
            carets[i].y += offset.y;
        }
    }
}

bool NativeTextGenerator::InternalStringGenerator(NativeTextGenerator& generator, bool requireFit)
{
    // Setup prepares the whole state before it reports a misfit, so without a required fit the
    // layout can still run.
    if (!generator.Setup() && requireFit)
        return false;
    return generator.ProcessString();
}
}
