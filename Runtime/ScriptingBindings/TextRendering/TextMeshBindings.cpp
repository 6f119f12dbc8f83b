/*
 * Implements the native side of the script classes GUIText, TextMesh, Font and TextGenerator. A
 * typical call resolves the managed self to its native object through a small helper, converts the
 * arguments (strings through UTF-8, colours between floats and bytes, object references to
 * instance IDs or pointers) and wraps or copies the result back. Text generators work differently:
 * Init stores a native pointer in the script object, Populate fills the generator, the getters
 * read what that left behind, and Dispose deletes it. The last function registers the calls from a
 * table.
 */
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/TextRendering/TextFormatting.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/TextRendering/TextMesh.h"

namespace
{
typedef TextRenderingPrivate::Font Font;

// Resolves self for the TextMesh calls. They use the reference without a null check of their own,
// so a self with no native object is left to GetReference.
TextMesh& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<TextMesh>(self).GetReference();
}

/// A script's colour channel as a byte: clamped below at 0, 255 above 1, else rounded.
uint8_t ColorByte(float value)
{
    // Written as a negated comparison so that NaN also gives 0; with value <= 0 it would pass both
    // tests and reach the integer cast, which is undefined for NaN.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    // The cast truncates, so adding 0.5 rounds to nearest: 0.5 gives 128.0 and so 128, while 1.0
    // gives 255.5 and so 255, still within a byte.
    return (uint8_t)(int)(value * 255.0f + 0.5f);
}

// OrvelEngine.GUIText
GUIText& GUITextSelf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<GUIText>(self).GetReference();
}

MonoString* GUIText_Get_Custom_PropText(MonoObject* self)
{
    return scripting_string_new(GUITextSelf(self).GetText().c_str());
}

void GUIText_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    GUIText& text = GUITextSelf(self);
    text.SetText(ICallString(value).AsUTF8());
}

// Reading this property can change the component. Without a material of its own the text falls
// back to the built-in Font.mat, and GetInstantiatedMaterial then decides which material scripts
// receive. The dynamic_cast yields null if the resource is absent or not a Material, and that null
// is passed on.
MonoObject* GUIText_Get_Custom_PropMaterial(MonoObject* self)
{
    GUIText& text = GUITextSelf(self);
    Orvel::Material* material = text.GetMaterial();
    if (material == nullptr)
        material = dynamic_cast<Orvel::Material*>(
            GetBuiltinResourceManager().GetResource(Orvel::Material::GetClassIDStatic(), "Font.mat"));
    Orvel::Material* instance = Orvel::Material::GetInstantiatedMaterial(material, text, false);
    // Stored only when a different material came back, so later reads start from that instance. If
    // the fallback itself is returned, the component keeps having no material.
    if (instance != material)
        text.SetMaterial(instance);
    return Scripting::ScriptingWrapperFor(instance);
}

void GUIText_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    GUIText& text = GUITextSelf(self);
    text.SetMaterial(ReadOnlyScriptingObjectOfType<Orvel::Material>(value).GetPtr());
}

// Vectors and colours cross by reference: the getter writes into storage the caller supplies
// instead of returning the struct.
void GUIText_CUSTOM_Internal_GetPixelOffset(MonoObject* self, Vector2f& value)
{
    value = GUITextSelf(self).GetPixelOffset();
}

void GUIText_CUSTOM_INTERNAL_CALL_Internal_SetPixelOffset(MonoObject* self, const Vector2f& value)
{
    GUITextSelf(self).SetPixelOffset(value);
}

MonoObject* GUIText_Get_Custom_PropFont(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(GUITextSelf(self).GetFont());
}

void GUIText_Set_Custom_PropFont(MonoObject* self, MonoObject* value)
{
    GUIText& text = GUITextSelf(self);
    PPtr<Font> font;
    // The reference is carried as the instance ID read from the wrapper, so no native Font pointer
    // is needed here. A null script reference becomes ID 0, which clears the font.
    font.SetInstanceID(value != nullptr ? ReadOnlyScriptingObjectOfType<Object>(value).GetInstanceIDFromWrapper() : 0);
    text.SetFont(font);
}

// The simple properties forward straight to the component with no range check here. Alignment and
// anchor are cut to 16 bits on the way in, so a script value of 0x10007 is stored as 7.
int GUIText_Get_Custom_PropAlignment(MonoObject* self) { return GUITextSelf(self).GetAlignment(); }
void GUIText_Set_Custom_PropAlignment(MonoObject* self, int value) { GUITextSelf(self).SetAlignment((short)value); }
int GUIText_Get_Custom_PropAnchor(MonoObject* self) { return GUITextSelf(self).GetAnchor(); }
void GUIText_Set_Custom_PropAnchor(MonoObject* self, int value) { GUITextSelf(self).SetAnchor((short)value); }
float GUIText_Get_Custom_PropLineSpacing(MonoObject* self) { return GUITextSelf(self).GetLineSpacing(); }
void GUIText_Set_Custom_PropLineSpacing(MonoObject* self, float value) { GUITextSelf(self).SetLineSpacing(value); }
float GUIText_Get_Custom_PropTabSize(MonoObject* self) { return GUITextSelf(self).GetTabSize(); }
void GUIText_Set_Custom_PropTabSize(MonoObject* self, float value) { GUITextSelf(self).SetTabSize(value); }
int GUIText_Get_Custom_PropFontSize(MonoObject* self) { return GUITextSelf(self).GetFontSize(); }
void GUIText_Set_Custom_PropFontSize(MonoObject* self, int value) { GUITextSelf(self).SetFontSize(value); }
int GUIText_Get_Custom_PropFontStyle(MonoObject* self) { return GUITextSelf(self).GetFontStyle(); }
void GUIText_Set_Custom_PropFontStyle(MonoObject* self, int value) { GUITextSelf(self).SetFontStyle(value); }
bool GUIText_Get_Custom_PropRichText(MonoObject* self) { return GUITextSelf(self).GetRichText(); }
void GUIText_Set_Custom_PropRichText(MonoObject* self, bool value) { GUITextSelf(self).SetRichText(value); }

// The component keeps bytes, so a colour does not always read back as written: 0.5 is stored as
// 128 and returns as 128 / 255, about 0.502. The ends 0 and 1 survive exactly.
void GUIText_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value)
{
    const ColorRGBA32 color = GUITextSelf(self).GetColor();
    value = ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void GUIText_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value)
{
    // Each channel goes through ColorByte, so values outside 0 to 1 saturate instead of wrapping
    // around in the byte.
    GUIText& text = GUITextSelf(self);
    text.SetColor(ColorRGBA32(ColorByte(value.r), ColorByte(value.g), ColorByte(value.b), ColorByte(value.a)));
}

// OrvelEngine.TextMesh
MonoString* TextMesh_Get_Custom_PropText(MonoObject* self)
{
    return scripting_string_new(Self(self).GetText().c_str());
}

void TextMesh_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    TextMesh& text = Self(self);
    text.SetText(ICallString(value).AsUTF8());
}

// For a mesh without a font of its own, scripts receive the default font and not null.
MonoObject* TextMesh_Get_Custom_PropFont(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetFont());
}

void TextMesh_Set_Custom_PropFont(MonoObject* self, MonoObject* value)
{
    TextMesh& text = Self(self);
    // Assigning null builds a reference with ID 0, after which the getter falls back to the
    // default font.
    PPtr<Font> font;
    font.SetInstanceID(value != nullptr ? ReadOnlyScriptingObjectOfType<Object>(value).GetInstanceIDFromWrapper() : 0);
    text.SetFont(font);
}

// As with GUIText, these forward without checking, and only alignment and anchor are narrowed to
// 16 bits. A value the component would not accept has to be handled by its own setters.
int TextMesh_Get_Custom_PropFontSize(MonoObject* self) { return Self(self).GetFontSize(); }
void TextMesh_Set_Custom_PropFontSize(MonoObject* self, int value) { Self(self).SetFontSize(value); }
int TextMesh_Get_Custom_PropFontStyle(MonoObject* self) { return Self(self).GetFontStyle(); }
void TextMesh_Set_Custom_PropFontStyle(MonoObject* self, int value) { Self(self).SetFontStyle(value); }
float TextMesh_Get_Custom_PropOffsetZ(MonoObject* self) { return Self(self).GetOffsetZ(); }
void TextMesh_Set_Custom_PropOffsetZ(MonoObject* self, float value) { Self(self).SetOffsetZ(value); }
int TextMesh_Get_Custom_PropAlignment(MonoObject* self) { return Self(self).GetAlignment(); }
void TextMesh_Set_Custom_PropAlignment(MonoObject* self, int value) { Self(self).SetAlignment((short)value); }
int TextMesh_Get_Custom_PropAnchor(MonoObject* self) { return Self(self).GetAnchor(); }
void TextMesh_Set_Custom_PropAnchor(MonoObject* self, int value) { Self(self).SetAnchor((short)value); }
float TextMesh_Get_Custom_PropCharacterSize(MonoObject* self) { return Self(self).GetCharacterSize(); }
void TextMesh_Set_Custom_PropCharacterSize(MonoObject* self, float value) { Self(self).SetCharacterSize(value); }
float TextMesh_Get_Custom_PropLineSpacing(MonoObject* self) { return Self(self).GetLineSpacing(); }
void TextMesh_Set_Custom_PropLineSpacing(MonoObject* self, float value) { Self(self).SetLineSpacing(value); }
float TextMesh_Get_Custom_PropTabSize(MonoObject* self) { return Self(self).GetTabSize(); }
void TextMesh_Set_Custom_PropTabSize(MonoObject* self, float value) { Self(self).SetTabSize(value); }
bool TextMesh_Get_Custom_PropRichText(MonoObject* self) { return Self(self).GetRichText(); }
void TextMesh_Set_Custom_PropRichText(MonoObject* self, bool value) { Self(self).SetRichText(value); }

// Dividing by 255 maps the stored bytes back to 0 to 1, so a channel set to 1.5 reads as exactly
// 1.0.
void TextMesh_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value)
{
    const ColorRGBA32 color = Self(self).GetColor();
    value = ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void TextMesh_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value)
{
    TextMesh& text = Self(self);
    text.SetColor(ColorRGBA32(ColorByte(value.r), ColorByte(value.g), ColorByte(value.b), ColorByte(value.a)));
}

// OrvelEngine.Font
typedef TextRenderingPrivate::CharacterInfo NativeCharacterInfo;
using TextRenderingPrivate::ScriptingTextGenerator;
using TextRenderingPrivate::TextGenerationSettings;

/// The glyph record as scripts see it (52 bytes; the last-used frame stays native).
struct ScriptingCharacterInfo
{
    // Field order and types are the contract with the managed struct. The offsets are index 0, uv
    // 4, vert 20, width 36, size 40, style 44 and flipped 48, with three bytes of padding after
    // the bool.
    int index;
    Rectf uv;
    Rectf vert;
    // Holds the native record's advance, not the width of the vert rectangle.
    float width;
    int size;
    int style;
    bool flipped;
};
// Array elements are read and written as raw memory of this type, so a changed layout would shift
// the fields of each record. Changing the struct means changing the managed one and these checks
// with it.
static_assert(sizeof(ScriptingCharacterInfo) == 52, "CharacterInfo crosses as 52 bytes");
static_assert(offsetof(ScriptingCharacterInfo, vert) == 20 && offsetof(ScriptingCharacterInfo, width) == 36 &&
                  offsetof(ScriptingCharacterInfo, flipped) == 48,
              "CharacterInfo field offsets");

Font& FontSelf(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Font>(self).GetReference();
}

// Builds a managed string array in the order of names; an empty vector asks for an array of length
// 0.
MonoArray* FontNamesArray(const std::vector<OrvelStr>& names)
{
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)names.size());
    // mono_array_setref stores through the write barrier the garbage collector needs for
    // references held in an array.
    for (size_t i = 0; i < names.size(); ++i)
        mono_array_setref(array, i, scripting_string_new(names[i].c_str()));
    return array;
}

// The reverse of FontNamesArray: each managed string is converted through UTF-8 and the order is
// kept, so a list read from a font can be written back unchanged in sequence.
std::vector<OrvelStr> FontNamesFromArray(MonoArray* array)
{
    std::vector<OrvelStr> names;
    ScriptingArrayView<MonoString*> view(array);
    for (uint32_t i = 0; i < view.length; ++i)
        names.push_back(OrvelStr(ICallString(view.data[i]).AsUTF8().c_str()));
    return names;
}

MonoArray* Font_CUSTOM_GetOSInstalledFontNames()
{
    std::vector<OrvelStr> names;
    Font::GetOSFontNames(names);
    return FontNamesArray(names);
}

// Gives an already constructed script object its native font. The wrapper is connected last, so
// self is not tied to the font until that has an instance ID, has been reset and carries its name.
void Font_CUSTOM_Internal_CreateFont(MonoObject* self, MonoString* name)
{
    Font* font = static_cast<Font*>(
        Object::AllocateAndAssignInstanceID(ORVEL_NEW(Font, kMemBaseObject)(kMemBaseObject, kCreateObjectDefault)));
    SmartResetObject(*font);
    const std::string text = ICallString(name).AsUTF8();
    font->SetName(text.c_str());
    Scripting::ConnectScriptingWrapperToObject(self, font);
}

void Font_CUSTOM_Internal_CreateDynamicFont(MonoObject* self, MonoArray* names, int size)
{
    Font* font = Font::CreateDynamicFont(FontNamesFromArray(names), size);
    // If no font could be created, self stays unconnected and no exception is raised here.
    if (font != nullptr)
        Scripting::ConnectScriptingWrapperToObject(self, font);
}

MonoObject* Font_Get_Custom_PropMaterial(MonoObject* self)
{
    // The material reference is resolved to a pointer first, so one that is unset or leads to no
    // object is returned to scripts as null.
    Object* material = FontSelf(self).m_DefaultMaterial;
    return material != nullptr ? Scripting::ScriptingWrapperFor(material) : nullptr;
}

void Font_Set_Custom_PropMaterial(MonoObject* self, MonoObject* value)
{
    Font& font = FontSelf(self);
    // Stored by instance ID, like the font of a text component; null clears it with ID 0.
    font.m_DefaultMaterial.SetInstanceID(
        value != nullptr ? ReadOnlyScriptingObjectOfType<Object>(value).GetInstanceIDFromWrapper() : 0);
}

// The character is a single UTF-16 code unit, so one outside the Basic Multilingual Plane, which
// needs two units, cannot be asked about in one call. Size and style are passed as 0.
bool Font_CUSTOM_HasCharacter(MonoObject* self, uint16_t c)
{
    return FontSelf(self).HasCharacter(c, 0, 0);
}

MonoArray* Font_Get_Custom_PropFontNames(MonoObject* self)
{
    return FontNamesArray(FontSelf(self).GetFontNames());
}

void Font_Set_Custom_PropFontNames(MonoObject* self, MonoArray* names)
{
    Font& font = FontSelf(self);
    font.SetFontNames(FontNamesFromArray(names));
}

// Copies the glyph records into a new managed array, so scripts that edit the array change nothing
// in the font until they assign it back through the setter.
MonoArray* Font_Get_Custom_PropCharacterInfo(MonoObject* self)
{
    Font& font = FontSelf(self);
    MonoClass* klass = TextRenderingPrivate::GetTextRenderingScriptingClasses().characterInfo;
    // Checked before the array is created, since the element class is needed for that.
    if (klass == nullptr)
        Scripting::RaiseNullException("CharacterInfo");
    ScriptingCharacterInfo* out = nullptr;
    // CreateScriptingArray also points out at the first element. The records hold no managed
    // references, so they can be written there directly without a write barrier.
    MonoArray* array = CreateScriptingArray(klass, (uint32_t)font.m_CharacterRects.size(), out);
    for (size_t i = 0; i < font.m_CharacterRects.size(); ++i)
    {
        const NativeCharacterInfo& in = font.m_CharacterRects[i];
        ScriptingCharacterInfo record = {};
        record.index = (int)in.index;
        record.uv = in.uv;
        record.vert = in.vert;
        record.width = in.advance;
        record.size = in.size;
        record.style = (int)in.style;
        record.flipped = in.flipped;
        out[i] = record;
    }
    return array;
}

// Replaces the font's glyph records with the script's. They are built in a separate vector and
// swapped in whole, so the font does not hold a half-converted list.
void Font_Set_Custom_PropCharacterInfo(MonoObject* self, MonoArray* infos)
{
    Font& font = FontSelf(self);
    ScriptingArrayView<ScriptingCharacterInfo> view(infos);
    std::vector<NativeCharacterInfo> rects(view.length);
    for (uint32_t i = 0; i < view.length; ++i)
    {
        const ScriptingCharacterInfo& in = view.data[i];
        NativeCharacterInfo& out = rects[i];
        out.index = (unsigned int)in.index;
        out.uv = in.uv;
        out.vert = in.vert;
        out.advance = in.width;
        out.size = in.size;
        out.style = (unsigned int)in.style;
        out.flipped = in.flipped;
        // Scripts never see this field, so reading the records and assigning them back resets it
        // to 0.
        out.lastUsedFrame = 0;
    }
    font.m_CharacterRects.swap(rects);
    // Must follow the swap so that it works on the new records; the old ones are released when
    // rects goes out of scope.
    font.CacheRects();
}

// Asks the font to cache the glyphs of a string at one size and style. The scale is fixed at 1 and
// the list of format changes is empty, so the same settings hold for the whole text.
void Font_CUSTOM_RequestCharactersInTexture(MonoObject* self, MonoString* characters, int size, int style)
{
    Font& font = FontSelf(self);
    const UTF16String text(ICallString(characters).AsUTF8().c_str());
    font.CacheFontForText(text.text, text.length, size, 1.0f, (unsigned int)style,
                          std::vector<TextRenderingPrivate::TextFormatChange>());
}

// Fills info for one glyph at the given size and style. When it returns false, info has not been
// written, so the caller must test the result before using the record.
bool Font_CUSTOM_GetCharacterInfo(MonoObject* self, uint16_t ch, ScriptingCharacterInfo& info, int size, int style)
{
    Font& font = FontSelf(self);
    // Answers only for glyphs already in the texture; scripts request them first through
    // RequestCharactersInTexture.
    if (!font.HasCharacterInTexture(ch, size, (unsigned int)style))
        return false;
    info.index = ch;
    info.size = size;
    info.style = style;
    // vert is passed before uv although the struct declares uv first. Both are Rectf, so swapping
    // them would compile and silently exchange the two rectangles.
    font.GetCharacterRenderInfo(ch, size, (unsigned int)style, info.vert, info.uv, info.flipped);
    info.width = font.GetCharacterAdvance(ch, size, (unsigned int)style);
    return true;
}

// Whether a font is dynamic has no flag of its own; it is one particular value of m_ConvertCase.
bool Font_Get_Custom_PropDynamic(MonoObject* self) { return FontSelf(self).m_ConvertCase == TextRenderingPrivate::kDynamicFont; }
// Scripts get whole numbers for ascent and line height. The cast drops any fraction instead of
// rounding, so 13.9 would read as 13.
int Font_Get_Custom_PropAscent(MonoObject* self) { return (int)FontSelf(self).m_Ascent; }
int Font_Get_Custom_PropLineHeight(MonoObject* self) { return (int)FontSelf(self).m_LineSpacing; }
int Font_Get_Custom_PropFontSize(MonoObject* self) { return FontSelf(self).m_FontSize; }

// OrvelEngine.TextGenerator
ScriptingTextGenerator& GeneratorSelf(MonoObject* self)
{
    // A generator is not an engine Object with an instance ID; its address sits in a pointer field
    // of the managed object.
    return ScriptingObjectWithIntPtrField<ScriptingTextGenerator>(self).GetRef();
}

// Must run before the calls that go through GeneratorSelf, which read the pointer stored here. The
// script object holds the generator until Dispose_cpp deletes it.
void TextGenerator_CUSTOM_Init(MonoObject* self)
{
    ScriptingObjectWithIntPtrField<ScriptingTextGenerator>(self).SetPtr(
        ORVEL_NEW(ScriptingTextGenerator, kMemDefault)());
}

void TextGenerator_CUSTOM_Dispose_cpp(MonoObject* self)
{
    ScriptingObjectWithIntPtrField<ScriptingTextGenerator> field(self);
    ScriptingTextGenerator* generator = field.GetPtr();
    // Makes disposal harmless for an object that was never initialised or has already been
    // disposed of.
    if (generator == nullptr)
        return;
    ORVEL_DELETE(generator, kMemDefault);
    // Cleared after the delete so that a second Dispose finds null and does not delete the same
    // generator twice.
    field.SetPtr(nullptr);
}

// Lays out a string with the given settings and leaves the result in the generator for the getters
// below. Parameter order must match the managed declaration. Many neighbours share a type, so a
// swapped pair would compile and only show as wrong layout; note that vertical overflow comes
// before horizontal.
bool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    MonoObject* self, MonoString* str, MonoObject* font, const ColorRGBAf& color, int fontSize, float scaleFactor,
    float lineSpacing, int style, bool richText, bool resizeTextForBestFit, int resizeTextMinSize,
    int resizeTextMaxSize, int verticalOverflow, int horizontalOverflow, bool generateOutOfBounds, int anchor,
    float extentsX, float extentsY, float pivotX, float pivotY, bool keepVertsInOverflow, bool alignByGeometry)
{
    ScriptingTextGenerator& generator = GeneratorSelf(self);
    TextGenerationSettings settings;
    settings.color = ColorRGBA32(ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a));
    settings.fontSize = fontSize;
    settings.layoutScale = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = style;
    settings.richText = richText;
    settings.bestFit = resizeTextForBestFit;
    settings.bestFitMinSize = resizeTextMinSize;
    settings.bestFitMaxSize = resizeTextMaxSize;
    settings.verticalWrapMode = verticalOverflow;
    settings.horizontalWrapMode = horizontalOverflow;
    // Several script names differ from the native ones: generateOutOfBounds sets measureExtents,
    // scaleFactor sets layoutScale, keepVertsInOverflow sets keepOverflowingLines and
    // alignByGeometry sets alignToGlyphEdges.
    settings.measureExtents = generateOutOfBounds;
    settings.anchor = anchor;
    settings.layoutExtents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.convertColorsForDevice = false;
    settings.keepOverflowingLines = keepVertsInOverflow;
    settings.alignToGlyphEdges = alignByGeometry;
    const UTF16String text(ICallString(str).AsUTF8().c_str());
    // The font goes in as a pointer, not a reference, and is not checked here.
    generator.GetStringRenderInfo(text, ReadOnlyScriptingObjectOfType<Font>(font).GetPtr(), settings);
    // The same flag is read later by the count and array getters, which report nothing while it is
    // false.
    return generator.valid;
}

void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(MonoObject* self, Rectf& value)
{
    const ScriptingTextGenerator& generator = GeneratorSelf(self);
    // The extents are only a size, so the rectangle is placed at the origin: extents of 100 by 40
    // give (0, 0, 100, 40).
    value = Rectf(0.0f, 0.0f, generator.rectExtents.x, generator.rectExtents.y);
}

int TextGenerator_Get_Custom_PropVertexCount(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorSelf(self);
    // A generator without a valid result reports 0, even if its containers still hold something.
    return generator.valid ? generator.vertexCount : 0;
}

int TextGenerator_Get_Custom_PropCharacterCount(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorSelf(self);
    return generator.valid ? (int)generator.characters.size() : 0;
}

int TextGenerator_Get_Custom_PropLineCount(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorSelf(self);
    return generator.valid ? (int)generator.lines.size() : 0;
}

/// The element class of a generator result, from the engine assembly; a missing class raises.
MonoClass* GeneratorResultClass(MonoClass* klass, const char* name)
{
    if (klass == nullptr)
        Scripting::RaiseNullException("%s", name);
    return klass;
}

// Copies the first count records into a new managed array. count must not exceed records.size(),
// and T must have the same memory layout as the managed element class, because the copy writes
// straight into the array's storage.
template<class T>
MonoArray* GeneratorResultArray(MonoClass* klass, const char* name, const dynamic_array<T>& records, int count)
{
    T* out = nullptr;
    MonoArray* array = CreateScriptingArray(GeneratorResultClass(klass, name), (uint32_t)count, out);
    std::copy(records.begin(), records.begin() + count, out);
    return array;
}

MonoArray* TextGenerator_CUSTOM_GetVerticesArray(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorSelf(self);
    // vertexCount is kept apart from the container, so the smaller of the two bounds the copy: a
    // count of 400 with 396 stored vertices copies 396.
    const int count = generator.valid ? std::min(generator.vertexCount, (int)generator.vertices.size()) : 0;
    return GeneratorResultArray(TextRenderingPrivate::GetTextRenderingScriptingClasses().uiVertex, "UIVertex",
                                generator.vertices, count);
}

MonoArray* TextGenerator_CUSTOM_GetCharactersArray(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorSelf(self);
    // Characters and lines have no separate count, so the container's size is enough; an invalid
    // generator yields an empty array.
    const int count = generator.valid ? (int)generator.characters.size() : 0;
    return GeneratorResultArray(TextRenderingPrivate::GetTextRenderingScriptingClasses().uiCharInfo, "UICharInfo",
                                generator.characters, count);
}

MonoArray* TextGenerator_CUSTOM_GetLinesArray(MonoObject* self)
{
    const ScriptingTextGenerator& generator = GeneratorSelf(self);
    const int count = generator.valid ? (int)generator.lines.size() : 0;
    return GeneratorResultArray(TextRenderingPrivate::GetTextRenderingScriptingClasses().uiLineInfo, "UILineInfo",
                                generator.lines, count);
}

/// Fills a script's list with records: a backing array shorter than the records is replaced by one of
/// exactly their length; the count becomes theirs and the version grows by 1.
template<class T>
void FillGeneratorList(MonoObject* self, MonoObject* list, MonoClass* klass, const char* name,
                       const dynamic_array<T>& (*records)(const ScriptingTextGenerator&))
{
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    // Takes the container at its full size; unlike the array getters it consults neither valid nor
    // vertexCount.
    const dynamic_array<T>& source = records(GeneratorSelf(self));
    const int32_t n = (int32_t)source.size();
    MonoArray* items = GetScriptingListItems(list);
    // A long enough backing array is reused to save an allocation: with 60 records a capacity of
    // 100 is kept, while 120 records get a new array of 120.
    if (items == nullptr || (int32_t)mono_array_length_safe(items) < n)
    {
        T* elements = nullptr;
        items = CreateScriptingArray<T>(GeneratorResultClass(klass, name), (uint32_t)n, elements);
        // The list's items field is found by adding its layout offset to the start of the object.
        // The store goes through a Mono call that is also given the owning list, because a managed
        // reference is being written.
        mono_orvel_store_field(list, reinterpret_cast<char*>(list) + MonoGetListLayout().items,
                               reinterpret_cast<MonoObject*>(items));
    }
    // With no records the backing array may have length 0, and then there is no element 0 to take
    // the address of.
    if (n > 0)
        std::copy(source.begin(), source.end(), static_cast<T*>(scripting_array_element_ptr(items, 0, sizeof(T))));
    // Comes last, so the list's count is raised only once the backing array is large enough and
    // filled.
    ResizeScriptingList(list, n);
}

// Named functions let FillGeneratorList take its source as a function pointer, from which the
// record type T is deduced.
const dynamic_array<UI::UIVertex>& GeneratorVertices(const ScriptingTextGenerator& g) { return g.vertices; }
const dynamic_array<TextRenderingPrivate::UICharInfo>& GeneratorCharacters(const ScriptingTextGenerator& g) { return g.characters; }
const dynamic_array<TextRenderingPrivate::UILineInfo>& GeneratorLines(const ScriptingTextGenerator& g) { return g.lines; }

void TextGenerator_CUSTOM_GetVerticesInternal(MonoObject* self, MonoObject* list)
{
    FillGeneratorList(self, list, TextRenderingPrivate::GetTextRenderingScriptingClasses().uiVertex, "UIVertex",
                      &GeneratorVertices);
}

void TextGenerator_CUSTOM_GetCharactersInternal(MonoObject* self, MonoObject* list)
{
    FillGeneratorList(self, list, TextRenderingPrivate::GetTextRenderingScriptingClasses().uiCharInfo, "UICharInfo",
                      &GeneratorCharacters);
}

void TextGenerator_CUSTOM_GetLinesInternal(MonoObject* self, MonoObject* list)
{
    FillGeneratorList(self, list, TextRenderingPrivate::GetTextRenderingScriptingClasses().uiLineInfo, "UILineInfo",
                      &GeneratorLines);
}

// Read without checking valid, so it returns whatever the generator currently holds.
int TextGenerator_Get_Custom_PropFontSizeUsedForBestFit(MonoObject* self)
{
    return GeneratorSelf(self).fontSizeUsedForBestFit;
}
}

// Registers the calls by including the registration header inside the function body, with the
// macro naming the table to use. The bindings above have internal linkage, so the table has to be
// expanded in this source file. The registration test fixes the number and order of entries, so a
// change to the table needs a matching change there.
void ExportTextRenderingBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/TextRendering/TextMeshBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
