/*
 * Connects the text code to the engine: it publishes an interface object that forwards to the mesh
 * cache and the font, and installs the hooks that collect or flush cached meshes and load fonts.
 * Cleanup drops that object and empties the cache. The record of managed classes has a life of its
 * own: it is built on first request, then freed and rebuilt through callbacks that are registered
 * once.
 */
#include "Runtime/TextRendering/TextRenderingModule.h"

#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingModuleClasses.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
namespace
{
TextRenderingModule* gTextRenderingModule = nullptr;
TextRenderingScriptingClasses* gTextRenderingScriptingClasses = nullptr;
// Not reset when the record is freed, because the registration outlives the record.
bool gScriptingClassesCallbacksRegistered = false;

void TextRenderingGarbageCollect()
{
    TextMeshGenerator::GarbageCollect();
}

void FlushTextMeshes()
{
    TextMeshGenerator::Flush();
}
}

TextMeshGenerator* TextRenderingModule::TMGenGet(const UTF16String& text, Font* font, int anchor, int alignment,
                                                 float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                                 bool pixelCorrect, ColorRGBA32 color, float snapScale, int fontSize,
                                                 int fontStyle)
{
    return TextMeshGenerator::Get(text, font, anchor, alignment, wrapWidth, tabSize, lineSpacing, richText,
                                  pixelCorrect, color, snapScale, fontSize, fontStyle);
}

Vector2f TextRenderingModule::TMGenGetCursorPosition(TextMeshGenerator* generator, const RectT<float>& rect,
                                                     int index)
{
    // The generator is used unchecked, so it must be non-null and not yet deleted by a collection
    // or flush since TMGenGet returned it.
    return generator->GetCursorPosition(rect, index);
}

int TextRenderingModule::TMGenGetCursorIndexAtPosition(TextMeshGenerator* generator, const RectT<float>& rect,
                                                       const Vector2f& position)
{
    return generator->GetCursorIndexAtPosition(rect, position);
}

void TextRenderingModule::TMGenFlush()
{
    TextMeshGenerator::Flush();
}

int TextRenderingModule::FontGetNumCharactersThatFitWithinWidth(Font* font, const UTF16String& text, float width,
                                                                int size, unsigned int style)
{
    // Needs a real font: the default font that TMGenGet falls back to for null is not applied
    // here.
    return (int)font->GetNumCharactersThatFitWithinWidth(text.text, text.length, width, size, style);
}

void InitializeTextRenderingModule()
{
    gTextRenderingModule = ORVEL_NEW(TextRenderingModule, kMemFont)();
    TextRendering::SetITextRendering(gTextRenderingModule);
    gPlayerLoopCallbacks.TextRenderingGarbageCollect = &TextRenderingGarbageCollect;
    // Cached meshes are dropped after a load and again when device resources are cleaned up.
    // Nothing has to be restored afterwards, as the next TMGenGet lays the text out anew.
    GlobalCallbacks::Get().cleanupAfterLoad.Register(&FlushTextMeshes);
    GfxDevice::InitializeGfxDeviceResourcesCallbacks.Register(&Font::LoadAllFonts);
    GfxDevice::CleanupGfxDeviceResourcesCallbacks.Register(&FlushTextMeshes);
}

// The hooks that remain call static functions and do not touch the deleted object, so they can
// still run afterwards.
void CleanupTextRenderingModule()
{
    ORVEL_DELETE(gTextRenderingModule, kMemFont);
    gTextRenderingModule = nullptr;
    TextRendering::SetITextRendering(nullptr);
    TextMeshGenerator::Flush();
}

void InvokeFontTextureRebuiltCallback(Font& font)
{
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(&font);
    // Without a managed wrapper there is no object to hand to the script method, so the call is
    // skipped.
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation(GetTextRenderingScriptingClasses().invokeTextureRebuilt);
    invocation.arguments.AddObject(wrapper);
    invocation.Invoke();
}

// Builds a complete new record before replacing the old one, so it serves both as first fill and
// as refill.
void InitializeTextRenderingScriptingClasses()
{
    TextRenderingScriptingClasses* record = static_cast<TextRenderingScriptingClasses*>(
        ORVEL_MALLOC_ALIGNED(kMemScriptManager, sizeof(TextRenderingScriptingClasses), 16));
    // The memory comes from a plain allocation with no constructor run, so it is zeroed before the
    // lookups fill it.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    const char* assembly = kEngineAssemblyName;
    const char* space = kEngineNameSpace;
    record->characterInfo = OptionalType(assembly, space, "CharacterInfo");
    // The only required lookup: InvokeFontTextureRebuiltCallback uses this method without testing
    // it.
    record->invokeTextureRebuilt = RequireMethod(assembly, space, "Font", "InvokeTextureRebuilt_Internal");
    record->textGenerator = OptionalType(assembly, space, "TextGenerator");
    record->uiCharInfo = OptionalType(assembly, space, "UICharInfo");
    record->uiLineInfo = OptionalType(assembly, space, "UILineInfo");
    record->uiVertex = OptionalType(assembly, space, "UIVertex");
    // Has to come before the assignment below, or it would free the record just built.
    CleanupTextRenderingScriptingClasses();
    gTextRenderingScriptingClasses = record;
}

void CleanupTextRenderingScriptingClasses()
{
    if (gTextRenderingScriptingClasses != nullptr)
        ORVEL_FREE(kMemScriptManager, gTextRenderingScriptingClasses);
    // Clearing the pointer makes a second call harmless and the next request build a fresh record.
    gTextRenderingScriptingClasses = nullptr;
}

// Callers should ask again each time instead of keeping the pointer, because a refill or clear
// frees the record it points to.
TextRenderingScriptingClasses* GetTextRenderingScriptingClassesPtr()
{
    if (gTextRenderingScriptingClasses == nullptr)
    {
        InitializeTextRenderingScriptingClasses();
        // Registered once: later fills rebuild the record and clears free it.
        if (!gScriptingClassesCallbacksRegistered)
        {
            gScriptingClassesCallbacksRegistered = true;
            SetupModuleScriptingClasses(&InitializeTextRenderingScriptingClasses,
                                        &CleanupTextRenderingScriptingClasses);
        }
    }
    // Reads the global again, so a record replaced during registration is returned in its newest
    // form.
    return gTextRenderingScriptingClasses;
}

TextRenderingScriptingClasses& GetTextRenderingScriptingClasses()
{
    return *GetTextRenderingScriptingClassesPtr();
}
}

void InitializeModule_TextRendering()
{
    TextRenderingPrivate::InitializeTextRenderingModule();
}

void CleanupModule_TextRendering()
{
    TextRenderingPrivate::CleanupTextRenderingModule();
}
