#pragma once

// The text module's shell: its interface object, hooks and managed classes.

#include "Runtime/MonoTypes/ScriptingMethod.h"
#include "Runtime/MonoTypes/ScriptingTypes.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace TextRenderingPrivate
{
/// The interface object; stateless, one instance while the module is initialised.
class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    TextMeshGenerator* TMGenGet(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                ColorRGBA32 color, float snapScale, int fontSize, int fontStyle) override;
    Vector2f TMGenGetCursorPosition(TextMeshGenerator* generator, const RectT<float>& rect, int index) override;
    int TMGenGetCursorIndexAtPosition(TextMeshGenerator* generator, const RectT<float>& rect,
                                      const Vector2f& position) override;
    void TMGenFlush() override;
    int FontGetNumCharactersThatFitWithinWidth(Font* font, const UTF16String& text, float width, int size,
                                               unsigned int style) override;
};

/// Creates the interface object and installs the per-frame, after-load and
/// device-resource hooks.
void InitializeTextRenderingModule();
/// Frees the interface object and empties the text mesh cache; the hooks stay.
void CleanupTextRenderingModule();

/// The managed classes the text bindings need, from the engine assembly.
struct TextRenderingScriptingClasses
{
    MonoClass* characterInfo;              // optional
    ScriptingMethodMono invokeTextureRebuilt; // Font.InvokeTextureRebuilt_Internal
    MonoClass* textGenerator;              // optional
    MonoClass* uiCharInfo;                 // optional
    MonoClass* uiLineInfo;                 // optional
    MonoClass* uiVertex;                   // optional
};

/// The record, filled (and its fill and clear registered) on first use.
TextRenderingScriptingClasses& GetTextRenderingScriptingClasses();
TextRenderingScriptingClasses* GetTextRenderingScriptingClassesPtr();
void InitializeTextRenderingScriptingClasses();
void CleanupTextRenderingScriptingClasses();
}
