#pragma once

// A text module with fixed metrics for the GUI tests: every text measures the
// size it is given (a wrapped size when a wrap width is asked for), and cursor
// positions come from a table, relative to the rectangle they are asked in.

#include <map>
#include <vector>

#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace guitests
{
class FakeText : public TextRendering::ITextRendering
{
public:
    FakeText() { TextRendering::SetITextRendering(this); }
    ~FakeText() override { TextRendering::SetITextRendering(nullptr); }

    TextRenderingPrivate::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRenderingPrivate::Font*, int,
                                                      int alignment, float wrapWidth, float, float, bool, bool,
                                                      ColorRGBA32, float, int, int) override
    {
        ++generatorRequests;
        lastWrapWidth = wrapWidth;
        lastAlignment = alignment;
        lastTextLength = text.length;
        const Vector2f size = wrapWidth > 0.0f ? wrappedSize : textSize;
        generator.m_Bounds = Rectf(0, 0, size.x, size.y);
        return &generator;
    }
    Vector2f TMGenGetCursorPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>& rect,
                                    int index) override
    {
        cursorRect = rect;
        auto it = cursor.find(index);
        const Vector2f p = it != cursor.end() ? it->second : Vector2f(0, 0);
        return Vector2f(rect.x + p.x, rect.y + p.y);
    }
    int TMGenGetCursorIndexAtPosition(TextRenderingPrivate::TextMeshGenerator*, const RectT<float>& rect,
                                      const Vector2f& position) override
    {
        cursorRect = rect;
        lastIndexPosition = position;
        return 7;
    }
    void TMGenFlush() override {}
    int FontGetNumCharactersThatFitWithinWidth(TextRenderingPrivate::Font*, const UTF16String&, float width, int size,
                                               unsigned int style) override
    {
        fitWidth = width;
        fitSize = size;
        fitStyle = (int)style;
        return 4;
    }

    TextRenderingPrivate::TextMeshGenerator generator;
    Vector2f textSize = Vector2f(0, 0);
    Vector2f wrappedSize = Vector2f(0, 0);
    /// Cursor position by string index, inside the rectangle asked with.
    std::map<int, Vector2f> cursor;
    int generatorRequests = 0;
    float lastWrapWidth = -1.0f;
    int lastAlignment = -1;
    int lastTextLength = -1;
    RectT<float> cursorRect;
    Vector2f lastIndexPosition;
    float fitWidth = 0.0f;
    int fitSize = 0, fitStyle = 0;
};
}
